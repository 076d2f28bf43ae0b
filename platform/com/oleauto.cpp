/*
 * Implements BSTR allocation and the VARIANT operations, with conversions between numbers and
 * text. VariantChangeType passes through VariantChangeTypeEx to Convert, which settles empty,
 * null, error and interface targets itself and sends the rest to ToText, to TextToVariant or, by
 * way of a Number, to NumberToVariant. A conversion fills a fresh VARIANT that owns its text or
 * reference, and the target is cleared and overwritten only once that has succeeded. The count of
 * live strings is the only shared state.
 */
#include "platform/com/oleauto.h"

#include <atomic>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <system_error>

namespace {

// Raised for each block allocated and lowered for each one freed. Relaxed order is enough because
// no other data is published through it.
std::atomic<size_t> liveStrings{0};

// The allocation holds the 32-bit byte length, the units and a 0 unit; a BSTR points past
// the length.
constexpr size_t kPrefixBytes = sizeof(uint32_t);
// Keeps the whole block's size within 32 bits: 2147483643 units are 4294967286 bytes, and the
// prefix and terminator bring that to 4294967292.
constexpr UINT kMaxBstrUnits = (std::numeric_limits<uint32_t>::max() - 8) / 2;

// The text must be a non-null BSTR from SysAllocStringLen; the bytes in front of any other pointer
// are not a length.
uint32_t* PrefixOf(BSTR text) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefixBytes);
}

// ---- Value types -------------------------------------------------------------------------

bool IsKnownType(VARTYPE vt) {
  // The types whose ownership the functions below know. Others are refused with DISP_E_BADVARTYPE,
  // since it would be unclear whether the value holds something to free or to count.
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_UI4:
      return true;
    default:
      return false;
  }
}

// A number read out of a VARIANT or a text: integers stay exact, the rest is a double.
struct Number {
  // To be tested before the other fields: NumberOf leaves real at 0 for integers and integer at 0
  // for reals.
  bool isInteger;
  int64_t integer;
  double real;
};

BSTR AllocBstr(std::u16string_view text) {
  if (text.size() > kMaxBstrUnits) return nullptr;
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// ---- Number to text ----------------------------------------------------------------------

// Shortest round-trip digits; plain notation for ordinary magnitudes, else "1.5E+20" as
// automation writes exponents. precision is where the exponent form starts.
template <class Real>
BSTR FormatReal(Real value, int precision) {
  char buffer[64];
  if (!std::isfinite(value)) {
    const char* text = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    std::u16string wide(text, text + std::strlen(text));
    return AllocBstr(wide);
  }
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 std::chars_format::scientific);
  if (ec != std::errc()) return nullptr;
  const char* e = static_cast<const char*>(std::memchr(buffer, 'e', end - buffer));
  int exponent = 0;
  // Steps over the 'e' and a '+', which from_chars does not take, but leaves a '-' in place:
  // "1e+20" gives 20 and "1e-07" gives -7.
  if (e) std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  // With precision 15, 1e14 is written in full and 1e15 as "1E+15"; at the small end 0.00001 stays
  // plain and 0.000001 becomes "1E-06". These bounds also keep the plain form well within the
  // buffer.
  if (value != 0 && (exponent < -5 || exponent >= precision)) {
    for (char* p = buffer; p != end; ++p)
      if (*p == 'e') *p = 'E';
  } else {
    auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (fixed.ec != std::errc()) return nullptr;
    end = fixed.ptr;
  }
  std::u16string wide(buffer, end);
  return AllocBstr(wide);
}

BSTR FormatInteger(int64_t value) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return nullptr;
  std::u16string wide(buffer, end);
  return AllocBstr(wide);
}

// ---- Text to number ----------------------------------------------------------------------

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The text without surrounding blanks, as ASCII; false when any other character appears.
bool TrimmedAscii(BSTR text, std::string& out) {
  // The length comes from the prefix, so a zero unit inside the text is seen and refused below
  // instead of ending it. A null BSTR reads as empty text.
  std::u16string_view view(text ? text : u"", SysStringLen(text));
  while (!view.empty() && IsBlank(view.front())) view.remove_prefix(1);
  while (!view.empty() && IsBlank(view.back())) view.remove_suffix(1);
  out.clear();
  out.reserve(view.size());
  for (char16_t c : view) {
    if (c == 0 || c > 0x7F) return false;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

// The word must be given in lower case, since only the text's letters are folded.
bool EqualsIgnoringCase(const std::string& text, const char* word) {
  const size_t n = std::strlen(word);
  if (text.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// Whether a decimal text that a double cannot hold is below its range rather than above.
bool IsTinyText(const char* first, const char* last) {
  if (first != last && *first == '-') ++first;
  // Digits before the point count up and zeros right after it count down, then the written
  // exponent is added. "1e-400" gives 1 - 400 = -399, which is tiny; "0.001e-400" gives -2 - 400 =
  // -402; "1e400" gives 401, which is too large.
  int64_t magnitude = 0;  // decimal exponent of the first significant digit, roughly
  const char* p = first;
  while (p != last && *p == '0') ++p;
  const char* intStart = p;
  while (p != last && *p >= '0' && *p <= '9') ++p;
  magnitude = p - intStart;
  if (magnitude == 0 && p != last && *p == '.') {
    ++p;
    while (p != last && *p == '0') {
      ++p;
      --magnitude;
    }
  }
  while (p != last && *p != 'e' && *p != 'E') ++p;
  int64_t exponent = 0;
  if (p != last) {
    const char* e = p + 1;
    if (e != last && *e == '+') ++e;
    auto [end, ec] = std::from_chars(e, last, exponent);
    // An exponent too wide even for 64 bits is replaced by a large one of the same sign, small
    // enough that the sum below does not overflow.
    if (ec == std::errc::result_out_of_range) exponent = (*e == '-') ? INT32_MIN : INT32_MAX;
  }
  return magnitude + exponent <= 0;
}

// Reads a whole number text: an integer when it has that form, else a double.
HRESULT ParseNumber(BSTR text, Number& out) {
  std::string ascii;
  if (!TrimmedAscii(text, ascii)) return DISP_E_TYPEMISMATCH;
  const char* first = ascii.data();
  const char* last = first + ascii.size();
  // from_chars takes no '+', automation texts may carry one.
  if (first != last && *first == '+') {
    ++first;
    // Without this check "+-5" would pass as -5, because from_chars accepts a minus sign.
    if (first != last && *first == '-') return DISP_E_TYPEMISMATCH;
  }
  if (first == last) return DISP_E_TYPEMISMATCH;

  // An integer too wide for 64 bits is still a number: the double reads it, and the integer
  // types find it out of their range.
  int64_t integer = 0;
  auto asInteger = std::from_chars(first, last, integer);
  // Both tests matter: "1.5" stops at the point with no error, and "9223372036854775808" is
  // consumed whole but does not fit. Both go on to be read as a double.
  if (asInteger.ptr == last && asInteger.ec == std::errc()) {
    out = {true, integer, static_cast<double>(integer)};
    return S_OK;
  }
  double real = 0;
  auto asReal = std::from_chars(first, last, real);
  if (asReal.ptr != last) return DISP_E_TYPEMISMATCH;
  if (asReal.ec == std::errc::result_out_of_range) {
    // Too small to represent reads as zero; too large is an overflow.
    if (!IsTinyText(first, last)) return DISP_E_OVERFLOW;
    // The sign survives, so "-1e-400" reads as negative zero.
    out = {false, 0, *first == '-' ? -0.0 : 0.0};
    return S_OK;
  }
  if (asReal.ec != std::errc()) return DISP_E_TYPEMISMATCH;
  out = {false, 0, real};
  return S_OK;
}

// ---- Conversions -------------------------------------------------------------------------

// Automation rounds to the nearest integer, halves to even.
double RoundHalfEven(double x) {
  const double floor = std::floor(x);
  const double diff = x - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  // Reached when x lies exactly halfway: 2.5 gives 2 and 3.5 gives 4. Negative values follow the
  // same path, so -2.5 has floor -3, which is odd, and gives -2.
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

HRESULT ToInteger(const Number& n, int64_t low, int64_t high, int64_t& out) {
  if (n.isInteger) {
    if (n.integer < low || n.integer > high) return DISP_E_OVERFLOW;
    out = n.integer;
    return S_OK;
  }
  // NaN compares false with both limits and would slip through the range test. An infinity needs
  // no test of its own, since it stays infinite after rounding and fails that test.
  if (std::isnan(n.real)) return DISP_E_OVERFLOW;
  const double rounded = RoundHalfEven(n.real);
  // The range applies to the rounded value: for VT_I2, 32767.4 fits while 32767.5 becomes 32768
  // and overflows. The limits passed in are at most 32 bits wide and so exact as doubles; 64-bit
  // limits would not be.
  if (rounded < static_cast<double>(low) || rounded > static_cast<double>(high))
    return DISP_E_OVERFLOW;
  out = static_cast<int64_t>(rounded);
  return S_OK;
}

// The number a numeric or boolean VARIANT holds; false for other types.
bool NumberOf(const VARIANT& v, Number& out) {
  switch (v.vt) {
    case VT_EMPTY: out = {true, 0, 0}; return true;
    case VT_I2: out = {true, v.iVal, 0}; return true;
    case VT_I4: out = {true, v.lVal, 0}; return true;
    case VT_UI4: out = {true, v.ulVal, 0}; return true;
    // True counts as -1, as VARIANT_TRUE does, so converting it to VT_I4 gives -1 and not 1.
    case VT_BOOL: out = {true, v.boolVal ? -1 : 0, 0}; return true;
    case VT_R4: out = {false, 0, v.fltVal}; return true;
    case VT_R8: out = {false, 0, v.dblVal}; return true;
    default: return false;
  }
}

HRESULT NumberToVariant(const Number& n, VARTYPE type, VARIANT& out) {
  int64_t integer = 0;
  HRESULT hr = S_OK;
  switch (type) {
    case VT_I2:
      hr = ToInteger(n, std::numeric_limits<SHORT>::min(), std::numeric_limits<SHORT>::max(),
                     integer);
      if (SUCCEEDED(hr)) out.iVal = static_cast<SHORT>(integer);
      break;
    case VT_I4:
      hr = ToInteger(n, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(),
                     integer);
      if (SUCCEEDED(hr)) out.lVal = static_cast<LONG>(integer);
      break;
    case VT_UI4:
      hr = ToInteger(n, 0, std::numeric_limits<ULONG>::max(), integer);
      if (SUCCEEDED(hr)) out.ulVal = static_cast<ULONG>(integer);
      break;
    case VT_R4: {
      const double real = n.isInteger ? static_cast<double>(n.integer) : n.real;
      // Infinities and NaN pass through to the float; only a finite value outside float's range is
      // an overflow.
      if (std::isfinite(real) && std::fabs(real) > FLT_MAX) return DISP_E_OVERFLOW;
      out.fltVal = static_cast<float>(real);
      break;
    }
    case VT_R8:
      out.dblVal = n.isInteger ? static_cast<double>(n.integer) : n.real;
      break;
    case VT_BOOL:
      out.boolVal = (n.isInteger ? n.integer != 0 : n.real != 0) ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  // The type is set only on success, so after a failed range check out still has the type it came
  // with.
  if (SUCCEEDED(hr)) out.vt = type;
  return hr;
}

HRESULT TextToVariant(BSTR text, VARTYPE type, VARIANT& out) {
  // Words are tried first, and any other text must be a number: "2" gives true, "0" gives false
  // and "yes" is a type mismatch.
  if (type == VT_BOOL) {
    std::string ascii;
    if (TrimmedAscii(text, ascii)) {
      if (EqualsIgnoringCase(ascii, "true")) {
        out.vt = VT_BOOL;
        out.boolVal = VARIANT_TRUE;
        return S_OK;
      }
      if (EqualsIgnoringCase(ascii, "false")) {
        out.vt = VT_BOOL;
        out.boolVal = VARIANT_FALSE;
        return S_OK;
      }
    }
  }
  if (type == VT_R4) {
    // Read as float directly: going through double could round twice.
    std::string ascii;
    if (!TrimmedAscii(text, ascii)) return DISP_E_TYPEMISMATCH;
    Number n{};
    // Checks the form and keeps the double for the range decision below. After success the text is
    // known to be a number with at most one leading '+', so the float read only has to step over
    // that sign.
    const HRESULT hr = ParseNumber(text, n);
    if (FAILED(hr)) return hr;
    const char* first = ascii.data() + (ascii[0] == '+' ? 1 : 0);
    float real = 0;
    auto result = std::from_chars(first, ascii.data() + ascii.size(), real);
    // Fails for texts outside float's range, such as "1e39" and "1e-50". The double then makes the
    // first DISP_E_OVERFLOW and the second 0.
    if (result.ec == std::errc()) {
      out.vt = VT_R4;
      out.fltVal = real;
      return S_OK;
    }
    // Beyond float's range: the double decides between overflow and a tiny value.
    return NumberToVariant(n, VT_R4, out);
  }
  Number n{};
  const HRESULT hr = ParseNumber(text, n);
  if (FAILED(hr)) return hr;
  return NumberToVariant(n, type, out);
}

HRESULT ToText(const VARIANT& src, VARIANT& out) {
  BSTR text = nullptr;
  switch (src.vt) {
    case VT_EMPTY: text = SysAllocStringLen(u"", 0); break;
    case VT_I2: text = FormatInteger(src.iVal); break;
    case VT_I4: text = FormatInteger(src.lVal); break;
    case VT_UI4: text = FormatInteger(src.ulVal); break;
    case VT_R4: text = FormatReal(src.fltVal, 7); break;
    case VT_R8: text = FormatReal(src.dblVal, 15); break;
    case VT_BOOL: text = SysAllocString(src.boolVal ? u"True" : u"False"); break;
    case VT_BSTR:
      // A null text stays null and must return here, because a null result after the switch means
      // that an allocation failed.
      if (src.bstrVal == nullptr) {
        out.vt = VT_BSTR;
        out.bstrVal = nullptr;
        return S_OK;
      }
      text = SysAllocStringLen(src.bstrVal, SysStringLen(src.bstrVal));
      break;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  if (text == nullptr) return E_OUTOFMEMORY;
  out.vt = VT_BSTR;
  out.bstrVal = text;
  return S_OK;
}

// Makes in out a new value of the given type that owns its own resources.
HRESULT Convert(const VARIANT& src, VARTYPE type, VARIANT& out) {
  if (type == VT_EMPTY) return S_OK;  // out is already empty
  // Null converts only to null. The test for VT_EMPTY comes earlier, so a null value can still be
  // turned into an empty one.
  if (src.vt == VT_NULL || type == VT_NULL) {
    if (src.vt != VT_NULL || type != VT_NULL) return DISP_E_TYPEMISMATCH;
    out.vt = VT_NULL;
    return S_OK;
  }
  switch (type) {
    case VT_BSTR:
      return ToText(src, out);
    case VT_ERROR:
      if (src.vt != VT_ERROR) return DISP_E_TYPEMISMATCH;
      out.vt = VT_ERROR;
      out.scode = src.scode;
      return S_OK;
    case VT_UNKNOWN:
      if (src.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
      out.vt = VT_UNKNOWN;
      out.punkVal = src.punkVal;
      // The result needs its own reference, because the caller clears dst afterwards and dst may
      // be the source itself.
      if (out.punkVal) out.punkVal->AddRef();
      return S_OK;
    default:
      break;
  }
  if (src.vt == VT_BSTR) return TextToVariant(src.bstrVal, type, out);
  Number n{};
  // Error codes and interface pointers have no number form and end here as a type mismatch.
  if (!NumberOf(src, n)) return DISP_E_TYPEMISMATCH;
  return NumberToVariant(n, type, out);
}

}  // namespace

// ---- BSTR --------------------------------------------------------------------------------

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  size_t length = 0;
  while (text[length] != 0) ++length;
  // Checked before the cast below, which would cut a longer length down to 32 bits.
  if (length > kMaxBstrUnits) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxBstrUnits) return nullptr;
  const size_t bytes = size_t{length} * sizeof(OLECHAR);
  void* block = std::malloc(kPrefixBytes + bytes + sizeof(OLECHAR));
  if (block == nullptr) return nullptr;
  const uint32_t byteLength = static_cast<uint32_t>(bytes);
  std::memcpy(block, &byteLength, kPrefixBytes);
  BSTR result = reinterpret_cast<BSTR>(static_cast<char*>(block) + kPrefixBytes);
  // With a null text the units are left unset for the caller to fill; only the length and the
  // terminator are written.
  if (text != nullptr && length != 0) std::memcpy(result, text, bytes);
  result[length] = 0;
  liveStrings.fetch_add(1, std::memory_order_relaxed);
  return result;
}

void SysFreeString(BSTR text) {
  if (text == nullptr) return;
  liveStrings.fetch_sub(1, std::memory_order_relaxed);
  // The block starts at the prefix, so that address goes to free, not the BSTR itself.
  std::free(PrefixOf(text));
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t bytes = 0;
  std::memcpy(&bytes, PrefixOf(text), kPrefixBytes);
  return bytes;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

size_t SysLiveStringCount() { return liveStrings.load(std::memory_order_relaxed); }

// ---- VARIANT -----------------------------------------------------------------------------

void VariantInit(VARIANT* v) {
  if (v == nullptr) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->dblVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (v == nullptr) return E_INVALIDARG;
  // A value of unknown type is left as it is, and the caller gets the error.
  if (!IsKnownType(v->vt)) return DISP_E_BADVARTYPE;
  if (v->vt == VT_BSTR) {
    SysFreeString(v->bstrVal);
  } else if (v->vt == VT_UNKNOWN && v->punkVal != nullptr) {
    // Cleared before the release, so a re-entrant look at v sees nothing dangling.
    IUnknown* unknown = v->punkVal;
    v->punkVal = nullptr;
    v->vt = VT_EMPTY;
    unknown->Release();
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
  if (dst == nullptr || src == nullptr) return E_INVALIDARG;
  if (dst == src) return S_OK;
  if (!IsKnownType(src->vt)) return DISP_E_BADVARTYPE;
  VARIANT copy;
  VariantInit(&copy);
  // Copies the fields as they are; text and interface pointers are then given their own allocation
  // or reference. All of this happens before dst is touched, so when memory runs out dst keeps its
  // old value.
  copy = *src;
  if (src->vt == VT_BSTR && src->bstrVal != nullptr) {
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if (src->vt == VT_UNKNOWN && src->punkVal != nullptr) {
    src->punkVal->AddRef();
  }
  const HRESULT hr = VariantClear(dst);
  if (FAILED(hr)) {
    // A dst of unknown type cannot be cleared, so the finished copy is given up again to free its
    // text or reference.
    VariantClear(&copy);
    return hr;
  }
  *dst = copy;
  return S_OK;
}

// The locale and flags are ignored: numbers use '.' as the decimal point and booleans read "True"
// and "False" everywhere.
HRESULT VariantChangeTypeEx(VARIANT* dst, const VARIANT* src, LCID /*lcid*/, USHORT /*flags*/,
                            VARTYPE type) {
  if (dst == nullptr || src == nullptr) return E_INVALIDARG;
  if (!IsKnownType(src->vt) || !IsKnownType(type)) return DISP_E_BADVARTYPE;
  // Checked before converting, because the result of clearing dst at the end is not looked at.
  if (dst != src && !IsKnownType(dst->vt)) return DISP_E_BADVARTYPE;
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = S_OK;
  try {
    hr = Convert(*src, type, result);
  } catch (const std::bad_alloc&) {
    // The helpers build standard strings, which can throw; the exception becomes an error code
    // here and does not reach the caller.
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) return hr;
  // The result owns its own text and reference, so clearing dst (even when it is src) is safe.
  VariantClear(dst);
  *dst = result;
  return S_OK;
}

HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE type) {
  return VariantChangeTypeEx(dst, src, LOCALE_INVARIANT, flags, type);
}
