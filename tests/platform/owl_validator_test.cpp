/*
 * Checks character sets, the filter and range validators built on them, the message box that
 * reports a refused text, and the transfer of a number between text and data. Valid is IsValid
 * plus a report, and the boxes it raises are read back from MessageBoxRecords, so leftovers from
 * an earlier test must be cleared first.
 */
#include "platform/owl/validator.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/message_box.h"
#include "platform/win32/ui_script.h"
#include "tests/platform/window_test_support.h"

namespace {

using window_testing::WindowTest;

TEST(TCharSetTest, SetExpressionsTakeCharactersAndRanges) {
  struct Case {
    const char16_t* expression;
    std::u16string in;
    std::u16string out;
  };
  // Characters of in must be members, those of out must not. U+0416 has the low byte 0x16, so 0x16
  // and U+0516, which shares that byte, would slip in if only eight bits were kept.
  const Case kCases[] = {
      {u"-+eE0-9", u"-+eE0123456789", u".,aF /"},
      {u"a-c", u"abc", u"-dA"},
      {u"x-", u"x-", u"wy"},  // a '-' last stands for itself
      {u"-", u"-", u"a"},
      // Sixteen-bit members: a character beyond Latin-1 admits only itself, not the character
      // of its low byte.
      {u"\u0416,", u"\u0416,", u"\x16\u0516"},
      {u"", u"", u"a0"},
  };
  for (const Case& c : kCases) {
    const TCharSet set(c.expression);
    for (char16_t ch : c.in) EXPECT_TRUE(set.Has(ch)) << static_cast<int>(ch);
    for (char16_t ch : c.out) EXPECT_FALSE(set.Has(ch)) << static_cast<int>(ch);
  }
  TCharSet set(u"0-9");
  set += u'.';
  set -= u'5';
  EXPECT_TRUE(set.Has(u'.'));
  EXPECT_FALSE(set.Has(u'5'));
  EXPECT_TRUE(TCharSet().IsEmpty());
}

class ValidatorTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    platform::ClearUiScript();
    platform::ClearUiRecords();
  }
  void TearDown() override {
    platform::ClearUiRecords();
    WindowTest::TearDown();
  }
};

TEST_F(ValidatorTest, FilterAndRangeValidatorsCheckTheirTexts) {
  TFilterValidator filter(TCharSet(u"0-9a-f"));
  TRangeValidator range(-5, 10);
  TRangeValidator positive(0, 150);
  struct Case {
    const char16_t* text;
    bool filterValid;
    bool rangeValid;     // -5 ... 10
    bool positiveValid;  // 0 ... 150
  };
  // An empty text passes the filter, which finds no wrong character, but is no number for a range.
  // The 23-digit text must be refused as out of range and not wrap round to a small value.
  const Case kCases[] = {
      {u"7", true, true, true},
      {u"-5", false, true, false},
      {u"-6", false, false, false},
      {u"11", true, false, true},
      {u"+3", false, true, true},
      {u"", true, false, false},
      {u"1-", false, false, false},
      {u"-", false, false, false},
      {u"ff", true, false, false},
      {u"99999999999999999999999", true, false, false},
  };
  for (const Case& c : kCases) {
    std::u16string buffer = c.text;
    EXPECT_EQ(filter.IsValid(c.text), c.filterValid) << std::string(c.text, c.text + buffer.size());
    // IsValidInput takes a writable buffer, so it gets the copy and not the literal.
    EXPECT_EQ(filter.IsValidInput(buffer.data(), false), c.filterValid);
    EXPECT_EQ(range.IsValid(c.text), c.rangeValid) << std::string(c.text, c.text + buffer.size());
    EXPECT_EQ(positive.IsValid(c.text), c.positiveValid) << std::string(c.text, c.text + buffer.size());
  }
  // The sign is only a valid character where the range has negative numbers.
  std::u16string minus = u"-";
  // A lone minus is accepted as input though IsValid refuses it above, since the digits may still
  // follow.
  EXPECT_TRUE(range.IsValidInput(minus.data(), false));
  EXPECT_FALSE(positive.IsValidInput(minus.data(), false));
}

TEST_F(ValidatorTest, ErrorsAreMessageBoxesOwnedByTheEditsWindow) {
  const HWND owner = Create(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
  TWindow window(owner);
  TValidator accepting;
  TRangeValidator range(0, 150);
  EXPECT_TRUE(accepting.Valid(u"anything", &window));
  accepting.Error(&window);  // says nothing
  EXPECT_TRUE(platform::MessageBoxRecords().empty());

  EXPECT_FALSE(range.Valid(u"151", &window));
  EXPECT_FALSE(range.Valid(u"151"));  // no owner: no report
  const auto boxes = platform::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_NE(boxes[0].text.find(u"0 to 150"), std::u16string::npos);
  EXPECT_EQ(boxes[0].type, MB_ICONEXCLAMATION | MB_OK);
}

TEST_F(ValidatorTest, RangeTransferMovesTheNumberWithTheOption) {
  TRangeValidator range(-100, 100);
  // Twelve characters hold the longest int32_t text, "-2147483648", with its terminator.
  WCHAR text[12] = u"-42";
  int32_t value = 0;
  EXPECT_EQ(range.Transfer(text, &value, tdGetData), 0u);  // without voTransfer: the text
  range.SetOption(voTransfer);
  // Asking for the size touches no data, so the null pointer is allowed here.
  EXPECT_EQ(range.Transfer(text, nullptr, tdSizeData), sizeof(int32_t));
  EXPECT_EQ(range.Transfer(text, &value, tdGetData), sizeof(int32_t));
  EXPECT_EQ(value, -42);
  value = 77;
  range.Transfer(text, &value, tdSetData);
  EXPECT_EQ(std::u16string(text), u"77");
}

}  // namespace
