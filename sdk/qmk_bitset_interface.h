// IQMKBitset: a reference-counted bit set that crosses module boundaries (page selections of
// printouts, channel sets).
#pragma once

#include "platform/com/unknown.h"

struct IQMKBitset : IUnknown {
  static constexpr IID kIid = MakeGuid("{0ED42EEC-5E8E-4D50-83DA-BCD139B6BB40}");
  using Base = IUnknown;
  // 1 when the representation has our bit-set library's layout and may be read directly.
  virtual int IsNative() = 0;                                                // 3
  virtual HRESULT DestroyIfUnreferenced() = 0;                               // 4
  virtual HRESULT GetWordCount(int* out) = 0;                                // 5
  // Copies min(word count, maxWords) words and the fill word; 1 when words were left out.
  virtual int GetWords(int maxWords, void* dst, unsigned* fill) = 0;         // 6
  virtual HRESULT Clone(IQMKBitset** out) = 0;                               // 7
};
