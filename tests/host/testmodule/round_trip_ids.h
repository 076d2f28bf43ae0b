// What the round-trip module (round_trip_module.cpp) and its test (round_trip_test.cpp)
// share: the families of its document and views, the interface its views require of a
// document, and the ids the module names to tell the host what happened inside it.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"

namespace round_trip {

inline constexpr GUID kDocumentGuid = MakeGuid("{7A41C0D2-3B5E-4F68-9A1C-2E7D5B8F0C31}");
inline constexpr GUID kDocumentCategory = MakeGuid("{7A41C0D2-3B5E-4F68-9A1C-2E7D5B8F0C32}");
inline constexpr GUID kViewGuid = MakeGuid("{7A41C0D2-3B5E-4F68-9A1C-2E7D5B8F0C33}");
inline constexpr GUID kNeedyViewGuid = MakeGuid("{7A41C0D2-3B5E-4F68-9A1C-2E7D5B8F0C34}");
// Required by the needy view; no document answers it.
inline constexpr GUID kMissingIid = MakeGuid("{7A41C0D2-3B5E-4F68-9A1C-2E7D5B8F0C35}");

// Indexes of the document family's ids.
inline constexpr unsigned kEchoMessage = 1;
inline constexpr unsigned kPingCommand = 10;
inline constexpr unsigned kOpenViewCommand = 11;
// Index of the view family's command that the view's table takes.
inline constexpr unsigned kViewCommand = 20;
// The value the ping's echo message carries.
inline constexpr uint32_t kEchoValue = 7;

// Ids the module names with an 8-digit hexadecimal number: the counts the document and the
// last view object died with, the number of view windows made and of view commands taken.
inline constexpr uint32_t kDocumentDiedWithId = 0x7E570001;
inline constexpr uint32_t kViewWindowsMadeId = 0x7E570002;
inline constexpr uint32_t kViewObjectDiedWithId = 0x7E570003;
// The number of view commands the views took.
inline constexpr uint32_t kViewCommandsId = 0x7E570004;

// IRoundTripDocument: what the view class requires of a document besides IHostDocument.
struct IRoundTripDocument : IUnknown {
  static constexpr IID kIid = MakeGuid("{7A41C0D2-3B5E-4F68-9A1C-2E7D5B8F0C36}");
  using Base = IUnknown;
  // The sum of the echo values the document's message handler took.
  virtual HRESULT GetEchoes(uint32_t* out) = 0;  // 3
};

}  // namespace round_trip
