/*
 * Checks a number field for dialogs from its text functions up to the running dialog. The first
 * tests format, scan and round numbers without a window, and the next ones hold a range validator
 * to its character filter, its bounds and its error message. The last ones create a real dialog
 * around the field and set, type and read values. Tests that read through the process-wide locale
 * run in child processes, where StartLocale must come before the dialog is made. Message boxes are
 * recorded and then compared.
 */
#include "foundation/controls/double_edit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/locale_info.h"
#include "tests/foundation/child_process.h"
#include "host/texts/host_strings.h"
#include "platform/com/codepage.h"
#include "platform/win32/locale_info.h"
#include "platform/win32/message_box.h"
#include "platform/owl/application.h"
#include "platform/owl/dialog.h"
#include "platform/win32/ui_script.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// --- number texts ---

TEST(EditNumberText, FormatsNineSignificantDigitsInGeneralNotation) {
  struct Case {
    double value;
    const char16_t* text;
  };
  // General notation turns to an exponent when the decimal exponent is below -4 or not below the
  // digit count. 123456789012 has exponent 11, not below 9, so it is written with one; 100000 has
  // exponent 5 and stays plain. Trailing zeros are dropped.
  const Case kCases[] = {
      {0.1, u"0.1"},
      {1e-7, u"1e-07"},
      {123456789012.0, u"1.23456789e+11"},
      {100000, u"100000"},
      {0, u"0"},
      {-2.5, u"-2.5"},
      {3.14159265358979, u"3.14159265"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FormatEditValue(c.value, 0).View(), c.text) << c.value;
  }
  // A precision of 0 stands for the nine digits above; another value replaces them, so 3 leaves
  // 3.14.
  EXPECT_EQ(FormatEditValue(3.14159265358979, 3).View(), u"3.14");
}

TEST(EditNumberText, ScansTheLongestNumberWithTheGivenSeparator) {
  struct Case {
    const char16_t* text;
    wchar_t point;
    double value;
    size_t length;
  };
  // The length counts from the start of the text, skipped blanks included: two blanks and the five
  // characters of -0.25 make 7. Exponents out of range are still consumed whole, and the value
  // becomes infinity or 0. A zero mantissa stays 0 whatever the exponent.
  const Case kCases[] = {
      {u"12.5", L'.', 12.5, 4},
      {u"  -0.25mV", L'.', -0.25, 7},
      {u"+.5", L'.', 0.5, 3},
      {u"7.", L'.', 7, 2},
      {u"1e5", L'.', 1e5, 3},
      {u"2E-3", L'.', 2e-3, 4},
      {u"1e", L'.', 1, 1},      // an exponent needs digits
      {u"1e+", L'.', 1, 1},
      {u"1,5", L',', 1.5, 3},
      {u"1.5", L',', 1, 1},     // only the separator our streams write
      {u"1,5", L'.', 1, 1},
      {u"1\u066B5", L'\u066B', 1.5, 3},
      {u"1e999", L'.', kInf, 5},
      {u"-1e999", L'.', -kInf, 6},
      {u"1e-999", L'.', 0, 6},
      {u"1e99999999999999999999", L'.', kInf, 22},
      {u"0.000e99999", L'.', 0, 11},
  };
  for (const Case& c : kCases) {
    const EditNumber number = ScanEditNumber(c.text, c.point);
    // The index in the table names the failing case, since a value alone would not tell similar
    // texts apart.
    EXPECT_EQ(number.value, c.value) << "case " << &c - kCases;
    EXPECT_EQ(number.length, c.length) << "case " << &c - kCases;
  }
}

// A length of 0 is what marks the absence of a number; the value 0 alone could not be told from
// the text 0. Blanks without a number after them count for nothing, and the words for infinity and
// not-a-number are refused.
TEST(EditNumberText, TextWithoutDigitsIsNoNumber) {
  for (const char16_t* text : {u"", u"-", u"+", u".", u"-.", u"e5", u"abc", u"inf", u"nan",
                               u"   "}) {
    const EditNumber number = ScanEditNumber(text, L'.');
    EXPECT_EQ(number.length, 0u);
    EXPECT_EQ(number.value, 0);
    EXPECT_FALSE(IsEditNumber(text, L'.'));
  }
}

// Stricter than the scan: the number must fill the text, and the leading blank that the scan skips
// is refused here. An overflowing number such as 1e999 still passes, so bounds have to be checked
// separately.
TEST(EditNumberText, AWholeNumberHasNothingAroundIt) {
  EXPECT_TRUE(IsEditNumber(u"100000", L'.'));
  EXPECT_TRUE(IsEditNumber(u"-1e-3", L'.'));
  EXPECT_TRUE(IsEditNumber(u"1e999", L'.'));
  EXPECT_FALSE(IsEditNumber(u"1-2", L'.'));
  EXPECT_FALSE(IsEditNumber(u"1e", L'.'));
  EXPECT_FALSE(IsEditNumber(u" 1", L'.'));
  EXPECT_FALSE(IsEditNumber(u"1 ", L'.'));
  EXPECT_FALSE(IsEditNumber(u"1,000", L'.'));
}

TEST(EditNumberText, RoundsToAboutNineSignificantDigits) {
  struct Case {
    double value;
    double rounded;
  };
  // The value is scaled by 10^(9 - e), where e is its decimal logarithm rounded to the nearest
  // whole number. For 3.14159 the logarithm is 0.497, so e is 0 and nine decimals stay; for
  // 5.55555 it is 0.745, so e is 1 and eight stay.
  const Case kCases[] = {
      {99999.99999999, 100000},
      {3.14159265358979, 3.141592654},  // leading digits below sqrt(10): one digit more
      {5.55555555555, 5.55555556},
      {-3.14159265358979, -3.141592654},
      {0, 0},
      {1e-7, 1e-7},
  };
  for (const Case& c : kCases) EXPECT_EQ(RoundEditValue(c.value, 0), c.rounded) << c.value;
  // With precision 3 the same rule keeps three decimals, 3.142, one digit more than the formatted
  // text 3.14.
  EXPECT_DOUBLE_EQ(RoundEditValue(3.14159265358979, 3), 3.142);
}

TEST(EditNumberText, RoundingKeepsValuesItCannotRound) {
  // 10^(9 - e) overflows below about 1e-299: the rounding would give NaN.
  for (double value : {1e-300, -1e-305, 4.9e-324, kInf, -kInf}) {
    EXPECT_EQ(RoundEditValue(value, 0), value);
  }
  EXPECT_TRUE(std::isnan(RoundEditValue(std::nan(""), 0)));
  const double largest = std::numeric_limits<double>::max();
  // To nine decimals the mantissa 1.79769313486 becomes 1.797693135, which is more than a double
  // can hold at this exponent. The result must still be finite, and the next line lets it differ
  // by no more than 1e-8 of the value.
  EXPECT_TRUE(std::isfinite(RoundEditValue(largest, 0)));
  EXPECT_NEAR(RoundEditValue(largest, 0) / largest, 1.0, 1e-8);
}

// --- the range validator ---

constexpr double kLargest = std::numeric_limits<double>::max();

// A text has to pass three checks: its characters, its form as one whole number, and the bounds.
// 1-2 has only admitted characters but fails as a number, while 100000.5 is a number and fails the
// upper bound.
TEST(FltRangeValidator, AcceptsOneNumberWithinTheClosedRange) {
  struct Case {
    const char16_t* text;
    bool valid;
  };
  const Case kCases[] = {
      {u"100000", true},    {u"0", true},        {u"-0", true},       {u"1e5", true},
      {u"+12.5", true},     {u".5", true},       {u"100000.5", false}, {u"-1", false},
      {u"1e999", false},    // passes the filter, reads as infinity
      {u"1,000", false},    // a thousands separator fails the filter
      {u"1 000", false},    {u" 5", false},      {u"5 ", false},      {u"abc", false},
      {u"", false},         // no number is not 0
      {u"-", false},        {u"e", false},       {u"1e", false},      {u"1-2", false},
      {u"1.5.5", false},
  };
  // The upper bound comes first here, whereas DoubleEdit and EditDialog take the minimum first.
  // Swapped arguments compile without complaint, as both are doubles.
  FltRangeValidator validator(100000, 0, L'.');
  for (const Case& c : kCases) {
    EXPECT_EQ(validator.IsValid(c.text), c.valid) << "case " << &c - kCases;
  }
  EXPECT_FALSE(validator.IsValid(nullptr));
}

// The lower bound itself is accepted when typed in the form the field shows it, 1e-07. At the
// other end 1.8e308 reads as infinity and so lies above the largest double.
TEST(FltRangeValidator, BinWidthRangeRefusesZeroAndEmptyText) {
  FltRangeValidator validator(kLargest, 1e-7, L'.');
  EXPECT_FALSE(validator.IsValid(u""));
  EXPECT_FALSE(validator.IsValid(u"0"));
  EXPECT_FALSE(validator.IsValid(u"1e-08"));
  EXPECT_TRUE(validator.IsValid(u"1e-07"));
  EXPECT_TRUE(validator.IsValid(u"1.7976931348623157e308"));
  EXPECT_FALSE(validator.IsValid(u"1.8e308"));
}

TEST(FltRangeValidator, AdmitsItsDecimalPointAndNoOther) {
  FltRangeValidator comma(10, -10, L',');
  EXPECT_TRUE(comma.IsValid(u"1,5"));
  EXPECT_FALSE(comma.IsValid(u"1.5"));
  // The filter is built from the separator given to the constructor, together with the signs, the
  // exponent letters and the digits.
  EXPECT_TRUE(comma.GetValidChars().Has(u','));
  EXPECT_FALSE(comma.GetValidChars().Has(u'.'));
  for (char16_t c : std::u16string(u"-+eE0123456789")) EXPECT_TRUE(comma.GetValidChars().Has(c));

  // A separator beyond Latin-1 admits only itself, not the character of its low byte.
  FltRangeValidator arabic(10, -10, L'\u066B');
  EXPECT_TRUE(arabic.IsValid(u"1\u066B5"));
  EXPECT_FALSE(arabic.GetValidChars().Has(u'k'));  // 0x6B
  EXPECT_FALSE(arabic.GetValidChars().Has(u'.'));
}

// A text being typed passes through states that are no number yet, such as a lone minus or 1e, and
// these must not be blocked. The bounds wait as well: 999999 is let through although it is above
// 100000.
TEST(FltRangeValidator, TypingChecksOnlyTheCharacters) {
  FltRangeValidator validator(100000, 0, L'.');
  for (const char16_t* partial : {u"", u"-", u"1e", u"1e-", u"999999", u"."}) {
    std::u16string text(partial);
    EXPECT_TRUE(validator.IsValidInput(text.data(), false)) << "case " << text.size();
  }
  std::u16string letters(u"12a");
  EXPECT_FALSE(validator.IsValidInput(letters.data(), false));
  // The validator takes no part in the transfer of dialog data and reports a size of 0.
  EXPECT_EQ(validator.Transfer(nullptr, nullptr, tdGetData), 0u);
}

// The message text comes from the host's strings, so these are registered first. The records
// outlast a test, so they are cleared on both sides of it.
class RangeMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    kymora::RegisterHostStrings();
    platform::ClearMessageBoxRecords();
  }
  void TearDown() override { platform::ClearMessageBoxRecords(); }

  static std::vector<platform::MessageBoxRecord> Boxes() { return platform::MessageBoxRecords(); }
};

// The bounds are written with six significant digits, not the nine of the field, so the largest
// double appears as 1.79769e+308.
TEST_F(RangeMessage, NamesTheBoundsInTheHostText) {
  FltRangeValidator validator(100000, 0, L'.');
  validator.ShowRangeError(nullptr);
  FltRangeValidator binWidth(kLargest, 1e-7, L'.');
  binWidth.ShowRangeError(nullptr);

  const std::vector<platform::MessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"Please enter a number from 0 to 100000.");
  EXPECT_EQ(boxes[1].text, u"Please enter a number from 1e-07 to 1.79769e+308.");
  // Without an application: no caption, task-modal over the active window (none here).
  EXPECT_EQ(boxes[0].caption, u"");
  // With no owner window to disable, the task-modal flag takes over the blocking of the thread's
  // windows.
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].type, MB_TASKMODAL | MB_ICONEXCLAMATION);
  EXPECT_EQ(boxes[0].languageId, 0);
}

// Valid shows the message itself when it refuses a text. Two of the three calls fail, by the
// filter and by the range, and the accepted one must add no box. The application object has to
// exist before the calls, as it gives the caption.
TEST_F(RangeMessage, IsWhatTheLibrarysValidationShowsCaptionedWithTheApplication) {
  TApplication application(u"Kymora");
  FltRangeValidator validator(100000, 0, L'.');
  TWindow edit(nullptr, u"edit");
  EXPECT_FALSE(validator.Valid(u"12x", &edit));     // a character the filter refuses
  EXPECT_FALSE(validator.Valid(u"200000", &edit));  // out of range
  EXPECT_TRUE(validator.Valid(u"5", &edit));
  const std::vector<platform::MessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const platform::MessageBoxRecord& box : boxes) {
    EXPECT_EQ(box.text, u"Please enter a number from 0 to 100000.");
    EXPECT_EQ(box.caption, u"Kymora");
  }
}

// --- the edit field in a dialog ---

constexpr int kEditId = 109;
constexpr int kTemplateId = 122;
// Serves as a key: the template is registered under this handle and module_ carries the same one,
// which is how the dialog finds it.
const HINSTANCE kDialogs = reinterpret_cast<HINSTANCE>(uintptr_t{0x7B000});

// A dialog template with the edit field 109 and the OK and Cancel buttons.
void RegisterEditDialog() {
  platform::DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION;
  dialog.rect = {0, 0, 200, 100};
  dialog.title = u"Settings";
  dialog.items.push_back({kEditId, u"Edit", u"", WS_TABSTOP | ES_AUTOHSCROLL, 0, {10, 10, 80, 12}});
  dialog.items.push_back({IDOK, u"Button", u"OK", WS_TABSTOP, 0, {10, 80, 50, 14}});
  dialog.items.push_back({IDCANCEL, u"Button", u"Cancel", WS_TABSTOP, 0, {70, 80, 50, 14}});
  platform::RegisterDialogTemplate(kDialogs, MAKEINTRESOURCEW(kTemplateId), 0, dialog);
}

// The dialog the field tests run in, with the field either free of a validator or limited to a
// range.
class EditDialog : public TDialog {
 public:
  // TWindow is a virtual base, so the most derived class has to initialise it here itself. The
  // field is created with new and given this dialog as its parent.
  EditDialog()
      : TWindow(nullptr, nullptr, &module_),
        TDialog(nullptr, kTemplateId, &module_),
        plain(new DoubleEdit(this, kEditId)) {}
  // With the detection settings' range instead.
  EditDialog(double min, double max)
      : TWindow(nullptr, nullptr, &module_),
        TDialog(nullptr, kTemplateId, &module_),
        plain(new DoubleEdit(this, kEditId, min, max)) {}

  DoubleEdit* plain;  // owned by the dialog

 private:
  // Static, because the base classes receive its address before the dialog's own members would be
  // constructed.
  static inline TModule module_{u"Dialogs", kDialogs, false};
};

class DoubleEditField : public ::testing::Test {
 protected:
  void SetUp() override { RegisterEditDialog(); }
  void TearDown() override { platform::ResetWindowingForTesting(); }

  // Sends one character message for each key, so the field can refuse single characters as it does
  // for a typing user. SetText replaces the whole text instead.
  static void Type(const DoubleEdit& edit, const std::u16string& keys) {
    for (char16_t key : keys) SendMessageW(edit.GetHandle(), WM_CHAR, key, 1);
  }
};

TEST_F(DoubleEditField, ShowsValuesWithNineSignificantDigits) {
  EditDialog dialog;
  ASSERT_TRUE(dialog.Create());
  ASSERT_TRUE(dialog.plain->GetHandle());
  EXPECT_EQ(dialog.plain->GetPrecision(), 0);
  // The constructor without bounds attaches no validator, so such a field takes arbitrary text.
  EXPECT_EQ(dialog.plain->GetValidator(), nullptr);
  struct Case {
    double value;
    const char16_t* text;
  };
  const Case kCases[] = {
      {0.1, u"0.1"}, {1e-7, u"1e-07"}, {123456789012.0, u"1.23456789e+11"}, {100000, u"100000"}};
  for (const Case& c : kCases) {
    dialog.plain->SetValue(c.value);
    EXPECT_EQ(dialog.plain->GetText(), c.text);
  }
  // The field holds 255 characters.
  EXPECT_EQ(dialog.plain->SendMessage(EM_GETLIMITTEXT), 255);
}

// The rest reads numbers through the locale set-up, which installs a process-wide locale:
// each runs in a child process of its own.

void StartLocale(const char* name) {
  // The order matters: the locale values must be in place before the first call of Instance, which
  // sets up the locale from them. The name has to be a known one, since the result of the lookup
  // is dereferenced.
  kymora::RegisterHostStrings();
  platform::SetLocaleValuesForTesting(*platform::FindLocaleValues(name));
  LocaleInfo::Instance();
}

// The field reads the number at the start of its text and ignores what follows, so a unit may
// stand behind it. Text without a number reads as 0 here; refusing it is left to a validator.
TEST_F(DoubleEditField, ReadsTheWholeTextRounded) {
  // A failed ASSERT_ in the braces leaves only the lambda. The child then still prints its
  // failures and exits with 1, which the parent sees.
  EXPECT_IN_CHILD_PROCESS({
    StartLocale("en-US");
    EditDialog dialog;
    ASSERT_TRUE(dialog.Create());
    struct Case {
      const char16_t* text;
      double value;
    };
    const Case kCases[] = {
        {u"99999.99999999", 100000},
        {u"3.14159265358979", 3.141592654},
        {u"0", 0},
        {u"abc", 0},
        {u"", 0},
        {u"  -2.5 ms", -2.5},
        // 40 digits: read whole, not as its first 29.
        {u"1234567890123456789012345678901234567890", 1.23456789e39},
        {u"0.00000000000000000000000000001234567891", 1.234567891e-29},
        {u"1e999", kInf},        // the value itself, not NaN
        {u"1e-310", 1e-310},     // too small to round: the value itself
    };
    for (const Case& c : kCases) {
      dialog.plain->SetText(c.text);
      // The comparison allows a few units in the last place, since the expected decimals need not
      // match the scaled and divided result bit for bit.
      EXPECT_DOUBLE_EQ(dialog.plain->GetValue(), c.value) << "case " << &c - kCases;
    }
  });
}

// The field keeps the exact value beside the text it wrote. While the text is unchanged, GetValue
// returns that value: 0.1 + 0.2 is shown as 0.3 but comes back as 0.30000000000000004.
TEST_F(DoubleEditField, GivesBackTheValueItWasGivenWhileItsTextStands) {
  EXPECT_IN_CHILD_PROCESS({
    StartLocale("en-US");
    EditDialog dialog;
    ASSERT_TRUE(dialog.Create());
    DoubleEdit& edit = *dialog.plain;
    struct Case {
      double value;
      const char16_t* text;
      double edited;  // what the same text reads as once typed in
    };
    // Nine digits cannot carry these; a dialog closed without an edit must not change them.
    const Case kCases[] = {
        {0.1 + 0.2, u"0.3", 0.3},
        {1.0 / 3.0, u"0.333333333", 0.333333333},
        {2.0 / 3.0 * 1e-5, u"6.66666667e-06", 6.66666667e-06},
        {123456789.123, u"123456789", 123456789},
    };
    for (const Case& c : kCases) {
      SCOPED_TRACE(platform::Utf16ToUtf8(c.text));
      edit.SetValue(c.value);
      EXPECT_EQ(edit.GetText(), c.text);
      // The bits are compared, because a tolerance would hide the small change this test is about.
      EXPECT_EQ(std::bit_cast<uint64_t>(edit.GetValue()), std::bit_cast<uint64_t>(c.value));
      // Typed over, even with the same characters, the text is read as typed.
      edit.SetText(u"1");
      EXPECT_EQ(edit.GetValue(), 1);
      edit.SetText(c.text);
      // What decides is whether the text equals the one written, not whether it was touched in
      // between.
      EXPECT_EQ(std::bit_cast<uint64_t>(edit.GetValue()), std::bit_cast<uint64_t>(c.value))
          << "the text stands as written again";
      // A leading zero changes the text but not the number: 00.3 is no longer the text written, so
      // it is read as 0.3 and the kept value is not used.
      edit.SetText((u"0" + std::u16string(c.text)).c_str());
      EXPECT_DOUBLE_EQ(edit.GetValue(), c.edited);
    }
    // Not a number in, not a number out.
    edit.SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(edit.GetValue()));
  });
}

// One separator from the locale serves writing, reading and the validator. With the comma in
// force, 1.25 is read up to the full stop and gives 1. Typing goes through the filter, which drops
// x and the full stop from 12,5x.e3 and leaves 12,5e3.
TEST_F(DoubleEditField, WritesAndReadsTheUsersDecimalComma) {
  EXPECT_IN_CHILD_PROCESS({
    StartLocale("de-DE");
    EditDialog dialog(0, 100000);
    ASSERT_TRUE(dialog.Create());
    DoubleEdit& edit = *dialog.plain;
    edit.SetValue(0.5);
    EXPECT_EQ(edit.GetText(), u"0,5");
    edit.SetText(u"1,25");
    EXPECT_EQ(edit.GetValue(), 1.25);
    edit.SetText(u"1.25");
    EXPECT_EQ(edit.GetValue(), 1);  // only the separator the streams write

    auto* validator = dynamic_cast<FltRangeValidator*>(edit.GetValidator());
    ASSERT_NE(validator, nullptr);
    EXPECT_EQ(validator->GetDecimalPoint(), L',');
    EXPECT_EQ(validator->GetLower(), 0);
    EXPECT_EQ(validator->GetUpper(), 100000);
    edit.SetText(u"");
    Type(edit, u"12,5x.e3");
    EXPECT_EQ(edit.GetText(), u"12,5e3");  // the letter and the full stop are refused
  });
}

// The scripted person acts while Execute runs, so the results are kept in variables outside and
// checked afterwards. OK is pressed three times: on an empty text, on a number just above the
// bound, and on the bound itself, which closes the dialog.
TEST_F(DoubleEditField, OkWithAnInvalidTextKeepsTheDialogOpen) {
  EXPECT_IN_CHILD_PROCESS({
    StartLocale("en-US");
    TApplication application(u"Kymora");
    EditDialog dialog(0, 100000);
    double read = -1;
    bool stayedOpen = false;
    platform::UiScript person;
    person.dialog = [&](const platform::DialogRequest& request) {
      HWND edit = GetDlgItem(request.dialog, kEditId);
      SetWindowTextW(edit, u"");
      SendMessageW(request.dialog, WM_COMMAND, IDOK, 0);
      // Taken right after the first OK, since the dialog is gone once the last one succeeds.
      stayedOpen = IsWindow(request.dialog) && IsWindowVisible(request.dialog);
      SetWindowTextW(edit, u"100000.5");
      SendMessageW(request.dialog, WM_COMMAND, IDOK, 0);
      SetWindowTextW(edit, u"1e5");
      // Read before the last OK, while the field still has its window and text.
      read = dialog.plain->GetValue();
      SendMessageW(request.dialog, WM_COMMAND, IDOK, 0);
    };
    platform::ScopedUiScript script(person);
    platform::ClearMessageBoxRecords();
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(read, 100000);
    const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
    ASSERT_EQ(boxes.size(), 2u) << "one message for the empty text, one for 100000.5";
    for (const platform::MessageBoxRecord& box : boxes) {
      EXPECT_EQ(box.text, u"Please enter a number from 0 to 100000.");
      EXPECT_EQ(box.caption, u"Kymora");
    }
  });
}

// With a main window the message gets an owner, the window's last active popup, and the task-modal
// flag is absent. The main window is a local destroyed before the application object, so it is
// detached at the end to leave no pointer to it.
TEST_F(DoubleEditField, RangeMessageBelongsToTheMainWindowsLastActivePopup) {
  EXPECT_IN_CHILD_PROCESS({
    StartLocale("en-US");
    TApplication application(u"Kymora");
    TWindow mainWindow(nullptr, u"Kymora");
    mainWindow.Attr.Style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    ASSERT_TRUE(mainWindow.Create());
    application.SetMainWindow(&mainWindow);
    platform::ClearMessageBoxRecords();
    FltRangeValidator validator(100000, 0);
    validator.ShowRangeError(nullptr);
    const std::vector<platform::MessageBoxRecord> boxes = platform::MessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, GetLastActivePopup(mainWindow.GetHandle()));
    EXPECT_EQ(boxes[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[0].caption, u"Kymora");
    application.SetMainWindow(nullptr);
  });
}

}  // namespace
