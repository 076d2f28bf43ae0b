// The host's progress display: a class object the framework hands out by type id, which
// makes cancellable progress indicators with a title, two texts and a percentage. Long work
// of the module (analysing a channel, replaying an analysis into a view) shows progress here.
#pragma once

#include <cstdint>

#include "sdk/qmk_string_interface.h"
#include "sdk/zeb_framework.h"

// The GUID whose class number makes the progress class's type id: number << 16 | 16.
inline constexpr GUID kProgressClassFamily = MakeGuid("{C203FC30-7AAA-11D3-80B9-005004AD3C53}");
inline constexpr uint32_t kProgressClassIndex = 16;

// IProgressIndicator: one display of progress, reference counted; it disappears with its
// last reference.
struct IProgressIndicator : IUnknown {
  static constexpr IID kIid = MakeGuid("{FDDE237A-8908-42F7-9871-F3FB2523283D}");
  using Base = IUnknown;
  // The work is percent done; non-zero when the user asked to cancel.
  virtual int32_t Update(int32_t percent) = 0;                                 // 4
  // Replaces the indicator's text.
  virtual HRESULT SetText(IQMKString* text) = 0;                               // 5
};

// IProgressClass: the progress display's class object.
struct IProgressClass : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{D9CF6C34-C00C-4792-A17D-9D8311972BF2}");
  using Base = IZEBClassObject;
  // A new indicator with one reference (the module passes 1 for both flags).
  virtual HRESULT CreateIndicator(int32_t flags, IQMKString* title, IQMKString* text,
                                  IQMKString* secondText, int32_t style,
                                  IProgressIndicator** out) = 0;               // 8
};
