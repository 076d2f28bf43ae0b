#include "host/sampling_run.h"

#include <algorithm>
#include <stdexcept>

#include "host/strings/host_string.h"

namespace Kymora {
namespace {

// The host value that names a block's record to the recording data: apart from the record's
// index, so that a sink that takes one for the other reads the wrong record.
constexpr int32_t kHostValueBase = 1000;

// What the sinks get as the block's information: its record's timing.
struct BlockInfo {
  double secondsPerTick;
  double startTime;
};

}  // namespace

SamplingReport RunSampling(RecordingDocument& document, const Recording& source,
                           const SamplingOptions& options) {
  Recording& target = document.EditRecording();
  if (options.chunkTicks <= 0) throw std::invalid_argument("a chunk holds at least one sample");
  if (target.ChannelCount() < source.ChannelCount())
    throw std::invalid_argument("the document has fewer channels than the source");

  SamplingReport report;
  // Held for the run: a sink may unregister itself while it is called.
  std::vector<ComPtr<IOnlineDataSink>> sinks;
  for (IOnlineDataSink* sink : document.Object().Sinks()) sinks.emplace_back(sink);

  for (const ComPtr<IOnlineDataSink>& sink : sinks) {
    IQMKString* message = nullptr;
    VARIANT_BOOL can = VARIANT_TRUE;
    const HRESULT hr = sink->CanSample(&message, &can);
    const std::u16string text = message ? TakeText(message) : std::u16string();
    if (FAILED(hr) || !can) {
      report.refused = true;
      report.refusal = text;
      report.code = FAILED(hr) ? hr : E_FAIL;
      return report;
    }
  }

  for (const ComPtr<IOnlineDataSink>& sink : sinks) sink->OnSamplingStarted();
  for (int from = 0; from < source.RecordCount() && !report.stopped; ++from) {
    const RecordInfo& info = source.Record(from);
    std::vector<std::vector<float>> samples;
    for (int channel = 0; channel < source.ChannelCount(); ++channel)
      samples.push_back(source.CopySamples(channel, from));

    const int record = target.AddRecord(info, {});
    report.records.push_back(record);
    for (int channel = 0; channel < source.ChannelCount(); ++channel)
      target.ReserveSamples(channel, record, samples[static_cast<size_t>(channel)].size());
    target.SetRecordGrowing(record, true);
    const int32_t hostValue = kHostValueBase + record;
    document.Object().Data().SetSamplingRecord(hostValue, record);
    const size_t block = static_cast<size_t>(from);
    const bool analyse = block >= options.analyseBlocks.size() || options.analyseBlocks[block];
    const BlockInfo blockInfo{info.secondsPerTick, info.startTime};
    for (const ComPtr<IOnlineDataSink>& sink : sinks)
      sink->OnBlockStarted(0, 0, hostValue, &blockInfo, static_cast<uint64_t>(from),
                           source.ChannelCount(), analyse ? VARIANT_TRUE : VARIANT_FALSE);

    const size_t length = static_cast<size_t>(source.Ticks(from));
    for (size_t at = 0; at < length;) {
      const size_t n = std::min(static_cast<size_t>(options.chunkTicks), length - at);
      for (int channel = 0; channel < source.ChannelCount(); ++channel) {
        const std::vector<float>& all = samples[static_cast<size_t>(channel)];
        // A channel shorter than the record has nothing more to give.
        const size_t begin = std::min(at, all.size());
        const size_t end = std::min(at + n, all.size());
        if (end > begin)
          target.AppendSamples(channel, record,
                               std::vector<float>(all.begin() + static_cast<std::ptrdiff_t>(begin),
                                                  all.begin() + static_cast<std::ptrdiff_t>(end)));
      }
      at += n;
      for (const ComPtr<IOnlineDataSink>& sink : sinks)
        sink->OnDataArrived(static_cast<int32_t>(n));
      if (options.keepGoing && !options.keepGoing()) {
        report.stopped = true;
        break;
      }
    }
    // The block's last sample is in: its end is the end of its data.
    target.SetRecordGrowing(record, false);
    for (const ComPtr<IOnlineDataSink>& sink : sinks) sink->OnBlockEnded(0, 0);
  }
  for (const ComPtr<IOnlineDataSink>& sink : sinks) sink->OnSamplingStopped();
  return report;
}

}  // namespace Kymora
