// The module's channel-calculation class objects as the host meets them once libneuvane.so is
// loaded: registered right before the calculated event channels' (from the head: settings,
// calculation, "Unit Selector", "SpikeDet"), under the type ids of their family, in their
// categories, and the settings class's name directly after the module's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "sdk/calc_enum_class.h"
#include "sdk/channel_calculation.h"

namespace {

inline constexpr GUID kChannelCalcFamily = MakeGuid("{B83AA034-D986-41CD-BD18-E49E47D8D2E4}");

TEST(ChannelCalcClasses, TheModuleRegistersThemBeforeItsCalculatedChannels) {
  const std::optional<std::string> path = kymora::FindModule("libneuvane.so");
  ASSERT_TRUE(path);
  kymora::ModuleLoader loader;
  std::string error;
  ASSERT_TRUE(loader.Load(*path, error)) << error;
  const std::vector<zeb::ClassObjectInfo> classes = zeb::RegisteredClassObjects();
  const auto settings = std::find_if(classes.begin(), classes.end(), [](const auto& c) {
    return c.name == u"NeuvaneSettings";
  });
  ASSERT_NE(settings, classes.end());
  ASSERT_GE(classes.end() - settings, 4);
  const std::vector<std::u16string> names{settings[0].name, settings[1].name, settings[2].name,
                                          settings[3].name};
  EXPECT_EQ(names, (std::vector<std::u16string>{u"NeuvaneSettings", u"Neuvane", u"Unit Selector",
                                                u"SpikeDet"}));
  const uint32_t family = uint32_t{zeb::ClassNumberOf(kChannelCalcFamily)} << 16;
  ASSERT_NE(family, 0u);
  EXPECT_EQ(settings[0].typeId, family | 1);
  EXPECT_EQ(settings[0].category, kCalculationSettingsCategory);
  EXPECT_EQ(settings[1].typeId, family);
  EXPECT_EQ(settings[1].category, kCalculationClassCategory);
  EXPECT_EQ(settings[2].category, kCalcEnumCategory);

  // The host finds both by their type ids, as it does to rebuild saved settings.
  EXPECT_TRUE(zeb::FindClassObject(family | 1).As<IPersistClassObject>());
  EXPECT_TRUE(zeb::FindClassObject(family).As<ICalculationClass>());
  loader.Shutdown();
}

}  // namespace
