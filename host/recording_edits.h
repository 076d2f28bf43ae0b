// The host's edits of a recording document's data: a stretch of one channel replaced, a
// record deleted or inserted. Each tells the module documents first (the notifications of
// sdk/recording_notifications.h) and is made only when none of them refuses; a refusal is
// handed back with the reason the document gave ("Kymo data not modified.").
//
//   Kymora::EditOutcome outcome = Kymora::DeleteRecord(*document, 2);
//   if (!outcome.done) Report(outcome.refusal);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/recording_document.h"

namespace Kymora {

struct EditOutcome {
  bool done = false;
  HRESULT code = S_OK;     // the refusing document's answer
  std::u16string refusal;  // and its reason (may be empty)
};

// ReplaceStretch(): the channel's samples of the record from tick start on become samples
// (19, the change, 20). Throws std::out_of_range for a channel or record that does not
// exist or a stretch that does not lie inside the record.
EditOutcome ReplaceStretch(RecordingDocument& document, int channel, int record, int32_t start,
                           const std::vector<float>& samples);

// DeleteRecord(): the record goes, those after it move down (13, 15, the change, 16, 14).
// Throws std::out_of_range for a record that does not exist, and SampleReadError when the
// recording's file cannot deliver the samples the recording must now keep itself
// (Recording::DeleteRecord); InsertRecord the same.
EditOutcome DeleteRecord(RecordingDocument& document, int record);

// InsertRecord(): a new record at index (0 .. record count) with one sample vector per channel
// (13, 17, the change, 18, 14). Throws std::out_of_range for an index outside those bounds
// and std::invalid_argument as Recording::AddRecord does, before anything is told.
EditOutcome InsertRecord(RecordingDocument& document, int index, RecordInfo info,
                         std::vector<std::vector<float>> channelSamples);

}  // namespace Kymora
