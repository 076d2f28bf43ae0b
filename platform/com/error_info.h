// COM's error object: the description a failing call leaves on its thread for the caller that
// asks right after the failure (the host reading why a module refused a change).
//
//   ComPtr<ICreateErrorInfo> made; CreateErrorInfo(made.Out());
//   made->SetDescription(u"Kymo data not modified.");
//   SetErrorInfo(0, made.As<IErrorInfo>().Get());          // the callee, before it fails
//   ComPtr<IErrorInfo> info; GetErrorInfo(0, info.Out());  // the caller: S_FALSE when none
#pragma once

#include "platform/com/oleauto.h"

struct IErrorInfo : IUnknown {
  static constexpr IID kIid = MakeGuid("{1CF2B120-547D-101B-8E65-08002B2BD119}");
  using Base = IUnknown;
  virtual HRESULT GetGUID(GUID* out) = 0;             // 3
  // Each text is a new BSTR for the caller to free (null when empty).
  virtual HRESULT GetSource(BSTR* out) = 0;           // 4
  virtual HRESULT GetDescription(BSTR* out) = 0;      // 5
  virtual HRESULT GetHelpFile(BSTR* out) = 0;         // 6
  virtual HRESULT GetHelpContext(DWORD* out) = 0;     // 7
};

struct ICreateErrorInfo : IUnknown {
  static constexpr IID kIid = MakeGuid("{22F03340-547D-101B-8E65-08002B2BD119}");
  using Base = IUnknown;
  virtual HRESULT SetGUID(REFGUID guid) = 0;                  // 3
  // A null text is the empty text.
  virtual HRESULT SetSource(const OLECHAR* text) = 0;         // 4
  virtual HRESULT SetDescription(const OLECHAR* text) = 0;    // 5
  virtual HRESULT SetHelpFile(const OLECHAR* text) = 0;       // 6
  virtual HRESULT SetHelpContext(DWORD context) = 0;          // 7
};

// CreateErrorInfo(): a new, empty error object (it answers both interfaces), one reference.
HRESULT CreateErrorInfo(ICreateErrorInfo** out);
// SetErrorInfo(): the thread's error object becomes info (held; null clears it). reserved 0.
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* info);
// GetErrorInfo(): hands the thread's error object over (one reference) and clears it; S_FALSE
// and null when there is none. reserved 0.
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** out);
