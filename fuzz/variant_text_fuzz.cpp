// libFuzzer target for the VARIANT conversions from text: the input is the text of a BSTR, one
// unit a byte, or UTF-16 little-endian after a byte-order mark (FF FE). It is changed to every
// number type and to a boolean: each conversion fails with a clear code and leaves the target
// alone, or gives that type; the integer types agree with one another and with the double, the
// real numbers read back exactly from the text they are written as, and no BSTR is left behind.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/com/oleauto.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

BSTR TextOf(const uint8_t* data, size_t size) {
  std::u16string text;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    for (size_t i = 2; i + 1 < size; i += 2)
      text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  } else {
    text.assign(data, data + size);
  }
  return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// The conversion of src to type: the VARIANT when it succeeds, checked for its type.
std::optional<VARIANT> Change(const VARIANT& src, VARTYPE type) {
  VARIANT result;
  VariantInit(&result);
  const HRESULT hr = VariantChangeType(&result, &src, 0, type);
  if (FAILED(hr)) {
    Check(hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == E_OUTOFMEMORY);
    Check(result.vt == VT_EMPTY);
    return std::nullopt;
  }
  Check(hr == S_OK && result.vt == type);
  return result;
}

// A number written as text reads back as the same number.
void CheckWrittenBack(const VARIANT& number) {
  const std::optional<VARIANT> text = Change(number, VT_BSTR);
  Check(text.has_value());
  VARIANT written = *text;
  const std::optional<VARIANT> again = Change(written, number.vt);
  Check(again.has_value());
  switch (number.vt) {
    case VT_I2: Check(again->iVal == number.iVal); break;
    case VT_I4: Check(again->lVal == number.lVal); break;
    case VT_UI4: Check(again->ulVal == number.ulVal); break;
    // Equal as numbers: a negative zero is written "-0", which reads as the integer 0.
    case VT_R4:
      Check(std::isnan(number.fltVal) ? std::isnan(again->fltVal) : again->fltVal == number.fltVal);
      break;
    case VT_R8:
      Check(std::isnan(number.dblVal) ? std::isnan(again->dblVal) : again->dblVal == number.dblVal);
      break;
    default: break;
  }
  VariantClear(&written);
}

// Whether the text is a whole number in digits, blanks around and a sign allowed, short enough
// for a double to hold: it must read as a double, however wide the integer types are.
bool IsDecimalInteger(BSTR text) {
  UINT first = 0, last = SysStringLen(text);
  while (first < last && (text[first] == u' ' || text[first] == u'\t')) ++first;
  while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t')) --last;
  if (first < last && (text[first] == u'+' || text[first] == u'-')) ++first;
  if (first == last || last - first > 300) return false;
  for (UINT i = first; i < last; ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t liveBefore = SysLiveStringCount();
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = TextOf(data, size);
  Check(text.bstrVal != nullptr);

  const std::optional<VARIANT> i2 = Change(text, VT_I2);
  const std::optional<VARIANT> i4 = Change(text, VT_I4);
  const std::optional<VARIANT> ui4 = Change(text, VT_UI4);
  const std::optional<VARIANT> r4 = Change(text, VT_R4);
  const std::optional<VARIANT> r8 = Change(text, VT_R8);
  const std::optional<VARIANT> boolean = Change(text, VT_BOOL);

  // A text that reads as an integer of a narrow type reads as the same integer in the wider
  // ones, and the double is that integer rounded no further than to the nearest.
  if (i2) {
    Check(i4 && i4->lVal == i2->iVal);
    if (i2->iVal >= 0) Check(ui4 && ui4->ulVal == static_cast<ULONG>(i2->iVal));
  }
  if (i4 && i4->lVal >= 0) Check(ui4 && ui4->ulVal == static_cast<ULONG>(i4->lVal));
  for (const std::optional<VARIANT>* integer : {&i4, &ui4}) {
    if (!*integer) continue;
    const double value = (*integer)->vt == VT_I4 ? static_cast<double>((*integer)->lVal)
                                                 : static_cast<double>((*integer)->ulVal);
    Check(r8 && std::fabs(r8->dblVal - value) <= 0.5);
  }
  if (i4 || ui4 || r4 || IsDecimalInteger(text.bstrVal)) Check(r8.has_value());
  if (r8) Check(boolean && (boolean->boolVal == VARIANT_FALSE) == (r8->dblVal == 0));

  for (const std::optional<VARIANT>* number : {&i2, &i4, &ui4, &r4, &r8})
    if (*number) CheckWrittenBack(**number);

  // Text to text is a copy.
  std::optional<VARIANT> copy = Change(text, VT_BSTR);
  Check(copy && SysStringLen(copy->bstrVal) == SysStringLen(text.bstrVal));
  for (UINT i = 0; i < SysStringLen(text.bstrVal); ++i)
    Check(copy->bstrVal[i] == text.bstrVal[i]);
  VariantClear(&*copy);
  VariantClear(&text);
  Check(SysLiveStringCount() == liveBefore);
  return 0;
}
