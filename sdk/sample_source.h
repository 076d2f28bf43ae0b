// IFloatSampleSource: the host's reader of one record of a channel as float samples, with its
// own position. The module's source reader (analysis/detection) reads it in blocks; the host's
// record sources (host/recording) implement it.
#pragma once

#include "platform/com/unknown.h"
#include "sdk/recording_services.h"

struct IFloatSampleSource : IUnknown {
  static constexpr IID kIid = MakeGuid("{4236EDC0-23A0-11D3-80CA-00A0C9E26433}");
  using Base = IUnknown;
  // The record's sample interval. The host's own callers use it; the module never calls it.
  virtual HRESULT GetSecondsPerTick(double* out) = 0;                          // 3
  // Moves the position by count ticks (negative: backward); *moved, when given, is how far
  // it really went.
  virtual HRESULT Skip(int32_t count, int32_t* moved) = 0;                     // 4
  // The tick of the next sample Read delivers.
  virtual HRESULT GetPosition(int32_t* tick) = 0;                              // 5
  // The number of samples there are now. The module never calls it.
  virtual HRESULT GetLength(int32_t* ticks) = 0;                               // 6
  // Fills a timing record; a and b are handed through unchanged.
  virtual HRESULT GetTimingInfo(EventTimingRecord* record, int32_t a, int32_t b) = 0;  // 7
  // Delivers up to count samples from the position on and advances it by *got. S_OK when it
  // delivered samples or may deliver more later (a record being sampled); any other answer
  // with no samples means the data has ended.
  virtual HRESULT Read(int32_t count, float* buffer, int32_t* got) = 0;        // 8
};
