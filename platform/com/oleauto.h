// OLE automation values: BSTR (length-prefixed UTF-16), VARIANT and DISPPARAMS, with the
// conversions the module and the host exchange values through.
#pragma once

#include "platform/com/unknown.h"

// A BSTR points at its first character; the 32-bit byte length lies in front of it and a
// 0 unit behind the last character. A null BSTR is the empty text.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);  // null text: uninitialised units
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
// Live BSTRs of the process, so that tests can see nothing leaks.
size_t SysLiveStringCount();

using VARTYPE = uint16_t;
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_UI4 = 19;

// VariantChangeType flags; accepted, since texts are always "True"/"False" and there are no
// value properties to follow.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;

using SCODE = int32_t;
using LCID = DWORD;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    SHORT iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    ULONG ulVal;
    BSTR bstrVal;
    IUnknown* punkVal;
  };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT* v);
// Frees what the VARIANT owns (its BSTR, its interface reference) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* v);
// Clears dst, then copies src into it (a new BSTR, a new interface reference).
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);
// Converts between the types above; texts are read and written in the classic locale
// ("1.5", "-3", "True"/"False" or numbers for booleans), whatever lcid says.
HRESULT VariantChangeTypeEx(VARIANT* dst, const VARIANT* src, LCID lcid, USHORT flags,
                            VARTYPE type);
HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE type);

using DISPID = LONG;
struct DISPPARAMS {
  VARIANTARG* rgvarg;           // arguments in reverse order, as automation passes them
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};
