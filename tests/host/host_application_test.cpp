/*
 * Exercises the host's application object, reached both through its COM class id and directly
 * through zeb::ApplicationObject(). Calls on its interfaces are checked against the zeb::
 * functions that set, read back or clear the same state: settings, the version report, the
 * language and the help requests. That state outlives a test, so the tests put back what they
 * change. The first test also revokes the class registration, after which the object itself is
 * still used by the others.
 */
#include "host/framework/host_application.h"

#include <gtest/gtest.h>

#include "host/framework/host_colours.h"

#include "foundation/qmk_string.h"
#include "platform/com/class_registry.h"

namespace {

// The value goes in as the default and is overwritten when the key is set. An unset key still
// answers S_OK, so the result code does not tell the two cases apart.
bool ReadSetting(IHostApplication* application, const char16_t* key, uint8_t defaultValue) {
  ComPtr<IApplicationSettings> settings;
  EXPECT_EQ(application->GetSettings(settings.Out()), S_OK);
  uint8_t value = defaultValue;
  EXPECT_EQ(settings->GetBoolSetting(QMK::String(key).Rep(), &value), S_OK);
  return value != 0;
}

TEST(HostApplication, IsFoundByItsClassIdAndAnswersSettings) {
  ASSERT_EQ(zeb::RegisterApplicationObject(), S_OK);
  // Registering again succeeds, and the single revoke at the end still removes the class.
  ASSERT_EQ(zeb::RegisterApplicationObject(), S_OK);
  ComPtr<IHostApplication> application;
  ASSERT_EQ(CoGetClassObject(CLSID_HostApplication, CLSCTX_INPROC_SERVER, nullptr,
                             IHostApplication::kIid, application.OutVoid()),
            S_OK);
  EXPECT_EQ(application.Get(), zeb::ApplicationObject());

  const char16_t* key = u"qmk\\application\\visible";
  EXPECT_TRUE(ReadSetting(application.Get(), key, 1));  // unset: the default stays
  // Asking with the other default shows that the answer is the caller's own value and not a fixed
  // true.
  EXPECT_FALSE(ReadSetting(application.Get(), key, 0));
  zeb::SetApplicationSetting(key, false);
  EXPECT_FALSE(ReadSetting(application.Get(), key, 1));
  zeb::ClearApplicationSettings();
  EXPECT_TRUE(ReadSetting(application.Get(), key, 1));

  ComPtr<IApplicationSettings> settings;
  ASSERT_EQ(application->GetSettings(settings.Out()), S_OK);
  uint8_t value = 1;
  EXPECT_EQ(settings->GetBoolSetting(nullptr, &value), E_POINTER);

  // The application object is the host's colour service too, over the same table.
  ComPtr<IHostColourService> colours;
  ASSERT_EQ(application->QueryInterface(IHostColourService::kIid, colours.OutVoid()), S_OK);
  COLORREF colour = 0;
  EXPECT_EQ(colours->GetColour(9, &colour), S_OK);
  EXPECT_EQ(colour, zeb::HostColourTable()[9]);
  // An index outside the table is refused.
  EXPECT_EQ(colours->GetColour(0xFFFFFFFF, &colour), E_INVALIDARG);
  colours.Reset();

  application.Reset();
  zeb::RevokeApplicationObject();
  EXPECT_NE(CoGetClassObject(CLSID_HostApplication, CLSCTX_INPROC_SERVER, nullptr,
                             IHostApplication::kIid, application.OutVoid()),
            S_OK);
}

TEST(HostApplication, KeepsTheFirstVersionReportUntilForgotten) {
  IHostApplication* application = zeb::ApplicationObject();
  zeb::ForgetModuleVersion();
  // Starting at -1 shows that the call stores the 0 that means no report yet.
  int32_t first = -1, second = -1;
  ASSERT_EQ(application->GetVersionReportState(0, &first, &second), S_OK);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(application->ReportModuleVersion(0, QMK::String(u"Neuvane 1.0 Beta").Rep()), S_OK);
  ASSERT_EQ(application->GetVersionReportState(0, &first, &second), S_OK);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(zeb::ReportedModuleVersion(), u"Neuvane 1.0 Beta");
  EXPECT_EQ(application->ReportModuleVersion(0, nullptr), E_POINTER);
  EXPECT_EQ(application->GetVersionReportState(0, nullptr, &second), E_POINTER);
  zeb::ForgetModuleVersion();
  EXPECT_FALSE(zeb::ReportedModuleVersion().has_value());

  EXPECT_EQ(zeb::UserInterfaceLanguage(), 0x0409);
  zeb::SetUserInterfaceLanguage(0x0C0A);
  EXPECT_EQ(zeb::UserInterfaceLanguage(), 0x0C0A);
  // Restores the language the test found, since it is shared by the whole process.
  zeb::SetUserInterfaceLanguage(0x0409);
}

TEST(HostApplication, RecordsTheHelpTopicsItIsAskedToShow) {
  IHostApplication* application = zeb::ApplicationObject();
  zeb::ClearHelpTopicRequests();
  EXPECT_EQ(application->ShowHelpTopic(QMK::String(u"Topic").Rep(), QMK::String(u"File").Rep()),
            S_OK);
  // The refused call must leave no trace: the list below holds one request, not two.
  EXPECT_EQ(application->ShowHelpTopic(nullptr, QMK::String(u"File").Rep()), E_POINTER);
  EXPECT_EQ(zeb::HelpTopicRequests(),
            (std::vector<zeb::HelpTopicRequest>{{u"Topic", u"File"}}));
  zeb::ClearHelpTopicRequests();
  EXPECT_TRUE(zeb::HelpTopicRequests().empty());
}

}  // namespace
