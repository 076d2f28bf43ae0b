// IPODEventDrawClass: what the class object registered under an event type id tells the host
// of one event of that type: the colour to draw it in and a text that describes it. The host's
// event listing and the module's comments ask it; the module's spike-event draw class answers.
//
//   ComPtr<IPODEventDrawClass> draw = zeb::FindClassObject(typeId).As<IPODEventDrawClass>();
//   draw->GetEventText(0, recordingData, record, eventBytes, recordValue, &text);
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "sdk/qmk_string_interface.h"
#include "sdk/recording_services.h"

struct IPODEventDrawClass : IUnknown {
  static constexpr IID kIid = MakeGuid("{2DE99796-4D8F-4666-97C0-4F6F7203229E}");
  using Base = IUnknown;
  // The event's colour (a COLORREF); E_FAIL without an event, the out place untouched.
  virtual HRESULT GetEventColour(uint32_t reserved, const void* event, uint32_t* colour) = 0;  // 3
  // The event's description, with one reference. source is the host data source of the
  // event's recording (null: none), record the event's record and recordValue the record's
  // 8-byte value (IRecordingData slot 19 with 0xC0000000). E_FAIL without an event.
  virtual HRESULT GetEventText(uint32_t reserved, IRecordingData* source, int32_t record,
                               const void* event, double recordValue,
                               IQMKString** out) = 0;  // 4
};
