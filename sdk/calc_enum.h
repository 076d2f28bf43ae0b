// ICalcEnum: a calculated channel's enumerator as the host drives it (parameters, set-up per
// record, seeking, invalidation). The module's detector and unit selector implement it; the
// source reader uses its Seek when a sample source is itself a calculation.
#pragma once

#include "platform/com/unknown.h"
#include "sdk/qmk_string_interface.h"
#include "sdk/recording_services.h"

struct ICalcEnumClass2;

struct ICalcEnum : IUnknown {
  static constexpr IID kIid = MakeGuid("{532954A4-1807-428B-8A2B-8BB7282E74A6}");
  using Base = IUnknown;
  virtual HRESULT GetTypeId(int32_t* out) = 0;                                  // 3
  // The class object that made the enumerator, with a reference.
  virtual HRESULT GetClass(ICalcEnumClass2** out) = 0;                          // 4
  // Reads the parameter text the host composed from the expression.
  virtual HRESULT SetParameters(IQMKString* text, int32_t* flags) = 0;          // 5
  virtual HRESULT GetParameters(IQMKString** text) = 0;                         // 6
  virtual HRESULT Clone(IUnknown* outer, ICalcEnum** out) = 0;                  // 7
  // Prepares a scan of one record over the host's sources.
  virtual HRESULT Setup(int32_t record, uint32_t sourceCount, IUnknown** sources,
                        void* reserved, double secondsPerTick, int32_t flags) = 0;  // 8
  virtual HRESULT Seek(int32_t tick) = 0;                                       // 9
  virtual HRESULT ReleaseSources() = 0;                                         // 10
  virtual HRESULT GetFlags(void* reserved, int32_t which, int32_t* out) = 0;    // 11
  // Drops what was computed for the records first up to end (exclusive; -1: all).
  virtual HRESULT InvalidateRecords(void* reserved1, void* reserved2, void* reserved3,
                                    int32_t first, int32_t end) = 0;            // 12
  // Records were inserted (a < b) or removed (a > b) in the document.
  virtual HRESULT MoveRecords(void* reserved, int32_t a, int32_t b) = 0;        // 13
  virtual HRESULT GetSampleInfo(double* secondsPerTick, IUnknown** units) = 0;  // 14
  virtual HRESULT GetOutputFlags(int32_t* out) = 0;                             // 15
  virtual HRESULT GetOutputTypeId(int32_t* out) = 0;                            // 16
  virtual HRESULT GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) = 0;  // 17
};
