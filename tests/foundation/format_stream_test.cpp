/*
 * Fills numbered placeholders in UTF-16 format strings and compares the finished text. Table cases
 * go through one helper that hands over the arguments in list order and then reads the result. The
 * remaining tests drive the stream directly: text that is ready at construction, number formatting
 * that lasts from one argument to the next, the limit on recorded placeholders, and the one-call
 * form.
 */
#include "foundation/format_stream.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <string>
#include <variant>
#include <vector>

namespace {

using QMK::OFormatStringStream;
using QMK::String;

using Argument = std::variant<int, double, const char16_t*>;

// The visit passes each argument with its held type, so 12 arrives as an int and is formatted by
// the stream. List position decides the number: the first argument fills %1, the second %2.
String Format(const char16_t* format, const std::vector<Argument>& arguments) {
  OFormatStringStream stream{String(format)};
  for (const Argument& argument : arguments) {
    std::visit([&stream](const auto& value) { stream.Arg(value); }, argument);
  }
  return stream.str();
}

struct Case {
  const char* name;
  const char16_t* format;
  std::vector<Argument> arguments;
  const char16_t* expected;
};

// Arguments are used up by number, whether or not the number has a place: in "%1 and %3" the B is
// taken for the absent %2 and dropped, so C lands at %3. In "%20%1" the twentieth argument is
// written before the first, giving "20" and then "1".
const Case kCases[] = {
    {"the module's own", u"Height = %1 %2%3 Width = %4 %5", {12, u"mV", u"", 0.5, u"ms"},
     u"Height = 12 mV Width = 0.5 ms"},
    {"any order", u"%2 before %1", {u"A", u"B"}, u"B before A"},
    {"escaped percent", u"100%% of %1", {u"X"}, u"100% of X"},
    {"no placeholder", u"100%%", {}, u"100%"},
    {"repeated number: the last occurrence", u"%1%1", {u"A"}, u"A"},
    {"a number without placeholder is awaited", u"%1 and %3", {u"A", u"B", u"C"}, u"A and C"},
    {"backslash ends the number", u"%1\\2", {5}, u"52"},
    {"zero and blank are text", u"%0 and % x", {}, u"%0 and % x"},
    // What the formatter refuses to take for a placeholder stays text and is not awaited.
    {"above 20 is text", u"%1 %21 %99999999999", {u"A"}, u"A %21 %99999999999"},
    {"signs and blanks are text", u"%-1 %+1 % 1 %1", {u"A"}, u"%-1 %+1 % 1 A"},
    {"a lone percent stays in an escaped run", u"5%% % %1 %", {u"A"}, u"5% % A %"},
    {"trailing escape", u"%1 %%", {u"A"}, u"A %"},
    {"escape right before a placeholder", u"%%%1", {u"A"}, u"%A"},
    {"twenty", u"%20%1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
     u"201"},
    {"surplus arguments are ignored", u"[%1]", {u"A", u"B"}, u"[A]"},
    {"missing argument leaves the result empty", u"%1 %2", {u"A"}, u""},
    // Arguments are copied, never scanned.
    {"argument text is not a format", u"%1", {u"%2 %% %1"}, u"%2 %% %1"},
    {"surrogate pairs pass whole", u"\U0001F600%1\U0001F601", {u"\U0001F602"},
     u"\U0001F600\U0001F602\U0001F601"},
};

TEST(OFormatStringStream, FillsFormats) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Format(c.format, c.arguments).View(), std::u16string_view(c.expected));
  }
}

TEST(OFormatStringStream, FormatWithoutPlaceholdersIsWrittenAtConstruction) {
  OFormatStringStream stream{String(u"100%%")};
  EXPECT_EQ(stream.ExpectedArgs(), 0);
  EXPECT_EQ(stream.str().View(), u"100%");
}

TEST(OFormatStringStream, FormattingStateCarriesOverBetweenArguments) {
  OFormatStringStream stream{String(u"%1 %2 %3")};
  // Fixed notation and two decimals are set for %1 only, yet 2.5 comes out as "2.50" because the
  // same stream state serves the next argument. NextArg ends each argument before the following
  // one is written.
  stream.ArgStream() << std::fixed << std::setprecision(2) << 1.0;
  stream.NextArg();
  stream.ArgStream() << 2.5;
  stream.NextArg();
  stream.ArgStream() << std::hex << 255;
  stream.NextArg();
  EXPECT_EQ(stream.str().View(), u"1.00 2.50 ff");
}

TEST(OFormatStringStream, MoreThanTwentyPlaceholdersLeaveTheRestAsText) {
  std::u16string format;
  for (int i = 0; i < 25; ++i) format += u"%1";
  OFormatStringStream stream{String(format.c_str())};
  // One argument completes the format, since the recorded placeholders all carry number 1. The
  // first nineteen produce no text.
  stream.Arg(u"x");
  // The map points at the last recorded (20th) occurrence; the five beyond stay text.
  EXPECT_EQ(stream.str().View(), u"x%1%1%1%1%1");
}

TEST(OFormatStringStream, TakesQmkStringsAndSingleUnits) {
  // The single unit is written as the character b, not as its numeric code.
  EXPECT_EQ(QMK::FormatText(String(u"%1-%2-%3"), String(u"a"), u'b', 3).View(), u"a-b-3");
}

}  // namespace
