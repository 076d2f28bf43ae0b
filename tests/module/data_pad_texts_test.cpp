// The 80 data-pad functions' names, short names, descriptions and units against texts built
// here from their rule (each group's prefix, subject, counted items and x phrases, with the
// two texts that differ from it), and every operation refusing numbers outside 0 to 79.
#include "module/data_pad_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/data_pad_statistics.h"
#include "tests/module/data_pad_fixture.h"

namespace {

using data_pad_test::Text;
using data_pad_test::Value;

// What sets one histogram group's texts apart from another's. The position in kGroups is the group
// number that ExpectedOf computes, so the rows must keep the order of the function numbers. Rows
// with an empty x hold null pointers there, which Description takes as a request for the shared
// kOccurrence phrases.
struct Group {
  const char16_t* prefix;
  const char16_t* subject;
  const char16_t* items;
  const char16_t* x[3];  // the mean, its deviation and its standard error
};
const Group kGroups[] = {
    {u"AH: ", u"Amplitude Histogram", u"spikes",
     {u"the mean amplitude", u"the standard deviation of the amplitude",
      u"the standard error of the mean amplitude"}},
    {u"ISIH: ", u"Interspike Interval Histogram", u"spike intervals",
     {u"the mean interspike interval", u"the standard deviation of the interspike intervals",
      u"the standard error of the mean interspike interval"}},
    {u"PSTH: ", u"Peristimulus Time Histogram", u"spikes", {}},
    {u"RM: ", u"Rate Meter", u"spikes", {}},
    {u"ACH: ", u"Autocorrelation Histogram", u"spikes", {}},
    {u"CCH: ", u"Cross-correlation Histogram", u"spikes", {}},
};
// Same order as Group::x, since Description indexes either array with s - 4.
const char16_t* const kOccurrence[3] = {u"the mean spike occurrence time",
                                        u"the standard deviation of spike occurrence times",
                                        u"the standard error of the mean spike occurrence time"};
// Indexed by statistic, 0 to 12; the order has to match the cases of Description and the numbers
// tested in ExpectedOf.
const char16_t* const kSuffixes[13] = {
    u"Bin Size", u"Selection Start", u"Selection End", u"Total Counts",     u"Mean X",
    u"SD X",     u"SEM X",           u"Mean Y",        u"SD Y",             u"Maximum",
    u"Bin with Maximum",             u"Minimum",       u"Bin with Minimum"};

std::u16string Description(int g, int s) {
  const Group& group = kGroups[g];
  // Only the first phrase is tested, so a group must give all three or none.
  const char16_t* const* x = group.x[0] ? group.x : kOccurrence;
  // A string object rather than the raw pointer, because a literal and a pointer cannot be joined
  // with +.
  const std::u16string items = group.items;
  const std::u16string tail = std::u16string(u" for the ") + group.subject + u".";
  switch (s) {
    case 0: return u"Returns the bin size" + tail;
    case 1: return u"Returns the start of the current selection" + tail;
    case 2: return u"Returns the end of the current selection" + tail;
    case 3: return u"Returns the total counts (number of " + items + u")" + tail;
    case 4:
    case 5:
    // Statistics 4, 5 and 6 pick phrases 0, 1 and 2.
    case 6: return u"Returns " + std::u16string(x[s - 4]) + tail;
    case 7: return u"Returns the mean counts (number of " + items + u") per bin" + tail;
    case 8: return u"Returns the standard deviation of the number of " + items + u" per bin" + tail;
    case 9: return u"Returns the maximum number of " + items + u" in a bin" + tail;
    case 10: return u"Returns the bin with the maximum number of " + items + tail;
    case 11: return u"Returns the minimum number of " + items + u" in a bin" + tail;
    // Statistic 12, the last one.
    default: return u"Returns the bin with the minimum number of " + items + tail;
  }
}

struct Expected {
  std::u16string name, shortName, description, units;
};

// Builds the four texts for n, which must lie in 0 to 79: nothing here checks it, and other
// numbers would index outside the tables.
Expected ExpectedOf(int n, const std::u16string& amplitudeUnits) {
  if (n == 0) return {u"Channel", u"Channel", u"Returns the channel containing the current analysis.", u" "};
  if (n == 1)
    return {u"Selected Unit", u"Selected Unit",
            u"Returns the name of the currently selected unit.", u" "};
  // After the two general functions come six groups of 13, 2 + 6 * 13 = 80. For example n = 32
  // gives 30 / 13 = 2 and 30 % 13 = 4, the PSTH's "Mean X".
  const int g = (n - 2) / 13;
  const int s = (n - 2) % 13;
  Expected e;
  e.name = std::u16string(kGroups[g].prefix) + kSuffixes[s];
  // Only the two bin positions have a short name of their own; elsewhere it equals the name.
  e.shortName = s == 10   ? std::u16string(kGroups[g].prefix) + u"Maximum at"
                : s == 12 ? std::u16string(kGroups[g].prefix) + u"Minimum at"
                          : e.name;
  e.description = Description(g, s);
  // The two texts that read otherwise.
  if (n == 32) e.description = u"Returns the mean spike occurence time for the Peristimulus Time Histogram.";
  // 67 is group 5, statistic 0. The comparison is exact, so both replacements must match the
  // module's text letter by letter, spacing included.
  if (n == 67) e.description = u"Returns the bin size for the Cross-correlationHistogram.";
  // Counts carry a single space as their unit, not an empty text. The remaining statistics lie on
  // the x axis: the document's amplitude units for group 0, " s" for the others.
  const bool counts = s == 3 || s == 7 || s == 8 || s == 9 || s == 11;
  e.units = counts ? u" " : g == 0 ? amplitudeUnits : u" s";
  return e;
}

class DataPadTexts : public data_pad_test::AnalysedRecording {};

TEST_F(DataPadTexts, AllEightyFollowTheirRule) {
  // Two passes show that the amplitude units are read from the document at the call, and that an
  // empty one stays empty.
  for (const char16_t* amplitude : {u"", u"mV"}) {
    doc->amplitudeUnits = amplitude;
    for (int32_t n = 0; n < Neuvane::kDataPadFunctionCount; ++n) {
      SCOPED_TRACE("function " + std::to_string(n));
      const Expected e = ExpectedOf(n, amplitude);
      IQMKString* text = nullptr;
      ASSERT_EQ(Neuvane::DataPadName(n, &text), S_OK);
      EXPECT_EQ(Text(text), e.name);
      ASSERT_EQ(Neuvane::DataPadShortName(n, &text), S_OK);
      EXPECT_EQ(Text(text), e.shortName);
      ASSERT_EQ(Neuvane::DataPadDescription(n, &text), S_OK);
      EXPECT_EQ(Text(text), e.description);
      ASSERT_EQ(Neuvane::DataPadUnits(*doc, n, &text), S_OK);
      EXPECT_EQ(Text(text), e.units);
    }
  }
  // Spot checks of the rule itself.
  EXPECT_EQ(ExpectedOf(12, u"").shortName, u"AH: Maximum at");
  // 19 - 2 = 17 is group 1, statistic 4: an x value outside the Amplitude Histogram.
  EXPECT_EQ(ExpectedOf(19, u"").units, u" s");
}

TEST_F(DataPadTexts, RefuseNumbersOutsideTheEighty) {
  // A marker address that is only compared, never dereferenced; it shows that a refused call
  // leaves the out pointer alone.
  IQMKString* const untouched = reinterpret_cast<IQMKString*>(this);
  // Both direct neighbours of the valid range, then the extremes, where arithmetic on n before the
  // range check could overflow.
  for (int32_t n : {-1, 80, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(n);
    IQMKString* text = untouched;
    EXPECT_EQ(Neuvane::DataPadName(n, &text), E_FAIL);
    EXPECT_EQ(Neuvane::DataPadShortName(n, &text), E_FAIL);
    EXPECT_EQ(Neuvane::DataPadDescription(n, &text), E_FAIL);
    EXPECT_EQ(Neuvane::DataPadUnits(*doc, n, &text), E_FAIL);
    EXPECT_EQ(text, untouched);
    Value value;
    // A filled value shows that the refusal comes before the VARIANT is cleared or written.
    value.v.vt = VT_I4;
    value.v.lVal = 7;
    EXPECT_EQ(Pad(n, value), E_FAIL);
    EXPECT_EQ(value.v.vt, VT_I4);
    EXPECT_EQ(value.v.lVal, 7);
  }
}

}  // namespace
