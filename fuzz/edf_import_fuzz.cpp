// libFuzzer target for the EDF and BDF importers: the input after its first byte is written to a
// scratch file and loaded as the host loads a recording; every sample of every channel in every
// record is then read through the recording's sample sources, the channels in turn, over a
// cache small enough that blocks are let go and decoded again, and read once more backwards.
// A file that loads must deliver every sample it claims, finite, the same on both reads.
//
// The first byte picks the file's name (bits 0-1: .edf, .bdf, a name that leaves the kind to
// the file's first bytes, .EDF), the cache's capacity (bits 2-3) and how many samples a read
// asks for (bits 4-5).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "host/recording/block_cache.h"
#include "host/recording/recording_import.h"

namespace {

// Reads stop here, so that an input of a few kilobytes cannot hold the fuzzer for long.
constexpr int32_t kMaxTicksRead = 1 << 22;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The samples of one channel in one record, read in pieces of `piece` through a fresh source
// per pass.
struct ChannelRead {
  ComPtr<Kymora::FloatSampleSource> source;
  int32_t length = 0;
  std::vector<float> samples;
};

void ReadForwards(std::vector<ChannelRead>& channels, int32_t piece) {
  std::vector<float> buffer(static_cast<size_t>(piece));
  bool more = true;
  while (more) {
    more = false;
    for (ChannelRead& channel : channels) {
      const auto done = static_cast<int32_t>(channel.samples.size());
      if (done >= channel.length) continue;
      int32_t got = -1;
      const HRESULT hr = channel.source->Read(piece, buffer.data(), &got);
      Check(hr == S_OK && got > 0 && got <= piece && got <= channel.length - done);
      for (int32_t i = 0; i < got; ++i) Check(std::isfinite(buffer[static_cast<size_t>(i)]));
      channel.samples.insert(channel.samples.end(), buffer.begin(), buffer.begin() + got);
      more = true;
    }
  }
  for (ChannelRead& channel : channels) {
    int32_t got = -1;
    Check(channel.source->Read(piece, buffer.data(), &got) == S_FALSE && got == 0);
  }
}

// The second pass seeks back from the end a piece at a time, reading each piece again.
void ReadBackwards(const std::vector<ChannelRead>& channels, int32_t piece) {
  std::vector<float> buffer(static_cast<size_t>(piece));
  for (const ChannelRead& channel : channels) {
    for (int32_t at = channel.length; at > 0;) {
      const int32_t from = at > piece ? at - piece : 0;
      int32_t position = -1;
      Check(channel.source->GetPosition(&position) == S_OK);
      int32_t moved = 0;
      Check(channel.source->Skip(from - position, &moved) == S_OK && moved == from - position);
      int32_t got = -1;
      Check(channel.source->Read(at - from, buffer.data(), &got) == S_OK && got == at - from);
      for (int32_t i = 0; i < got; ++i) {
        Check(buffer[static_cast<size_t>(i)] == channel.samples[static_cast<size_t>(from + i)]);
      }
      at = from;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz::ScratchFolder folder;
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  static const char* const kNames[] = {"input.edf", "input.bdf", "input.dat", "input.EDF"};
  static const size_t kCapacities[] = {0, 4096, 64 << 10, 1 << 20};
  static const int32_t kPieces[] = {1, 7, 4096, 1 << 20};
  const std::string path = folder.Write(kNames[mode & 3], data + 1, size - 1);

  Kymora::ImportOptions options;
  options.cache = std::make_shared<Kymora::BlockCache>(kCapacities[(mode >> 2) & 3]);
  options.note = [](const std::string&) {};
  options.textMemoryBytes = size_t{64} << 20;
  Kymora::Recording recording;
  try {
    recording = Kymora::LoadRecording(path, options);
  } catch (const Kymora::ImportError&) {
    return 0;
  }
  Check(recording.ChannelCount() > 0 && recording.RecordCount() > 0);

  const int32_t piece = kPieces[(mode >> 4) & 3];
  int64_t budget = kMaxTicksRead;
  for (int record = 0; record < recording.RecordCount() && budget > 0; ++record) {
    const double secondsPerTick = recording.Record(record).secondsPerTick;
    Check(secondsPerTick > 0.0 && std::isfinite(secondsPerTick));
    std::vector<ChannelRead> channels;
    for (int channel = 0; channel < recording.ChannelCount(); ++channel) {
      ChannelRead read;
      read.source = recording.SampleSource(channel, record, false);
      Check(read.source->GetLength(&read.length) == S_OK && read.length >= 0);
      Check(read.length <= recording.Ticks(record));
      budget -= read.length;
      channels.push_back(std::move(read));
    }
    if (budget < 0) break;
    // No piece larger than the record, so that a short one costs no large buffer.
    const int32_t recordPiece = std::max(1, std::min(piece, recording.Ticks(record)));
    ReadForwards(channels, recordPiece);
    ReadBackwards(channels, recordPiece);
  }
  // The file was checked to hold every data record, so no read may fail.
  Check(recording.ReadError().empty());
  return 0;
}
