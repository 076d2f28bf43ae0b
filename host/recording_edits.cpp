/*
 * Edits share one path: the arguments are checked against the recording, the notification payloads
 * are packed, Told asks the module documents, EditRecording makes the change and Done reports it.
 * Until the last Told has succeeded the recording is untouched, so a refusal needs no undo.
 * Notifications sent after the change have their answers ignored.
 */
#include "host/recording_edits.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "sdk/notification_payload.h"
#include "sdk/recording_notifications.h"

namespace Kymora {
namespace {

// Told(): the notification to the module documents; false, with the refusal kept, when one of
// them refused.
bool Told(RecordingDocument& document, unsigned index, const std::vector<uint8_t>& payload,
          EditOutcome& outcome) {
  // A refusal leaves outcome.done false, so the callers can return the outcome as it stands.
  outcome.code = document.NotifyModuleDocuments(index, payload, &outcome.refusal);
  return SUCCEEDED(outcome.code);
}

EditOutcome Done(RecordingDocument& document, unsigned index, const std::vector<uint8_t>& payload) {
  // What the documents answer once the change is made changes nothing any more.
  document.NotifyModuleDocuments(index, payload);
  return EditOutcome{true, S_OK, {}};
}

}  // namespace

EditOutcome ReplaceStretch(RecordingDocument& document, int channel, int record, int32_t start,
                           const std::vector<float>& samples) {
  const Recording& recording = document.TheRecording();
  if (channel < 0 || channel >= recording.ChannelCount() || record < 0 ||
      record >= recording.RecordCount())
    throw std::out_of_range("no such channel or record");
  // ReplaceSamples takes the record's full vector, so the stretch is written into a copy that is
  // simply dropped on refusal.
  std::vector<float> changed = recording.CopySamples(channel, record);
  // Comparing with the room left avoids a sum that could overflow; start is checked first, so the
  // subtraction cannot wrap. With 10 samples and start 8, two samples fit and three throw; start
  // 10 passes only with an empty stretch.
  if (start < 0 || static_cast<size_t>(start) > changed.size() ||
      samples.size() > changed.size() - static_cast<size_t>(start))
    throw std::out_of_range("the stretch does not lie inside the record");

  EditOutcome outcome;
  // The payload names the channel alone; record and stretch are not passed on.
  const std::vector<uint8_t> payload = PackPayload(int32_t{channel});
  if (!Told(document, RecordingNotice::kChannelDataChanging, payload, outcome)) return outcome;
  std::copy(samples.begin(), samples.end(), changed.begin() + start);
  document.EditRecording().ReplaceSamples(channel, record, std::move(changed));
  return Done(document, RecordingNotice::kChannelDataChanged, payload);
}

EditOutcome DeleteRecord(RecordingDocument& document, int record) {
  const Recording& recording = document.TheRecording();
  if (record < 0 || record >= recording.RecordCount()) throw std::out_of_range("no such record");
  const TickPosition first{0, record};
  // The end is one past the last tick: record 2 with 500 ticks gives tick 0 to tick 500. It is
  // packed before the deletion, after which the same index would mean the following record.
  const TickPosition end{recording.Ticks(record), record};
  const std::vector<uint8_t> payload = PackPayload(first, end);

  EditOutcome outcome;
  if (!Told(document, RecordingNotice::kDataChangeRequested, payload, outcome)) return outcome;
  if (!Told(document, RecordingNotice::kDataDeleting, payload, outcome)) return outcome;
  document.EditRecording().DeleteRecord(record);
  document.NotifyModuleDocuments(RecordingNotice::kDataDeleted, payload);
  return Done(document, RecordingNotice::kDataChangeDone, payload);
}

EditOutcome InsertRecord(RecordingDocument& document, int index, RecordInfo info,
                         std::vector<std::vector<float>> channelSamples) {
  const Recording& recording = document.TheRecording();
  // An index equal to the record count is accepted and puts the record at the end.
  if (index < 0 || index > recording.RecordCount()) throw std::out_of_range("no record position");
  // Checked as the recording checks them, before anyone is asked.
  if (!(info.secondsPerTick > 0.0) || !std::isfinite(info.secondsPerTick))
    throw std::invalid_argument("a record's sample interval must be positive");
  // Fewer vectors than channels are let through.
  if (channelSamples.size() > static_cast<size_t>(recording.ChannelCount()))
    throw std::invalid_argument("more sample vectors than channels");
  size_t longest = 0;
  for (const std::vector<float>& samples : channelSamples)
    longest = std::max(longest, samples.size());
  // The announced length is that of the longest vector, capped at INT32_MAX: vectors of 300 and
  // 500 samples give 500, none at all gives 0. It must be taken before the vectors are moved into
  // the recording.
  const int32_t ticks = static_cast<int32_t>(std::min<size_t>(longest, INT32_MAX));
  const TickPosition at{0, index};
  // The change notices carry an empty range at the insertion point; the insert notices carry that
  // point and the length.
  const std::vector<uint8_t> change = PackPayload(at, at);
  const std::vector<uint8_t> inserted = PackPayload(at, ticks);

  EditOutcome outcome;
  if (!Told(document, RecordingNotice::kDataChangeRequested, change, outcome)) return outcome;
  if (!Told(document, RecordingNotice::kDataInserting, inserted, outcome)) return outcome;
  document.EditRecording().InsertRecord(index, info, std::move(channelSamples));
  document.NotifyModuleDocuments(RecordingNotice::kDataInserted, inserted);
  return Done(document, RecordingNotice::kDataChangeDone, change);
}

}  // namespace Kymora
