/*
 * Exercises the BSTR functions and the VARIANT functions that initialise, clear, copy and convert.
 * Ownership is the common thread: a VARIANT owns its text or interface reference, so the fixture
 * compares the count of live strings around each test and CountingUnknown does the same for
 * references. The conversion tests run tables of cases through VariantChangeType, starting from a
 * destination with a known value, so that a failed conversion can be seen to leave it alone.
 */
#include "platform/com/oleauto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/fake_unknown.h"

namespace {

// Checks that a test frees every BSTR it makes.
class OleAutoTest : public ::testing::Test {
 protected:
  // A baseline and not zero, so strings that are alive before the test starts do not count as its
  // leaks.
  void SetUp() override { liveAtStart_ = SysLiveStringCount(); }
  void TearDown() override { EXPECT_EQ(SysLiveStringCount(), liveAtStart_) << "BSTR leaked"; }

 private:
  size_t liveAtStart_ = 0;
};

// Counts references, starting with the test's own; answers only IUnknown.
class CountingUnknown final : public test_support::FakeUnknown<IUnknown> {
 public:
  CountingUnknown() : FakeUnknown(1) {}
};

// The length comes from the prefix and not from a search for zero, so embedded zeros survive. A
// null BSTR has length 0 and gives an empty text.
std::u16string TextOf(BSTR text) { return std::u16string(text ? text : u"", SysStringLen(text)); }

// Tests rely on VariantInit leaving the payload zero: Make(VT_BSTR) serves as a null text and
// Make(VT_UNKNOWN) as a null interface.
VARIANT Make(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}
VARIANT MakeI4(LONG value) {
  VARIANT v = Make(VT_I4);
  v.lVal = value;
  return v;
}
VARIANT MakeR8(double value) {
  VARIANT v = Make(VT_R8);
  v.dblVal = value;
  return v;
}
// The result owns a new BSTR, so the caller must clear it or convert it in place to a type without
// text.
VARIANT MakeText(const char16_t* text) {
  VARIANT v = Make(VT_BSTR);
  v.bstrVal = SysAllocString(text);
  return v;
}

TEST_F(OleAutoTest, BstrHasByteLengthPrefixAndTerminator) {
  BSTR text = SysAllocString(u"abc");
  ASSERT_NE(text, nullptr);
  uint32_t prefix = 0;
  // A BSTR points at its first unit, and the length sits in the 4 bytes before it. It counts bytes
  // without the terminator: 3 units make 6.
  std::memcpy(&prefix, reinterpret_cast<const char*>(text) - 4, 4);
  EXPECT_EQ(prefix, 6u);
  EXPECT_EQ(text[3], u'\0');
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(SysStringByteLen(text), 6u);
  SysFreeString(text);
}

TEST_F(OleAutoTest, BstrKeepsEmbeddedZerosAndTerminatesUninitialisedText) {
  const char16_t units[] = {u'a', 0, u'b'};
  BSTR withZero = SysAllocStringLen(units, 3);
  EXPECT_EQ(TextOf(withZero), std::u16string(units, 3));
  EXPECT_EQ(withZero[3], 0);

  // With a null source the five units are left for the caller to fill. Only the length and the
  // terminator are set, so the test does not look at the contents.
  BSTR blank = SysAllocStringLen(nullptr, 5);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(SysStringLen(blank), 5u);
  EXPECT_EQ(blank[5], 0);

  // An empty text is an allocation of its own, unlike a null BSTR, and has to be freed.
  BSTR empty = SysAllocString(u"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(empty[0], 0);

  SysFreeString(withZero);
  SysFreeString(blank);
  SysFreeString(empty);
}

TEST_F(OleAutoTest, NullBstrIsTheEmptyText) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  // Freeing null does nothing; the fixture would notice if it changed the count.
  SysFreeString(nullptr);
}

TEST_F(OleAutoTest, LiveCountFollowsAllocationAndFree) {
  const size_t before = SysLiveStringCount();
  BSTR a = SysAllocString(u"x");
  // A length of 0 still allocates, even without a source, so this string counts as live too.
  BSTR b = SysAllocStringLen(nullptr, 0);
  EXPECT_EQ(SysLiveStringCount(), before + 2);
  SysFreeString(a);
  SysFreeString(b);
  EXPECT_EQ(SysLiveStringCount(), before);
}

TEST_F(OleAutoTest, HugeLengthFailsInsteadOfWrapping) {
  // 0x80000000 units are 2^32 bytes, which wraps to 0 in the 32-bit length prefix. A small block
  // would then pass for a huge text.
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST_F(OleAutoTest, CopyAndClearOwnTheirBstr) {
  VARIANT src = MakeText(u"hello");
  VARIANT dst = MakeI4(7);
  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  EXPECT_EQ(dst.vt, VT_BSTR);
  EXPECT_NE(dst.bstrVal, src.bstrVal) << "a copy owns a new BSTR";
  EXPECT_EQ(TextOf(dst.bstrVal), u"hello");

  // Copying over a BSTR frees the old one (the fixture sees any leak).
  VARIANT other = MakeText(u"other");
  ASSERT_EQ(VariantCopy(&dst, &other), S_OK);
  EXPECT_EQ(TextOf(dst.bstrVal), u"other");
  // Copying onto itself must not free the text before it is read.
  EXPECT_EQ(VariantCopy(&dst, &dst), S_OK);
  EXPECT_EQ(TextOf(dst.bstrVal), u"other");

  EXPECT_EQ(VariantClear(&src), S_OK);
  EXPECT_EQ(src.vt, VT_EMPTY);
  VariantClear(&dst);
  VariantClear(&other);

  // A null text stays a null text of type VT_BSTR. It becomes neither VT_EMPTY nor an allocated
  // empty string.
  VARIANT nullText = Make(VT_BSTR);
  VARIANT copy = Make(VT_EMPTY);
  ASSERT_EQ(VariantCopy(&copy, &nullText), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_EQ(copy.bstrVal, nullptr);
}

TEST_F(OleAutoTest, CopyAndClearCountInterfaceReferences) {
  CountingUnknown object;
  VARIANT src = Make(VT_UNKNOWN);
  src.punkVal = &object;
  // VariantClear will release one reference for src, so one is added for it here. With the test's
  // own and the one the copy takes, the count is 3.
  object.AddRef();  // src's reference
  VARIANT dst;
  VariantInit(&dst);
  ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
  EXPECT_EQ(dst.punkVal, &object);
  EXPECT_EQ(object.refs, 3u);
  EXPECT_EQ(VariantClear(&dst), S_OK);
  EXPECT_EQ(dst.vt, VT_EMPTY);
  EXPECT_EQ(object.refs, 2u);
  VariantClear(&src);
  EXPECT_EQ(object.refs, 1u);

  VARIANT nullUnknown = Make(VT_UNKNOWN);
  EXPECT_EQ(VariantClear(&nullUnknown), S_OK);
}

TEST_F(OleAutoTest, BadTypesAreRefusedAndLeftAlone) {
  VARIANT bad = Make(0x4003);  // by-reference long: not a type we hold
  bad.lVal = 9;
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(bad.vt, 0x4003);
  VARIANT dst = MakeText(u"kept");
  // The source type is checked before the destination is cleared, so the old text is still there.
  EXPECT_EQ(VariantCopy(&dst, &bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(TextOf(dst.bstrVal), u"kept");
  EXPECT_EQ(VariantChangeType(&dst, &bad, 0, VT_I4), DISP_E_BADVARTYPE);
  VARIANT i4 = MakeI4(1);
  // An unsupported target type is refused as well, although the source itself is fine.
  EXPECT_EQ(VariantChangeType(&dst, &i4, 0, 0x4003), DISP_E_BADVARTYPE);
  EXPECT_EQ(TextOf(dst.bstrVal), u"kept");
  VariantClear(&dst);
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
  EXPECT_EQ(VariantCopy(nullptr, &i4), E_INVALIDARG);
}

// ---- VariantChangeType -------------------------------------------------------------------

struct ToTextCase {
  const char* name;
  VARIANT value;
  const char16_t* text;
};

VARIANT MakeI2(SHORT v) { VARIANT r = Make(VT_I2); r.iVal = v; return r; }
VARIANT MakeUi4(ULONG v) { VARIANT r = Make(VT_UI4); r.ulVal = v; return r; }
VARIANT MakeR4(float v) { VARIANT r = Make(VT_R4); r.fltVal = v; return r; }
VARIANT MakeBool(VARIANT_BOOL v) { VARIANT r = Make(VT_BOOL); r.boolVal = v; return r; }

TEST_F(OleAutoTest, NumbersAndBooleansBecomeClassicText) {
  // Doubles use the fewest digits that read back as the same value, and very large or small ones
  // an exponent of at least two digits. Floats are judged at their own precision: 0.2f widened to
  // double would print as 0.20000000298023224. No row owns memory, so none needs clearing.
  const ToTextCase kCases[] = {
      {"empty", Make(VT_EMPTY), u""},
      {"short", MakeI2(-32768), u"-32768"},
      {"long", MakeI4(-3), u"-3"},
      {"unsigned", MakeUi4(4294967295u), u"4294967295"},
      {"shortest double", MakeR8(0.2), u"0.2"},
      {"half", MakeR8(1.5), u"1.5"},
      {"sum that is not 0.3", MakeR8(0.1 + 0.2), u"0.30000000000000004"},
      {"whole double", MakeR8(1e6), u"1000000"},
      {"large double", MakeR8(1e20), u"1E+20"},
      {"small double", MakeR8(1.5e-7), u"1.5E-07"},
      {"negative", MakeR8(-2.25), u"-2.25"},
      {"float shortest", MakeR4(0.2f), u"0.2"},
      {"float large", MakeR4(3e10f), u"3E+10"},
      {"true", MakeBool(VARIANT_TRUE), u"True"},
      {"false", MakeBool(VARIANT_FALSE), u"False"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    VARIANT out;
    VariantInit(&out);
    // German writes 0.2 with a comma, so the expected texts show that the language does not affect
    // the result.
    ASSERT_EQ(VariantChangeTypeEx(&out, &c.value, 0x0407 /* German */, 0, VT_BSTR), S_OK);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(TextOf(out.bstrVal), c.text);
    VariantClear(&out);
  }
}

TEST_F(OleAutoTest, DoubleTextRoundTrips) {
  // The comparison below is exact, with no tolerance. The values include -4.9e-324, the smallest
  // double in magnitude, where losing a digit could turn it into 0.
  for (double value : {0.1, 1.0 / 3.0, 123456789.125, 1e300, -4.9e-324, 2.5e-5, 1e15, 1e14}) {
    VARIANT v = MakeR8(value);
    // Source and destination are the same, so the second conversion has to free the text the first
    // one made.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);
    EXPECT_EQ(v.dblVal, value);
  }
}

struct FromTextCase {
  const char16_t* text;
  VARTYPE type;
  HRESULT hr;
  double value;  // compared after reading the result as a double
};

// True reads as -1, matching VARIANT_TRUE. No case expects -999, so a result of an unlisted type
// fails its comparison.
double AsDouble(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_UI4: return v.ulVal;
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    case VT_BOOL: return v.boolVal;
    default: return -999;
  }
}

TEST_F(OleAutoTest, TextBecomesNumbersAndBooleans) {
  // Text that is no number gives DISP_E_TYPEMISMATCH, and a number the type can't hold gives
  // DISP_E_OVERFLOW. That is why 99999999999999999999 overflows a long but converts to a double.
  // Too small is not an error: 1e-400 becomes 0, while 1e400 overflows.
  const FromTextCase kCases[] = {
      {u"42", VT_I4, S_OK, 42},
      {u"  -7\t", VT_I4, S_OK, -7},
      {u"+12", VT_I2, S_OK, 12},
      {u"1.5", VT_R8, S_OK, 1.5},
      {u"1e3", VT_I4, S_OK, 1000},
      {u"2.5", VT_I4, S_OK, 2},  // halves round to even
      {u"3.5", VT_I4, S_OK, 4},
      {u"-2.5", VT_I2, S_OK, -2},
      {u"0.2", VT_R4, S_OK, 0.2f},
      {u"4294967295", VT_UI4, S_OK, 4294967295.0},
      {u"1e-400", VT_R8, S_OK, 0},
      // Integers wider than 64 bits are numbers still.
      {u"99999999999999999999", VT_R8, S_OK, 1e20},
      {u"-99999999999999999999", VT_R4, S_OK, -1e20f},
      {u"+18446744073709551616", VT_BOOL, S_OK, VARIANT_TRUE},
      {u"True", VT_BOOL, S_OK, VARIANT_TRUE},
      {u"fALSE", VT_BOOL, S_OK, VARIANT_FALSE},
      {u" 0 ", VT_BOOL, S_OK, VARIANT_FALSE},
      {u"-3", VT_BOOL, S_OK, VARIANT_TRUE},
      // The whole text must be a number.
      {u"1,5", VT_R8, DISP_E_TYPEMISMATCH, 0},
      {u"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"1 2", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"   ", VT_R8, DISP_E_TYPEMISMATCH, 0},
      {u"+-1", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"0x10", VT_I4, DISP_E_TYPEMISMATCH, 0},
      {u"\u0661", VT_I4, DISP_E_TYPEMISMATCH, 0},  // Arabic-Indic one
      {u"yes", VT_BOOL, DISP_E_TYPEMISMATCH, 0},
      // Out of range.
      {u"32768", VT_I2, DISP_E_OVERFLOW, 0},
      {u"-1", VT_UI4, DISP_E_OVERFLOW, 0},
      {u"2147483648", VT_I4, DISP_E_OVERFLOW, 0},
      {u"99999999999999999999", VT_I4, DISP_E_OVERFLOW, 0},
      {u"18446744073709551616", VT_UI4, DISP_E_OVERFLOW, 0},
      {u"1e400", VT_R8, DISP_E_OVERFLOW, 0},
      {u"1e39", VT_R4, DISP_E_OVERFLOW, 0},
  };
  for (const auto& c : kCases) {
    // Narrows each unit to a char, which is enough for a label shown when a case fails.
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    VARIANT src = MakeText(c.text);
    // A value no case expects, so a destination that was not written, or was written by mistake,
    // stands out.
    VARIANT dst = MakeI4(12345);
    ASSERT_EQ(VariantChangeType(&dst, &src, 0, c.type), c.hr);
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(dst.vt, c.type);
      EXPECT_EQ(AsDouble(dst), c.value);
    } else {
      EXPECT_EQ(dst.vt, VT_I4) << "a failed conversion leaves dst alone";
      EXPECT_EQ(dst.lVal, 12345);
    }
    VariantClear(&src);
  }
}

// A conversion that stopped at the zero would read this as 1, so the whole prefixed length has to
// be examined.
TEST_F(OleAutoTest, EmbeddedZeroInTextIsNotANumber) {
  const char16_t units[] = {u'1', 0, u'2'};
  VARIANT src = Make(VT_BSTR);
  src.bstrVal = SysAllocStringLen(units, 3);
  VARIANT dst;
  VariantInit(&dst);
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&src);
}

struct NumberCase {
  const char* name;
  VARIANT value;
  VARTYPE type;
  HRESULT hr;
  // Compared only when hr is a success; rows that fail hold 0 as a filler.
  double result;
};

TEST_F(OleAutoTest, NumbersConvertWithRangeChecks) {
  // Rounding comes before the range check, and halves go to the even neighbour, so 0.5 gives 0 and
  // -1.6 gives -2. A boolean is decided on the unrounded value, so 0.25 is true although it would
  // round to 0. True becomes -1 as a long. VT_EMPTY counts as zero, but VT_NULL has no number.
  const NumberCase kCases[] = {
      {"long to short", MakeI4(-32768), VT_I2, S_OK, -32768},
      {"long to short overflow", MakeI4(40000), VT_I2, DISP_E_OVERFLOW, 0},
      {"negative to unsigned", MakeI4(-1), VT_UI4, DISP_E_OVERFLOW, 0},
      {"unsigned to long overflow", MakeUi4(0x80000000u), VT_I4, DISP_E_OVERFLOW, 0},
      {"double rounds half to even", MakeR8(0.5), VT_I4, S_OK, 0},
      {"double rounds", MakeR8(-1.6), VT_I4, S_OK, -2},
      {"huge double to long", MakeR8(3e9), VT_I4, DISP_E_OVERFLOW, 0},
      {"nan to long", MakeR8(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
      {"double to float overflow", MakeR8(1e300), VT_R4, DISP_E_OVERFLOW, 0},
      {"float to double", MakeR4(0.5f), VT_R8, S_OK, 0.5},
      {"bool to long", MakeBool(VARIANT_TRUE), VT_I4, S_OK, -1},
      {"number to bool", MakeR8(0.25), VT_BOOL, S_OK, VARIANT_TRUE},
      {"zero to bool", MakeI2(0), VT_BOOL, S_OK, VARIANT_FALSE},
      {"empty to double", Make(VT_EMPTY), VT_R8, S_OK, 0},
      {"null to long", Make(VT_NULL), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"long to error", MakeI4(5), VT_ERROR, DISP_E_TYPEMISMATCH, 0},
      {"error to long", Make(VT_ERROR), VT_I4, DISP_E_TYPEMISMATCH, 0},
      {"long to unknown", MakeI4(5), VT_UNKNOWN, DISP_E_TYPEMISMATCH, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starting from a text checks both outcomes: a success must free it and a failure must keep
    // it.
    VARIANT dst = MakeText(u"before");
    ASSERT_EQ(VariantChangeType(&dst, &c.value, 0, c.type), c.hr);
    if (SUCCEEDED(c.hr)) {
      EXPECT_EQ(dst.vt, c.type);
      EXPECT_EQ(AsDouble(dst), c.result);
    } else {
      EXPECT_EQ(TextOf(dst.bstrVal), u"before");
    }
    VariantClear(&dst);
  }
}

TEST_F(OleAutoTest, ChangeTypeInPlace) {
  VARIANT v = MakeText(u" 2.5 ");
  // The number has to be read out of the text before the text is freed, since both belong to v.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_R8), S_OK);
  EXPECT_EQ(v.dblVal, 2.5);  // the text is freed: the fixture checks

  // v holds a double by now, so overwriting it loses no string.
  v = MakeText(u"text");
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(TextOf(v.bstrVal), u"text");
  EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(TextOf(v.bstrVal), u"text");
  // Converting to VT_EMPTY frees the text, so no VariantClear follows.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_EMPTY), S_OK);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST_F(OleAutoTest, ChangeTypeKeepsInterfaceReferencesBalanced) {
  CountingUnknown object;
  VARIANT src = Make(VT_UNKNOWN);
  src.punkVal = &object;
  object.AddRef();
  VARIANT dst;
  VariantInit(&dst);
  // dst takes a reference of its own, which makes three with the test's and src's.
  ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(object.refs, 3u);
  // The failure must neither release the object dst already holds nor add a reference.
  EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(object.refs, 3u);
  // Converting in place to the same type leaves the count unchanged; releasing without taking a
  // new reference would show as 2.
  ASSERT_EQ(VariantChangeType(&src, &src, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(object.refs, 3u);
  VariantClear(&dst);
  VariantClear(&src);
  EXPECT_EQ(object.refs, 1u);

  VARIANT error = Make(VT_ERROR);
  error.scode = DISP_E_PARAMNOTFOUND;
  // An error code converts only to its own type here, and is copied unchanged. The table above
  // shows longs and errors refusing to turn into each other.
  ASSERT_EQ(VariantChangeType(&dst, &error, 0, VT_ERROR), S_OK);
  EXPECT_EQ(dst.scode, DISP_E_PARAMNOTFOUND);
}

}  // namespace
