// IAnalysisManager: the host's coordinator of the analysis modules attached to a recording.
// Clients register with it, hand it their persist objects, tell it when their analysis
// changed and report the range they analysed.
#pragma once

#include <cstdint>

#include "platform/com/oleauto.h"
#include "platform/com/persist.h"
#include "sdk/qmk_string_interface.h"
#include "sdk/recording_services.h"

// The manager's message class, whose class number heads its notifications and, << 16, asks a
// host document's service object for the manager.
inline constexpr GUID kAnalysisManagerMessageClass =
    MakeGuid("{659C39BA-EB97-4486-842E-10E185D5C17A}");

struct IAnalysisManager : IUnknown {
  static constexpr IID kIid = MakeGuid("{4790D321-302C-4D78-89FD-D11897CEFEA7}");
  using Base = IUnknown;
  virtual HRESULT RegisterClient(IQMKString* displayName, IQMKString* clientName,
                                 int32_t* clientId) = 0;                            // 3
  // The client's analysis changed.
  virtual HRESULT ClientChanged(int32_t clientId) = 0;                              // 4
  // kind 0 or 1; loaded says the settings came from the recording.
  virtual HRESULT SetPersistObject(int32_t clientId, int32_t kind, IPersistStreamInit* object,
                                   VARIANT_BOOL loaded) = 0;                        // 5
  virtual HRESULT IsClientActive(int32_t clientId, VARIANT_BOOL* out) = 0;          // 8
  virtual HRESULT ReportAnalyzedRange(int32_t clientId, int32_t value, TickPosition start,
                                      TickPosition end) = 0;                        // 9
};
