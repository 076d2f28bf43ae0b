// The notifications a recording document sends the module documents that observe it, with
// the payloads this host packs (sdk/notification_payload.h), and the ready message it sends a
// module document once the document is made or opened. A data change runs as a sequence: the
// notifications before the change may be refused (the observer answers a failure and leaves
// its reason as the thread's error object), and the host then does not change its data.
#pragma once

#include <cstdint>

#include "platform/com/guid.h"

// Their class; an id is (its class number << 16) | index.
inline constexpr GUID kRecordingNotificationClass =
    MakeGuid("{3A7D80F0-59D6-11D3-80AE-005004AD3C53}");

namespace RecordingNotice {

// Index 8: a display preference changed (sent to the open views, host/framework/
// host_settings.h): uint32 the preference's message id, then its value's first 4 bytes.
inline constexpr unsigned kDisplayPreferenceChanged = 8;

// Index 6: a channel's set-up changed: ChannelRef channel, 8 bytes 0, int32 0.
inline constexpr unsigned kChannelChanged = 6;
// A change of records, all channels at once: 13 first (it may be refused), then 15 and 16 for
// a deletion or 17 and 18 for an insertion, then 14.
// Payloads: 13, 14, 15 and 16 TickPosition first, TickPosition end (of the records changed);
// 17 and 18 TickPosition at, int32 ticks inserted.
inline constexpr unsigned kDataChangeRequested = 13;
inline constexpr unsigned kDataChangeDone = 14;
inline constexpr unsigned kDataDeleting = 15;  // may be refused
inline constexpr unsigned kDataDeleted = 16;
inline constexpr unsigned kDataInserting = 17;  // may be refused
inline constexpr unsigned kDataInserted = 18;
// A change of one channel's samples: 19 first (it may be refused), then 20; int32 channel.
inline constexpr unsigned kChannelDataChanging = 19;
inline constexpr unsigned kChannelDataChanged = 20;
// Index 44: the user selected an event in the host's view: the address of the event's
// IUnknown as a uint64 (valid while the notification runs), three 8-byte values, an int32 and
// four 8-byte values of the host's own.
inline constexpr unsigned kEventSelected = 44;

}  // namespace RecordingNotice

// The ready message (a fixed id) with two equal 64-bit values: the document is made or opened
// and loaded. The host sends it to each such module document alone.
inline constexpr uint32_t kDocumentReadyNotification = 0x80000000u;
