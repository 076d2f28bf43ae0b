// The framework's calculation objects and the host's calculation classes: how a module installs
// a calculation on a host channel (the detector and unit-selector channels, through the host's
// channel-calculation class) and how the host makes, edits, sets up and keeps a module's own
// channel calculation (the computed unit channels, through the module's calculation class, the
// framework object aggregated into each calculation and the settings class).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "sdk/bin_stream_interface.h"
#include "sdk/recording_services.h"
#include "sdk/zeb_framework.h"

// The family whose index 1 is the framework calculation object's type id.
inline constexpr GUID kCalculationObjectFamily = MakeGuid("{C3397303-5AAD-11D3-AB07-00A0CC40B4CE}");

// The family whose index 17 is the type id of the framework object that channel calculations
// aggregate (CalcFrameworkObject), and the family (index 0) of the calculation source factory.
inline constexpr GUID kCalcFrameworkObjectFamily =
    MakeGuid("{C203FC30-7AAA-11D3-80B9-005004AD3C53}");
inline constexpr uint16_t kCalcFrameworkObjectIndex = 17;
inline constexpr GUID kCalcSourceFactoryFamily = MakeGuid("{88736FEF-F85F-4B09-862A-B4E59B348DE4}");

// The categories of channel-calculation classes and of their settings classes.
inline constexpr GUID kCalculationClassCategory =
    MakeGuid("{5388E470-F2ED-11D2-809C-00A0C9E26433}");
inline constexpr GUID kCalculationSettingsCategory =
    MakeGuid("{E058F3B0-DCE3-11D3-80E8-00A0C9E26433}");

// What a settings stream of a later version answers: nothing of it was read.
inline constexpr HRESULT kSettingsFromLaterVersion = static_cast<HRESULT>(0xA0048205u);

// IPersistObject: an object that keeps its state in a binary stream and names the class
// object (by type id) that rebuilds it. The framework calculation object is one; so are the
// settings of a module's channel calculation.
struct IPersistObject : IUnknown {
  static constexpr IID kIid = MakeGuid("{7B3091F0-7395-11D2-81F7-00C0DFE13362}");
  using Base = IUnknown;
  virtual HRESULT Load(IBinInStream* in) = 0;                              // 3
  virtual HRESULT Save(IBinOutStream* out) = 0;                            // 4
  // The type id of the class object whose CreateFromStream rebuilds the object.
  virtual HRESULT GetClassId(uint32_t* out) = 0;                           // 5
};

// IPersistClassObject: a class object that makes persist objects, new or from a stream.
struct IPersistClassObject : IGenericClassObject {
  static constexpr IID kIid = MakeGuid("{3AAE4790-6DF9-11D2-81EF-00C0DFE13362}");
  using Base = IGenericClassObject;
  // A new object read from the stream, with one reference. A stream of a later version
  // answers kSettingsFromLaterVersion with a default object in *out.
  virtual HRESULT CreateFromStream(IBinInStream* in, IPersistObject** out) = 0;  // 8
};

// ICalculationLabel: the name and units of a framework calculation object.
struct ICalculationLabel : IUnknown {
  static constexpr IID kIid = MakeGuid("{D78C7904-2F6F-4087-8543-8691558E2E22}");
  using Base = IUnknown;
  virtual HRESULT SetNameAndUnits(IQMKString* name, IQMKString* units,
                                  uint32_t reserved) = 0;                  // 3
};

// CalcEventSourceRecord: the event channel a calculation reads, with its flags word.
struct CalcEventSourceRecord {
  ChannelRef source;
  uint32_t flags;  // 0x40000000 from the module
};
static_assert(sizeof(CalcEventSourceRecord) == 12 && offsetof(CalcEventSourceRecord, flags) == 8);

// CalcValueTransform: turns a value y into the raw value the host keeps, (y + b) * a.
struct CalcValueTransform {
  double a;
  double b;
};
static_assert(sizeof(CalcValueTransform) == 16);

// CalcOutputFormat: how the host reads a calculation's output: the value of a raw value v is
// scale * (v + offset); the limits bound the values; the codes are the host's.
struct CalcOutputFormat {
  double scale;
  double offset;
  float upperLimit;
  float lowerLimit;
  int32_t formatCode;  // 2 when made, 4 once set up
  int32_t value5;      // 1
  int16_t value6;      // 0
};
static_assert(offsetof(CalcOutputFormat, upperLimit) == 16 &&
                  offsetof(CalcOutputFormat, formatCode) == 24 &&
                  offsetof(CalcOutputFormat, value6) == 32,
              "the record's fields lie end to end");

// ICalcRangeSource: where an edited calculation's output range is measured.
struct ICalcRangeSource : IUnknown {
  static constexpr IID kIid = MakeGuid("{6BB76F77-5C04-460A-852F-6DA1E62AC4E1}");
  using Base = IUnknown;
  virtual HRESULT GetRange(TickPosition* start, TickPosition* end) = 0;  // 8
};

// The whole recording, as a range: from its first tick to beyond its last record.
inline constexpr TickPosition kRangeStart{0, 0};
inline constexpr TickPosition kRangeEnd{INT32_MAX, INT32_MAX};

// IChannelCalculationHolder (IHostCalculation): the framework's face of a calculation on a
// channel. A calculated channel's object answers slots 4 and 8; the framework object that a
// module's channel calculation aggregates answers them all. Slots not pure: a holder that
// does not drive a calculation answers E_NOTIMPL.
struct IChannelCalculationHolder : IUnknown {
  static constexpr IID kIid = MakeGuid("{CA800C31-F889-11D3-80EE-00A0C9E26433}");
  using Base = IUnknown;
  // The event channel the expression reads (hasSource 1) or none (0, source null), and the
  // transform of its values into raw values (null: none).
  virtual HRESULT SetEventSource(int32_t /*hasSource*/, const CalcEventSourceRecord* /*source*/,
                                 const CalcValueTransform* /*inverse*/) {  // 3
    return E_NOTIMPL;
  }
  // Removes the channel's present calculation.
  virtual HRESULT RemoveCalculation() = 0;                                 // 4
  // The expression the host evaluates; *flags is read (0x40000000 from the module).
  virtual HRESULT SetExpression(IQMKString* /*text*/, int32_t* /*flags*/) {  // 5
    return E_NOTIMPL;
  }
  // Connects the calculation to its class (or none), its channel, the channel data it is
  // computed for and the source object of the calculation source factory.
  virtual HRESULT Connect(IUnknown* /*classObject*/, int32_t /*channel*/, IUnknown* /*data*/,
                          IUnknown* /*source*/) {                          // 7
    return E_NOTIMPL;
  }
  // The class object of the channel's calculation, with one reference; S_FALSE and null when
  // the channel has none.
  virtual HRESULT GetCalculationClass(IZEBClassObject** out) {             // 8
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // The largest (*maximum) and smallest (*minimum) value of the output from start up to end
  // (reserved 0); S_OK when there was at least one value.
  virtual HRESULT ComputeRange(IKymoDataDocument* /*site*/, TickPosition /*start*/,
                               TickPosition /*end*/, float* /*maximum*/, float* /*minimum*/,
                               int32_t /*reserved*/) {                     // 10
    return E_NOTIMPL;
  }
  // Lets go of what a temporary calculation was connected to.
  virtual HRESULT Close() { return E_NOTIMPL; }                            // 13
};
using IHostCalculation = IChannelCalculationHolder;

// IHostCalculationLink: the framework object's link to the host, handed to the channel data
// (IChannelContainer slot 9) so that the channel is computed by the calculation.
struct IHostCalculationLink : IUnknown {
  static constexpr IID kIid = MakeGuid("{4021A446-7899-11D4-8110-00A0C9E26433}");
  using Base = IUnknown;
};

// IHostSampleSource: the host's samples behind a calculation's output.
struct IHostSampleSource : IUnknown {
  static constexpr IID kIid = MakeGuid("{55E66DC6-AD41-4AEC-9DB6-F8D1D2318F69}");
  using Base = IUnknown;
  // S_OK when the output of the record can be read (reserved 0; option handed through).
  virtual HRESULT CheckOutputRecord(int32_t reserved, int32_t record, int32_t option) = 0;  // 9
};

// IChannelCalc: a module's channel calculation, as the host drives it (slot order of the
// host interface; slot 11 is the object's destructor, never called through it).
struct IChannelCalc : IUnknown {
  static constexpr IID kIid = MakeGuid("{8FC37F01-9357-11D4-8112-00A0C9E26433}");
  using Base = IUnknown;
  // The output source of a record (with one reference, when output is given), the timing
  // record {1, 1, 0} and *flag 0; the answer is whether the record can be read.
  virtual HRESULT GetOutput(int32_t record, int32_t reserved, IUnknown** output,
                            EventTimingRecord* timing, int32_t option, int32_t* flag) = 0;  // 3
  // Applies the settings; with flags set, binds the calculation again to its sources.
  virtual HRESULT Setup(IUnknown* settings, int16_t flags) = 0;            // 4
  // Takes every field of the settings.
  virtual HRESULT SetSettings(int32_t reserved, IUnknown* settings) = 0;   // 5
  // A new copy of the settings, with one reference.
  virtual HRESULT GetSettings(IUnknown** out) = 0;                         // 6
  virtual HRESULT GetFlags(int32_t* out) = 0;                              // 7
  // Not answered by the module's calculations: *out null, E_NOTIMPL.
  virtual HRESULT GetExtension(int32_t reserved, IUnknown** out) = 0;      // 8
  // The name of the module that computes the channel, with one reference.
  virtual HRESULT GetName(IQMKString** out) = 0;                           // 9
  virtual HRESULT Reserved10() = 0;                                        // 10
};

// IChannelCalculation: a calculation made for one channel by the host's channel-calculation
// class.
struct IChannelCalculation : IUnknown {
  static constexpr IID kIid = MakeGuid("{6FB86D04-5344-44F7-B5CA-22B86075A5E4}");
  using Base = IUnknown;
  // Connects the framework calculation object that drives it (the module passes 0xFFFF).
  virtual HRESULT Connect(IPersistObject* calculation, uint32_t flags) = 0;  // 3
};

// IChannelCalculationClass (ICalculationClass): the class object of a calculation type. The
// host's channel-calculation class makes IChannelCalculation objects and has no settings to
// edit; a module's calculation class makes calculations that answer IHostCalculation.
struct IChannelCalculationClass : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{CA800C32-F889-11D3-80EE-00A0C9E26433}");
  using Base = IZEBClassObject;
  // The class's name and description, each with one reference.
  virtual HRESULT GetNameString(IQMKString** out) = 0;                     // 7
  virtual HRESULT GetDescription(IQMKString** out) = 0;                    // 8
  virtual HRESULT GetFlags(int32_t* out) = 0;                              // 9
  // Edits settings in a modal dialog over parent: *out gets the edited settings (one
  // reference) and S_OK, or null and S_FALSE when the user cancelled. current may be null;
  // range (null: the whole recording) is where the output range is measured.
  virtual HRESULT Edit(IUnknown* classObject, HWND parent, void* reserved,
                       IKymoDataDocument* site, ICalcRangeSource* range, int32_t channel,
                       IUnknown* current, IUnknown** out) = 0;             // 10
  // A new calculation for a channel of the channel data (the host's class: the recording
  // object's IHostChannelSource; a module's class: the IChannelContainer), with one
  // reference in *out: an IChannelCalculation of the host's class, an IHostCalculation of a
  // module's.
  virtual HRESULT CreateInstance(ChannelRef channel, IUnknown* data, IUnknown** out) = 0;  // 11
};
using ICalculationClass = IChannelCalculationClass;
