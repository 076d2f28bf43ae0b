#include "platform/owl_application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(OwlApplication, NameAndLanguage) {
  TApplication application(u"Kymora");
  EXPECT_EQ(std::u16string(application.GetName()), u"Kymora");
  EXPECT_EQ(application.GetCurrentLanguage(), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  application.SetCurrentLanguage(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
  EXPECT_EQ(application.GetCurrentLanguage(), MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
  EXPECT_EQ(std::u16string(TApplication().GetName()), u"");
}

TEST(OwlApplication, TheLatestLivingApplicationIsCurrent) {
  EXPECT_EQ(platform::GetApplicationObject(), nullptr);
  auto first = std::make_unique<TApplication>();
  EXPECT_EQ(platform::GetApplicationObject(), first.get());
  auto second = std::make_unique<TApplication>();
  EXPECT_EQ(platform::GetApplicationObject(), second.get());
  // Destroying one that is no longer current leaves the current one.
  first.reset();
  EXPECT_EQ(platform::GetApplicationObject(), second.get());
  second.reset();
  EXPECT_EQ(platform::GetApplicationObject(), nullptr);
}

}  // namespace
