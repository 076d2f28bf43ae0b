// The class objects of calculated event channels ("SpikeDet", "UnitSelector"): how the host's
// calculation engine lists a function's names and parameters and creates its enumerators
// (ICalcEnumClass2, ICalcNumericParamsFuncClass), the host's calculation-function class object
// that makes units objects, and the byte layouts of the events the enumerators hand out.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/com/oleauto.h"
#include "sdk/calc_enum.h"
#include "sdk/qmk_string_interface.h"
#include "sdk/zeb_framework.h"

// The category every calculated event-channel class object answers in GetCategory.
inline constexpr GUID kCalcEnumCategory = MakeGuid("{8FC37F03-9357-11D4-8112-00A0C9E26433}");

// ICalcEnumClass2: a calculated event-channel class object. Class objects live for the
// process: AddRef and Release answer 1. QueryInterface answers this interface, IZEBClassObject
// and IUnknown with the class object, and ICalcNumericParamsFuncClass with its second part.
struct ICalcEnumClass2 : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{48436189-60B9-47D1-A159-6BF8B43E294F}");
  using Base = IZEBClassObject;
  // The function name ("SpikeDet"), with one reference.
  virtual HRESULT GetFunctionName(IQMKString** out) = 0;  // 7
  // The description a user reads, with one reference.
  virtual HRESULT GetDescription(IQMKString** out) = 0;  // 8
  virtual HRESULT GetClassFlags(int32_t* out) = 0;       // 9
  // Not implemented by the module's classes: E_NOTIMPL with *out set to 0.
  virtual HRESULT Unused10(void* a1, void* a2, void* a3, void* a4, void* a5, void* a6,
                           int32_t* out) = 0;  // 10
  // A new enumerator with one reference. context is the host object the enumerator serves
  // (not owned; it must outlive the enumerator): its slot 72 answers the data object.
  virtual HRESULT CreateInstance(IUnknown* context, ICalcEnum** out) = 0;  // 11
  // An enumerator aggregated in outer: *out is its non-delegating IUnknown (one reference).
  // Without outer, the same as CreateInstance but answered as IUnknown.
  virtual HRESULT CreateAggregated(IUnknown* outer, IUnknown* context,
                                   IUnknown** out) = 0;  // 12
};

// ICalcNumericParamsFuncClass: the names, parameters and source rule of a calculation function
// whose parameters are numbers; its IUnknown part is the class object's.
struct ICalcNumericParamsFuncClass : IUnknown {
  static constexpr IID kIid = MakeGuid("{58ADE1E2-5A17-41B1-95DD-A899F8805F8A}");
  using Base = IUnknown;
  // The number of other names the function is known by in expressions.
  virtual HRESULT GetAliasCount(int32_t* out) = 0;  // 3
  // The alias at index (0 .. count - 1), with one reference; E_INVALIDARG beyond.
  virtual HRESULT GetAlias(int32_t index, IQMKString** out) = 0;  // 4
  // The function name (one reference), the class's type id, the number of parameters and
  // three class constants (CalcFunctionInfo::values). Every out pointer may be null.
  virtual HRESULT GetFunctionInfo(IQMKString** name, int32_t* typeId, int32_t* paramCount,
                                  int32_t* value1, int32_t* value2,
                                  int32_t* value3) = 0;  // 5
  // Parameter index (0 .. paramCount - 1): its bounds, its flags word and its name (one
  // reference); E_INVALIDARG for any other index. Every out pointer may be null.
  virtual HRESULT GetParamInfo(int32_t index, double* upper, double* lower, int32_t* flags,
                               IQMKString** name) = 0;  // 6
  // Whether a source with these flags can feed the function: the answer is 1 (accepted) or
  // 0 (refused), not an S_OK/S_FALSE sense; which non-zero: E_INVALIDARG.
  virtual HRESULT CheckSourceFlags(int32_t which, int32_t flags) = 0;  // 7
};

// CalcParamInfo: one answer of GetParamInfo, as the host's engine keeps it. The host checks a
// number against lower <= x <= upper.
struct CalcParamInfo {
  double upper = 0.0;
  double lower = 0.0;
  int32_t flags = 0;
  const char16_t* name = nullptr;  // owned by whoever filled it (the engine copies it)
};

// CalcFunctionInfo: the answer of GetFunctionInfo without the name.
struct CalcFunctionInfo {
  int32_t typeId = 0;
  int32_t paramCount = 0;
  int32_t values[3] = {0, 0, 0};
};

// The flags word the module's calculations report in SetParameters' flags out-value and
// GetFlags (which != 0); its meaning is the host's.
inline constexpr int32_t kCalcReportedFlags = 0x40000000;

// The host's calculation-function class object: framework class object of the type id
// (class number of kCalcFunctionClassGuid) << 16, fetched through IZEBObjectFactory slot 5.
inline constexpr GUID kCalcFunctionClassGuid = MakeGuid("{C783D4E3-486B-4B18-AEE6-6F6CBED516D5}");

struct ICalcFunctionClass : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{8CB4ED60-84EB-11D2-8208-00C0DFE13362}");
  using Base = IZEBClassObject;
  // A units object for a units text with an SI prefix code (1: no prefix), with one
  // reference; reserved 0. The module only hands it on (ICalcEnum::GetSampleInfo).
  virtual HRESULT CreateUnits(int32_t prefixCode, IQMKString* unitsText, int32_t reserved,
                              IUnknown** out) = 0;  // 17
};

// Event layouts that enumerators hand out through IEnumEventEx::Next, little-endian. The
// first 16 bytes of every event are the plain event: tick, fraction, 8-byte value.
namespace CalcEventLayout {

inline constexpr int32_t kPlainEventSize = 16;  // the unit selector's events (type id 0)
inline constexpr int32_t kSpikeEventSize = 48;  // the detector's events

inline constexpr int kTickOffset = 0;      // int32
inline constexpr int kFractionOffset = 4;  // float32 (the selector: residual after rounding)
inline constexpr int kValueOffset = 8;     // float64
// Spike events only:
inline constexpr int kHeightOffset = 16;   // float64, units of the source channel
inline constexpr int kWidthOffset = 24;    // float64, seconds
inline constexpr int kUnitOffset = 32;     // int32, -1 unassigned
inline constexpr int kColourOffset = 36;   // uint32
inline constexpr int kChannelOffset = 40;  // int32, the "Source channel index" parameter

// ReadLE(): a field of type T at offset of an event's bytes (the machine is little-endian,
// like the layout).
static_assert(std::endian::native == std::endian::little);

template <class T>
T ReadLE(const void* event, int offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(event) + offset, sizeof(T));
  return value;
}

}  // namespace CalcEventLayout
