// libFuzzer target for the text-column importer: the input after its first byte is parsed as a
// text recording from a stream that can go back (so it is counted first) or from one that can
// only be read once; every sample of a recording that loads is read through its sample sources
// and must be finite, each record's channels as long as the record.
//
// The first byte picks the rate given (bits 0-1: none, 1000 Hz, 0.5 Hz, 1e300 Hz), the stream
// (bit 2: one pass) and the memory the samples may take (bit 3: 256 bytes); the seeds start
// with a digit, so that they stay text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "host/recording/recording_import.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A stream buffer over the text that cannot seek, as a pipe's.
class OnePassBuffer : public std::streambuf {
 public:
  explicit OnePassBuffer(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 private:
  std::string text_;
};

void ReadEverySample(const Kymora::Recording& recording) {
  std::vector<float> buffer(4096);
  for (int record = 0; record < recording.RecordCount(); ++record) {
    const double secondsPerTick = recording.Record(record).secondsPerTick;
    Check(secondsPerTick > 0.0 && std::isfinite(secondsPerTick));
    const int32_t ticks = recording.Ticks(record);
    Check(ticks > 0);
    for (int channel = 0; channel < recording.ChannelCount(); ++channel) {
      const ComPtr<Kymora::FloatSampleSource> source =
          recording.SampleSource(channel, record, false);
      int32_t length = -1;
      Check(source->GetLength(&length) == S_OK && length == ticks);
      int32_t total = 0;
      for (;;) {
        int32_t got = -1;
        const HRESULT hr = source->Read(static_cast<int32_t>(buffer.size()), buffer.data(), &got);
        if (hr == S_FALSE) break;
        Check(hr == S_OK && got > 0);
        for (int32_t i = 0; i < got; ++i) Check(std::isfinite(buffer[static_cast<size_t>(i)]));
        total += got;
      }
      Check(total == ticks);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  static const double kRates[] = {0.0, 1000.0, 0.5, 1e300};
  Kymora::ImportOptions options;
  options.rateHz = kRates[mode & 3];
  options.textMemoryBytes = (mode & 8) ? 256 : size_t{64} << 20;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  Kymora::Recording recording;
  try {
    if (mode & 4) {
      OnePassBuffer buffer(std::move(text));
      std::istream in(&buffer);
      recording = Kymora::ParseTextRecording(in, options, "input");
    } else {
      std::istringstream in(std::move(text));
      recording = Kymora::ParseTextRecording(in, options, "input");
    }
  } catch (const Kymora::ImportError&) {
    return 0;
  }
  Check(recording.ChannelCount() > 0 && recording.RecordCount() > 0);
  ReadEverySample(recording);
  return 0;
}
