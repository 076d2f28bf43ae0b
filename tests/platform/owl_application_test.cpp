/*
 * Checks how an application object keeps its name, language and module handle, how it becomes the
 * program's current application, and how it tracks its main window. The current application and
 * the message queue outlive a single object, so each test lets its applications go before it ends,
 * and the main window test also resets windowing before and after its work.
 */
#include "platform/owl/application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/win32/window.h"

namespace {

TEST(OwlApplication, NameAndLanguage) {
  TApplication application(u"Kymora");
  EXPECT_EQ(std::u16string(application.GetName()), u"Kymora");
  EXPECT_EQ(application.GetCurrentLanguage(), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  application.SetCurrentLanguage(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
  EXPECT_EQ(application.GetCurrentLanguage(), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
  EXPECT_EQ(std::u16string(TApplication().GetName()), u"");
}

// The opening null check holds only if the tests run earlier in this process have destroyed their
// applications.
TEST(OwlApplication, TheLatestLivingApplicationIsCurrent) {
  EXPECT_EQ(platform::GetApplicationObject(), nullptr);
  auto first = std::make_unique<TApplication>();
  EXPECT_EQ(platform::GetApplicationObject(), first.get());
  auto second = std::make_unique<TApplication>();
  EXPECT_EQ(platform::GetApplicationObject(), second.get());
  // Destroying one that is no longer current leaves the current one.
  first.reset();
  EXPECT_EQ(platform::GetApplicationObject(), second.get());
  // The first application is already gone, so the current pointer must fall to null and not back
  // to it.
  second.reset();
  EXPECT_EQ(platform::GetApplicationObject(), nullptr);
}

TEST(OwlApplication, IsAModuleOfTheProgram) {
  TApplication application(u"Kymora");
  EXPECT_EQ(application.GetHandle(), GetModuleHandleW(nullptr));
  EXPECT_EQ(platform::GetModuleForInstance(GetModuleHandleW(nullptr)), &application);
}

class ClosableWindow : public TWindow {
 public:
  // WS_POPUP lets the window be created without a parent, as a child window could not be.
  ClosableWindow() : TWindow(nullptr) { Attr.Style = WS_POPUP; }
  bool canClose = true;
  bool CanClose() override { return canClose; }
};

TEST(OwlApplication, TheMainWindowIsMarkedAndLeavesWhenDeleted) {
  platform::ResetWindowingForTesting();
  TApplication application;
  auto first = std::make_unique<ClosableWindow>();
  auto second = std::make_unique<ClosableWindow>();
  EXPECT_EQ(application.SetMainWindow(first.get()), nullptr);
  EXPECT_TRUE(first->IsFlagSet(wfMainWindow));
  EXPECT_EQ(application.SetMainWindow(second.get()), first.get());
  EXPECT_FALSE(first->IsFlagSet(wfMainWindow));
  EXPECT_EQ(application.GetMainWindow(), second.get());
  EXPECT_EQ(second->GetApplication(), &application);

  // The application passes the question to its main window, so this one flag decides both answers.
  // Without a main window the answer is yes, as the last check shows.
  second->canClose = false;
  EXPECT_FALSE(application.CanClose());
  second->canClose = true;
  EXPECT_TRUE(application.CanClose());

  // Destroying the main window ends the message loop.
  ASSERT_TRUE(second->Create());
  second->Destroy();
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);

  // Deleting the object must clear the application's pointer too, or GetMainWindow would return a
  // dangling one.
  second.reset();
  EXPECT_EQ(application.GetMainWindow(), nullptr);
  EXPECT_TRUE(application.CanClose());
  platform::ResetWindowingForTesting();
}

}  // namespace
