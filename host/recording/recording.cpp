/*
 * Holds the records of a recording, each with one shared ChannelSamples per channel, and tells
 * listeners which channel and records changed. New records pass through AddRecordData, which
 * checks the interval and pads missing channels; adding at the end notifies nobody, while
 * inserting, deleting and replacing do. The leading records counted by SetSource belong to the
 * recording's source, and inserting or deleting among them first copies all samples into memory
 * and drops that source.
 */
#include "host/recording/recording.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "sdk/si_prefix.h"

namespace Kymora {

namespace {

struct PrefixName {
  const char* text;
  int index;
};

constexpr PrefixName kPrefixes[] = {
    {"a", kSIPrefixAtto}, {"f", kSIPrefixFemto}, {"p", kSIPrefixPico}, {"n", kSIPrefixNano},
    {"u", kSIPrefixMicro}, {"m", kSIPrefixMilli}, {"k", kSIPrefixKilo}, {"M", kSIPrefixMega},
    {"G", kSIPrefixGiga},
};

// An index not in the table gives no prefix, so the units then stand alone.
const char* PrefixText(int index) {
  for (const PrefixName& prefix : kPrefixes) {
    if (prefix.index == index) return prefix.text;
  }
  return "";
}

}  // namespace

std::string ChannelInfo::UnitsText() const { return PrefixText(siPrefix) + units; }

int Recording::AddChannel(ChannelInfo info) {
  channels_.push_back(std::move(info));
  // Existing records get an empty entry too, which keeps each channel index valid in each record.
  for (RecordData& record : records_) record.channels.push_back(std::make_shared<ChannelSamples>());
  return ChannelCount() - 1;
}

int Recording::AddRecordData(RecordData record) {
  // Written as a negated comparison so that NaN is refused along with zero and negative intervals.
  if (!(record.info.secondsPerTick > 0.0) || !std::isfinite(record.info.secondsPerTick))
    throw std::invalid_argument("a record's sample interval must be positive");
  if (record.channels.size() > channels_.size())
    throw std::invalid_argument("more sample vectors than channels");
  // With three channels and one vector given, the last two channels start empty.
  while (record.channels.size() < channels_.size())
    record.channels.push_back(std::make_shared<ChannelSamples>());
  records_.push_back(std::move(record));
  return RecordCount() - 1;
}

int Recording::AddRecord(RecordInfo info, std::vector<std::vector<float>> channelSamples) {
  RecordData record{info, {}};
  for (std::vector<float>& samples : channelSamples)
    record.channels.push_back(std::make_shared<ChannelSamples>(std::move(samples)));
  return AddRecordData(std::move(record));
}

int Recording::AddStoredRecord(RecordInfo info,
                               std::vector<std::shared_ptr<const SampleStore>> stores) {
  RecordData record{info, {}};
  for (std::shared_ptr<const SampleStore>& store : stores) {
    // A null store stands for a channel without samples and keeps its place in the order.
    record.channels.push_back(store ? std::make_shared<ChannelSamples>(std::move(store))
                                    : std::make_shared<ChannelSamples>());
  }
  return AddRecordData(std::move(record));
}

ChannelSamples& Recording::SamplesOf(int channel, int record) const {
  // at() throws std::out_of_range for a bad index; a negative one becomes a huge unsigned value
  // and fails the same way.
  return *records_.at(record).channels.at(channel);
}

std::vector<float> Recording::CopySamples(int channel, int record) const {
  return SamplesOf(channel, record).Copy();
}

int32_t Recording::Ticks(int record) const {
  // Channels may differ in length, so the longest decides: 100, 80 and 0 samples make 100 ticks. A
  // record without channels has 0.
  int64_t longest = 0;
  for (const auto& samples : records_.at(record).channels)
    longest = std::max(longest, samples->Length());
  return static_cast<int32_t>(std::min<int64_t>(longest, INT32_MAX));
}

std::string Recording::ReadError() const {
  // The first failure in record and channel order is returned, which need not be the earliest in
  // time.
  for (const RecordData& record : records_) {
    for (const auto& samples : record.channels) {
      std::string failure = samples->Failure();
      if (!failure.empty()) return failure;
    }
  }
  return {};
}

void Recording::ReplaceSamples(int channel, int record, std::vector<float> samples) {
  SamplesOf(channel, record).Replace(std::move(samples));
  Notify(channel, record);
}

void Recording::AppendSamples(int channel, int record, const std::vector<float>& samples) {
  ChannelSamples& kept = SamplesOf(channel, record);
  kept.Append(samples);
  // Appends to growing samples reach no listener; readers find them by asking for the length
  // again.
  if (!kept.Growing()) Notify(channel, record);
}

void Recording::SetRecordGrowing(int record, bool growing) {
  for (const auto& samples : records_.at(record).channels) samples->SetGrowing(growing);
}

bool Recording::RecordGrowing(int record) const {
  const auto& channels = records_.at(record).channels;
  // The first channel answers for the record because SetRecordGrowing sets them all alike, and
  // AddChannel puts newcomers at the end.
  return !channels.empty() && channels.front()->Growing();
}

void Recording::DetachSource() {
  // Read first, then kept: a file that fails to deliver (SampleReadError) leaves the
  // recording as it was.
  std::vector<std::vector<std::vector<float>>> copies;
  // Every record is copied, not just the source's, and all copies exist at once before any is put
  // in place, so memory must hold the whole recording.
  for (const RecordData& record : records_) {
    copies.emplace_back();
    for (const auto& samples : record.channels) copies.back().push_back(samples->Copy());
  }
  for (size_t r = 0; r < records_.size(); ++r)
    for (size_t c = 0; c < records_[r].channels.size(); ++c)
      records_[r].channels[c]->Replace(std::move(copies[r][c]));
  source_ = RecordingSource{};
  // With zero source records, later inserts and deletes no longer satisfy index < sourceRecords_
  // and do not detach again.
  sourceChannels_ = 0;
  sourceRecords_ = 0;
}

void Recording::InsertRecord(int index, RecordInfo info,
                             std::vector<std::vector<float>> channelSamples) {
  // AddRecordData repeats the interval and channel checks, but bad arguments must be refused here,
  // before DetachSource has changed anything.
  if (index < 0 || index > RecordCount()) throw std::out_of_range("no record position");
  if (!(info.secondsPerTick > 0.0) || !std::isfinite(info.secondsPerTick))
    throw std::invalid_argument("a record's sample interval must be positive");
  if (channelSamples.size() > channels_.size())
    throw std::invalid_argument("more sample vectors than channels");
  // Inserting right after the source's records leaves their numbers alone: with 3 of them, index 3
  // keeps the source and index 2 detaches it.
  if (index < sourceRecords_) DetachSource();
  const int added = AddRecord(info, std::move(channelSamples));
  // The record was appended last and is rotated into place: A B C D with index 1 becomes A D B C,
  // the others keeping their order.
  std::rotate(records_.begin() + index, records_.begin() + added, records_.end());
  NotifyRecordsFrom(index, RecordCount());
}

void Recording::DeleteRecord(int index) {
  if (index < 0 || index >= RecordCount()) throw std::out_of_range("no such record");
  if (index < sourceRecords_) DetachSource();
  // The old count is the end of the notified range: deleting record 1 of 4 reports records 1 to 3,
  // so listeners must expect an index that no longer exists.
  const int before = RecordCount();
  records_.erase(records_.begin() + index);
  NotifyRecordsFrom(index, before);
}

ComPtr<FloatSampleSource> Recording::SampleSource(int channel, int record, bool negated) const {
  const RecordData& data = records_.at(record);
  // The source shares ownership of the samples, so it can outlive the record's deletion.
  return FloatSampleSource::Make(std::shared_ptr<const ChannelSamples>(data.channels.at(channel)),
                                 data.info.secondsPerTick, negated);
}

double Recording::TimeOf(int record, double tick) const {
  const RecordInfo& info = records_.at(record).info;
  return info.startTime + tick * info.secondsPerTick;
}

void Recording::SetSource(RecordingSource source) {
  // The counts are taken now, so the source's channels and records must already be added; later
  // ones fall outside them.
  source_ = std::move(source);
  sourceChannels_ = ChannelCount();
  sourceRecords_ = RecordCount();
  for (RecordData& record : records_)
    for (const auto& samples : record.channels) samples->Freeze();
}

int Recording::AddChangeListener(ChangeListener listener) {
  listeners_.emplace_back(nextListener_, std::move(listener));
  return nextListener_++;
}

void Recording::RemoveChangeListener(int id) {
  // An unknown id removes nothing.
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void Recording::NotifyRecordsFrom(int first, int end) {
  // Calls go through a copy so listeners may add or remove entries meanwhile; one removed during
  // the round is still called until it ends.
  const auto listeners = listeners_;
  for (int channel = 0; channel < ChannelCount(); ++channel)
    for (const auto& [id, listener] : listeners) listener(channel, first, end);
}

void Recording::Notify(int channel, int record) {
  // A copy: a listener may remove itself while it is told.
  const auto listeners = listeners_;
  // The range is half-open, so record + 1 means this record alone.
  for (const auto& [id, listener] : listeners) listener(channel, record, record + 1);
}

}  // namespace Kymora
