// Recording: the host document's data: channels (name, units with SI prefix) and records of
// float samples, each record with its own sample interval and start time. A record's samples
// are held in memory or read on demand from the recording's file; what the host changes lives
// in an overlay. The importers fill it, the calculation engine reads it through sample sources
// and listens to its changes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/recording/channel_samples.h"
#include "host/recording/float_sample_source.h"
#include "host/recording/recording_source.h"

namespace Kymora {

// ChannelInfo: how a channel is named and what its samples measure: the samples are in units
// (a recording's "mV" is kept whole, its samples being millivolts); a prefix (the host's SI
// prefix numbering, SIPrefixIndex, 8 = none) is for samples kept in the base unit (units "V")
// and shown scaled, as the module then shows them.
struct ChannelInfo {
  std::string name;   // UTF-8
  std::string units;  // UTF-8, without the prefix
  int siPrefix = 8;

  // UnitsText(): the units as a person writes them ("mV"; "" without units).
  std::string UnitsText() const;
};

// RecordInfo: a record's timing: seconds per tick and its start in seconds from the start of
// the recording.
struct RecordInfo {
  double secondsPerTick = 0.001;
  double startTime = 0.0;
};

class Recording {
 public:
  // A change of samples: channel (0-based) and the records first .. end - 1 that changed.
  using ChangeListener = std::function<void(int channel, int firstRecord, int endRecord)>;

  Recording() = default;
  explicit Recording(std::vector<ChannelInfo> channels) : channels_(std::move(channels)) {}
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  Recording(Recording&&) = default;
  Recording& operator=(Recording&&) = default;

  int ChannelCount() const { return static_cast<int>(channels_.size()); }
  int RecordCount() const { return static_cast<int>(records_.size()); }
  const ChannelInfo& Channel(int channel) const { return channels_.at(channel); }
  const RecordInfo& Record(int record) const { return records_.at(record).info; }

  // AddChannel(): a new channel, empty in every record; returns its index.
  int AddChannel(ChannelInfo info);
  // AddRecord(): a new record with one sample vector per channel (missing ones empty, a
  // vector per channel beyond the channels is an error); returns its index. Throws
  // std::invalid_argument for a sample interval that is not positive and finite.
  int AddRecord(RecordInfo info, std::vector<std::vector<float>> channelSamples);
  // AddStoredRecord(): the same with each channel's samples read from a store (null: none).
  int AddStoredRecord(RecordInfo info, std::vector<std::shared_ptr<const SampleStore>> stores);

  // CopySamples(): every sample of a channel in a record, read into a vector.
  std::vector<float> CopySamples(int channel, int record) const;
  // Ticks(): the longest channel of a record, in ticks (a record holds at most INT32_MAX).
  int32_t Ticks(int record) const;
  // ReadError(): the first read of a file's samples that failed, as one line; empty while
  // none did. A source answers such a read with E_FAIL, so whoever read the whole recording
  // asks here before trusting the result.
  std::string ReadError() const;

  // ReplaceSamples(), AppendSamples(): change a channel's samples in a record in place (the
  // sources over them read the new values) and tell the listeners. Samples appended to a
  // growing record tell no one: its sources follow it anyway, and nothing read so far changed.
  void ReplaceSamples(int channel, int record, std::vector<float> samples);
  void AppendSamples(int channel, int record, const std::vector<float>& samples);

  // ReserveSamples(): room for a channel's samples of a record that will be appended (a
  // sampling run knows how many come).
  void ReserveSamples(int channel, int record, size_t count) {
    SamplesOf(channel, record).Reserve(count);
  }
  // SetRecordGrowing(): while a record is being sampled, the sources over its channels answer
  // "more may come" at the end of the samples there are.
  void SetRecordGrowing(int record, bool growing);
  bool RecordGrowing(int record) const;

  // InsertRecord(): a new record at index (0 .. RecordCount()), the records from there on
  // moving up by one; DeleteRecord(): the record goes, those after it moving down. Both tell
  // the listeners that every record from index on changed. Throw std::out_of_range for an
  // index outside those bounds, and InsertRecord as AddRecord does. A change among the
  // source's records leaves them no longer where the source has them: the recording then
  // keeps every sample itself and has no source any more (a saved document holds it whole);
  // SampleReadError when the source's file cannot deliver them, nothing changed then.
  void InsertRecord(int index, RecordInfo info, std::vector<std::vector<float>> channelSamples);
  void DeleteRecord(int index);

  // SampleSource(): a new sample source over a channel in a record, at tick 0; negated
  // sources deliver -x for every sample x.
  ComPtr<FloatSampleSource> SampleSource(int channel, int record, bool negated) const;

  // TimeOf(): seconds from the start of the recording to a tick of a record.
  double TimeOf(int record, double tick) const;

  // SetSource(): where the samples came from. The recording as it is now is the source's:
  // its channels, its records and their samples; what changes from now on (channels and
  // records added, samples replaced or appended) is the overlay a saved document keeps.
  void SetSource(RecordingSource source);
  const RecordingSource& Source() const { return source_; }
  int SourceChannelCount() const { return sourceChannels_; }
  int SourceRecordCount() const { return sourceRecords_; }
  // The overlay of a channel in a record: whether the source's samples were replaced, and the
  // samples after the source's (all of them once replaced).
  bool SamplesReplaced(int channel, int record) const { return SamplesOf(channel, record).Replaced(); }
  const std::vector<float>& OverlaySamples(int channel, int record) const {
    return SamplesOf(channel, record).Overlay();
  }

  // AddChangeListener(): calls back on every change of samples until the returned id is
  // removed again.
  int AddChangeListener(ChangeListener listener);
  void RemoveChangeListener(int id);

 private:
  struct RecordData {
    RecordInfo info;
    std::vector<std::shared_ptr<ChannelSamples>> channels;
  };

  int AddRecordData(RecordData record);
  ChannelSamples& SamplesOf(int channel, int record) const;
  void Notify(int channel, int record);
  // DetachSource(): every sample read into the recording's own memory, and no source.
  void DetachSource();
  // NotifyRecordsFrom(): every channel's records from first on changed (end of the list as
  // it was or is now, whichever is longer).
  void NotifyRecordsFrom(int first, int end);

  std::vector<ChannelInfo> channels_;
  std::vector<RecordData> records_;
  RecordingSource source_;
  int sourceChannels_ = 0;
  int sourceRecords_ = 0;
  std::vector<std::pair<int, ChangeListener>> listeners_;
  int nextListener_ = 1;
};

}  // namespace Kymora
