// IOnlineDataSink: the callbacks through which the host drives a module's analysis while it
// samples. A module document registers its sink with the recording object's
// IOnlineDataSource (sdk/recording_services.h) and unregisters it when it closes.
#pragma once

#include <cstdint>

#include "platform/com/oleauto.h"
#include "sdk/qmk_string_interface.h"

// IOnlineDataSinkBase: the sampling run's callbacks, in the order the host calls them.
struct IOnlineDataSinkBase : IUnknown {
  using Base = IUnknown;
  // May the host sample? When not, *message says why (one reference) and the answer is E_FAIL.
  virtual HRESULT CanSample(IQMKString** message, VARIANT_BOOL* can) = 0;            // 3
  virtual HRESULT OnSamplingStarted() = 0;                                          // 4
  // A block starts; hostValue names it to the recording data, analyse says whether the
  // block is to be analysed. blockInfo, value and count are the host's own.
  virtual HRESULT OnBlockStarted(uint32_t unused1, uint32_t unused2, int32_t hostValue,
                                 const void* blockInfo, uint64_t value, int32_t count,
                                 VARIANT_BOOL analyse) = 0;                         // 5
  virtual HRESULT OnDataArrived(int32_t newSamples) = 0;                            // 6
  virtual HRESULT OnBlockEnded(uint32_t unused1, uint32_t unused2) = 0;             // 7
  virtual HRESULT OnSamplingStopped() = 0;                                          // 8
  virtual HRESULT Reserved9() = 0;                                                  // 9
  virtual HRESULT Reserved10() = 0;                                                 // 10
  virtual HRESULT Reserved11() = 0;                                                 // 11
};

struct IOnlineDataSink : IOnlineDataSinkBase {
  static constexpr IID kIid = MakeGuid("{C4AEA2A0-0F3D-11D4-80F2-00A0C9E26433}");
  // The base has no IID of its own: only the sink's is ever asked for.
  using Base = IUnknown;
  // The host tells the sink about the sampling set-up (object is the host's).
  virtual HRESULT OnSamplingInfo(IUnknown* hostObject) = 0;                         // 12
  virtual HRESULT GetFixedValue(int32_t* out) = 0;                                  // 13
  // The sink may change *value to state what it needs of the sampling run.
  virtual HRESULT QueryOnlineRequirement(uint32_t a, uint32_t b, uint32_t c,
                                         int32_t* value) = 0;                       // 14
};

// IHostSamplingBlock: what the host's block and sampling objects tell a view about the block
// being sampled.
struct IHostSamplingBlock : IUnknown {
  static constexpr IID kIid = MakeGuid("{5E0A7C2B-1F4D-4B8E-9C36-2D7B41E6A9F3}");
  using Base = IUnknown;
  virtual HRESULT GetBlockIndex(int32_t* out) = 0;        // 3
  virtual HRESULT GetSampleInterval(double* out) = 0;     // 4, s
};
