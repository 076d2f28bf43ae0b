// IAutoQMKString and IQMKString: the string interface through which strings cross module
// boundaries. A module's string representation implements both in one vtable.
#pragma once

#include "platform/com/oleauto.h"

struct IQMKString;

struct IAutoQMKString : IUnknown {
  static constexpr IID kIid = MakeGuid("{2D3B7EC5-BF24-11CF-97E6-00C0DF492697}");
  using Base = IUnknown;
  virtual HRESULT SetFromBstr(BSTR text) = 0;                              // 3
  virtual HRESULT GetBstr(BSTR* out) = 0;                                  // 4
  virtual HRESULT IsEmpty(VARIANT_BOOL* out) = 0;                          // 5
  virtual HRESULT GetLength(int* out) = 0;                                 // 6
  virtual HRESULT IsEqual(IQMKString* other, VARIANT_BOOL* out) = 0;       // 7
  virtual HRESULT IsShared(VARIANT_BOOL* out) = 0;                         // 8
};

struct IQMKString : IAutoQMKString {
  static constexpr IID kIid = MakeGuid("{3904AA0E-3E8D-11D1-997F-00C0DF492697}");
  using Base = IAutoQMKString;
  // The representation's kind; 9 marks the shared layout of our string library.
  virtual int GetKind() = 0;                                               // 9
  virtual HRESULT CopyChars(int bufferBytes, void* dst) = 0;               // 10
  virtual HRESULT GetLengthAndCharSize(int* length, int* charSize) = 0;    // 11
  virtual HRESULT GetCapacity(int* out) = 0;                               // 12
  virtual HRESULT CreateNew(unsigned capacity, IQMKString** out) = 0;      // 13
  virtual HRESULT GetVariant(VARIANT* out) = 0;                            // 14
  virtual int Length() = 0;                                                // 15
  virtual void DeleteThis() = 0;                                           // 16
  virtual int Reserved17() = 0;                                            // 17
  virtual const OLECHAR* Chars() = 0;                                      // 18
};

// The layout kind that GetKind() answers for representations of our string library.
constexpr int kNativeStringKind = 9;
