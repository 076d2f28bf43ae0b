#include "foundation/controls/dialog_base.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/controls/host_ui.h"
#include "platform/owl/application.h"

namespace {

using QMK::DialogBase;

constexpr int kTemplateId = 122;
constexpr LANGID kGerman = MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN);
constexpr LANGID kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

// What the host answers, and how often it was asked.
LANGID hostLanguage = 0;
int hostAsked = 0;
bool AnswerHostLanguage(LANGID* language) {
  ++hostAsked;
  *language = hostLanguage;
  return true;
}

// The module's templates: the same dialog in German and in Japanese, nothing neutral or
// English, so the system's own choice is the lowest language (German).
class DialogTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    hostAsked = 0;
    Register(kGerman, u"Einstellungen");
    Register(kJapanese, u"\u8A2D\u5B9A");
  }
  void TearDown() override {
    SetHostUiQueries({});
    platform::UnregisterModuleResources(module_.GetHandle());
    platform::ResetWindowingForTesting();
  }

  void Register(LANGID language, const char16_t* title) {
    platform::DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_CAPTION;
    dialog.rect = {0, 0, 200, 100};
    dialog.title = title;
    dialog.items.push_back({IDOK, u"Button", u"OK", WS_TABSTOP, 0, {10, 80, 50, 14}});
    platform::RegisterDialogTemplate(module_.GetHandle(), MAKEINTRESOURCEW(kTemplateId), language,
                                     dialog);
  }

  // The title of the template the dialog was made from.
  static std::u16string TitleOf(DialogBase& dialog) {
    EXPECT_TRUE(dialog.Create());
    std::u16string title = dialog.GetWindowText();
    dialog.Destroy();
    return title;
  }

  TModule module_{u"Neuvane", reinterpret_cast<HINSTANCE>(uintptr_t{0x7A000}), false};
};

TEST_F(DialogTemplates, WithoutParentOrHostTheLanguageIsNeutral) {
  EXPECT_EQ(QMK::DialogLanguage(nullptr), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  DialogBase dialog(nullptr, kTemplateId, &module_);
  EXPECT_EQ(TitleOf(dialog), u"Einstellungen");

  // A host without an application object leaves it neutral too.
  SetHostUiQueries({[](LANGID*) { return false; }, nullptr});
  EXPECT_EQ(QMK::DialogLanguage(nullptr), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
}

TEST_F(DialogTemplates, WithoutParentTheHostsLanguageCounts) {
  SetHostUiQueries({AnswerHostLanguage, nullptr});
  hostLanguage = kJapanese;
  DialogBase dialog(nullptr, kTemplateId, &module_);
  EXPECT_EQ(hostAsked, 1);
  EXPECT_EQ(TitleOf(dialog), u"\u8A2D\u5B9A");
}

TEST_F(DialogTemplates, AParentsApplicationLanguageWinsAndTheHostIsNotAsked) {
  SetHostUiQueries({AnswerHostLanguage, nullptr});
  hostLanguage = kGerman;
  TApplication application(u"Kymora");
  application.SetCurrentLanguage(kJapanese);
  TWindow parent(nullptr, u"Main");
  ASSERT_TRUE(parent.Create());
  auto* dialog = new DialogBase(&parent, kTemplateId, &module_);
  EXPECT_EQ(hostAsked, 0);
  EXPECT_EQ(TitleOf(*dialog), u"\u8A2D\u5B9A");
  delete dialog;
}

TEST_F(DialogTemplates, WithoutAModuleTheTemplatesAreThisLibrarys) {
  // This library is linked into the test program: its templates are the program's.
  HMODULE own =
      platform::ModuleHandleFromAddress(reinterpret_cast<const void*>(&AnswerHostLanguage));
  platform::DialogTemplate dialog;
  dialog.style = WS_POPUP | WS_CAPTION;
  dialog.rect = {0, 0, 100, 50};
  dialog.title = u"Own";
  platform::RegisterDialogTemplate(own, MAKEINTRESOURCEW(kTemplateId + 1), 0, dialog);
  DialogBase base(nullptr, kTemplateId + 1, nullptr);
  EXPECT_EQ(TitleOf(base), u"Own");
}

TEST_F(DialogTemplates, RunsModallyFromTheTemplate) {
  DialogBase dialog(nullptr, kTemplateId, &module_);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);  // no script: cancelled
}

}  // namespace
