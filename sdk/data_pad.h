// The host's data pad as modules meet it: the service a host document hands out under the
// data-pad family's type id (IHostDocument slot 25), told when the values of a module's
// data-pad functions changed; the function class objects a module registers in the data-pad
// category; and the function items they make, one per cell of a host document's pad.
#pragma once

#include <cstdint>

#include "platform/com/oleauto.h"
#include "sdk/qmk_bitset_interface.h"
#include "sdk/qmk_string_interface.h"
#include "sdk/recording_services.h"
#include "sdk/zeb_document.h"
#include "sdk/zeb_framework.h"

// The family whose class number, << 16, asks a host document for its data-pad service.
inline constexpr GUID kDataPadServiceFamily = MakeGuid("{F27F875B-433B-4938-874D-D5142ED9D97B}");
// The data pad's message class; its class number, << 16, names the data-pad values.
inline constexpr GUID kDataPadMessageClass = MakeGuid("{882B59A4-611B-461D-A9BD-35155A25CDC3}");
// The category of every data-pad function class.
inline constexpr GUID kDataPadFunctionCategory =
    MakeGuid("{08CDA760-E581-11D3-80EC-00A0C9E26433}");

struct IDataPadService : IUnknown {
  static constexpr IID kIid = MakeGuid("{4021A444-7899-11D4-8110-00A0C9E26433}");
  using Base = IUnknown;
  // The values of a message class's data-pad functions changed; the pad reads them again.
  virtual HRESULT ValuesChanged(uint32_t messageClassId, int32_t flags) = 0;        // 11
};

struct IDataPadFunction;

// IDataPadFunctionClass: a data-pad function as the pad lists it. host is the host object of
// the document that asks (its IHostDocument); texts come with one reference for the caller.
struct IDataPadFunctionClass : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{4021A442-7899-11D4-8110-00A0C9E26433}");
  using Base = IZEBClassObject;
  virtual HRESULT GetGroupName(IUnknown* host, IQMKString** out) = 0;               // 7
  virtual HRESULT GetGroupNumber(IUnknown* host, int32_t* out) = 0;                 // 8
  virtual HRESULT GetFunctionName(IUnknown* host, IQMKString** out) = 0;            // 9
  virtual HRESULT GetNumber(IUnknown* host, int32_t* out) = 0;                      // 10
  virtual HRESULT GetDescription(IUnknown* host, IQMKString** out) = 0;             // 11
  virtual HRESULT GetFlags(IUnknown* host, int64_t* out) = 0;                       // 12
  virtual HRESULT GetReserved(uint32_t reserved1, uint32_t reserved2, int64_t* out) = 0;  // 13
  // The function's options for host, asked of the user; the reserved values are 0.
  virtual HRESULT ShowOptions(uint32_t reserved1, IUnknown* host, uint32_t reserved2,
                              uint32_t reserved3, uint32_t reserved4, int32_t* out) = 0;  // 14
  // A new item of the function for host's cell on a channel, with one reference.
  virtual HRESULT CreateFunction(IUnknown* host, int32_t channel, uint32_t reserved,
                                 IDataPadFunction** out) = 0;                      // 15
};

struct IDataPadFunctionClass2 : IDataPadFunctionClass {
  static constexpr IID kIid = MakeGuid("{B5FACEB6-192E-4804-9F80-72ED8E4E6C96}");
  using Base = IDataPadFunctionClass;
  virtual HRESULT CreateFunction2(IUnknown* host, int32_t channel, uint32_t reserved1,
                                  uint32_t reserved2, IDataPadFunction** out) = 0;  // 16
};

// IDataPadFunction: one function placed in one cell. Evaluate's reason 0 asks for everything
// afresh; the value stays until the next evaluation or clear.
struct IDataPadFunction : IUnknown {
  static constexpr IID kIid = MakeGuid("{4021A443-7899-11D4-8110-00A0C9E26433}");
  using Base = IUnknown;
  virtual HRESULT GetChannelProperty(IUnknown** out) = 0;                           // 3
  // kind 0 the name, 1 the short name, 2 the shortest name.
  virtual HRESULT GetName(int32_t kind, IQMKString** out) = 0;                      // 4
  virtual HRESULT GetUnits(IQMKString** out) = 0;                                   // 5
  virtual HRESULT Evaluate(int32_t reason, int32_t channel, VARIANT* out) = 0;      // 6
  virtual HRESULT GetValue(VARIANT* out) = 0;                                       // 7
  virtual HRESULT ClearValue() = 0;                                                 // 8
  // Lets go of the host object and the data source: evaluations fail until a new source.
  virtual HRESULT Detach() = 0;                                                     // 9
  virtual HRESULT GetUpdateMessageId(uint32_t* out) = 0;                            // 10
  virtual HRESULT GetTypeId(uint32_t* out) = 0;                                     // 11
  virtual HRESULT GetClass(IDataPadFunctionClass** out) = 0;                        // 12
};

// IQMKDataFunction: the same item as the host feeds it: its data source, channels, the
// selected range and point, and aborts. Slots 9 to 16 are IDataPadFunction's 3, 4, 5, 7, 8,
// 9, 10 and 11, answered alike.
struct IQMKDataFunction : IUnknown {
  static constexpr IID kIid = MakeGuid("{4F494211-007B-43D4-8E02-384898BAC8EC}");
  using Base = IUnknown;
  virtual HRESULT SetSource(IRecordingData* source) = 0;                            // 3
  virtual HRESULT SetChannels(IQMKBitset* channels) = 0;                            // 4
  virtual HRESULT SetRange(const SelectionTypeRecord* type, TickPosition start,
                           TickPosition end) = 0;                                   // 5
  virtual HRESULT SetPoint(const SelectionTypeRecord* type, TickPosition position,
                           int32_t arg) = 0;                                        // 6
  virtual HRESULT ResetValue(uint32_t reserved1, uint32_t reserved2, VARIANT* out) = 0;  // 7
  virtual HRESULT SetAbort(int16_t flag) = 0;                                       // 8
  virtual HRESULT GetChannelProperty(IUnknown** out) = 0;                           // 9
  virtual HRESULT GetName(int32_t kind, IQMKString** out) = 0;                      // 10
  virtual HRESULT GetUnits(IQMKString** out) = 0;                                   // 11
  virtual HRESULT GetValue(VARIANT* out) = 0;                                       // 12
  virtual HRESULT ClearValue() = 0;                                                 // 13
  virtual HRESULT Detach() = 0;                                                     // 14
  virtual HRESULT GetUpdateMessageId(uint32_t* out) = 0;                            // 15
  virtual HRESULT GetTypeId(uint32_t* out) = 0;                                     // 16
  virtual HRESULT Reserved17() = 0;                                                 // 17
  virtual HRESULT Reserved18() = 0;                                                 // 18
};
