/*
 * Checks that message boxes answer at once with a button and leave a record that can be read back,
 * with nothing printed. The records are state outside the fixture, so it clears them before and
 * after each test; otherwise the size checks would count boxes from another test.
 */
#include "platform/win32/message_box.h"

#include <gtest/gtest.h>

namespace {

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ClearMessageBoxRecords(); }
  void TearDown() override { platform::ClearMessageBoxRecords(); }
};

TEST_F(MessageBoxTest, RecordsEveryBoxWithoutWritingToTheTerminal) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(MessageBoxExW(nullptr, u"Kymo failed to load /x/Zeb.dll", u"Kymo load failed", MB_OK,
                          0x0409),
            IDOK);
  // MB_ICONERROR sets an icon bit only. The button bits stay 0, which is MB_OK, so the answer is
  // IDOK.
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_ICONERROR), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

  const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Kymo failed to load /x/Zeb.dll");
  EXPECT_EQ(boxes[0].caption, u"Kymo load failed");
  EXPECT_EQ(boxes[0].type, MB_OK);
  EXPECT_EQ(boxes[0].languageId, 0x0409);
  EXPECT_EQ(boxes[0].answer, IDOK);
  // Null text and caption show as Windows shows them.
  EXPECT_EQ(boxes[1].text, u"");
  EXPECT_EQ(boxes[1].caption, u"Error");
  // MessageBoxW takes no language argument, so its record holds 0.
  EXPECT_EQ(boxes[1].languageId, 0);

  platform::ClearMessageBoxRecords();
  EXPECT_TRUE(platform::MessageBoxRecords().empty());
}

TEST_F(MessageBoxTest, AnswersTheDefaultButton) {
  struct Case {
    UINT type;
    int answer;
  };
  // The default-button flag picks by position in the set: for Yes and No, MB_DEFBUTTON2 is the
  // second, hence IDNO.
  const Case kCases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},  // no third button: the first
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
      {0xE, IDOK},  // unknown button set
  };
  for (const Case& c : kCases)
    EXPECT_EQ(MessageBoxW(nullptr, u"?", u"?", c.type), c.answer) << std::hex << c.type;
  EXPECT_EQ(platform::MessageBoxRecords().size(), std::size(kCases));
}

}  // namespace
