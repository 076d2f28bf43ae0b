// The interspike interval, rate meter and autocorrelation views written as files
// (host/view_pictures.h) with the host's real axes, in this process with two contour units of
// the synthetic recording: picture, copy, text and print of each, and the texts of the views
// the document rebuilds from the stored analysis against NumPy's from the spike table
// (fixtures/synthetic_views, written by spike_table_views.py).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/framework/host_documents.h"
#include "host/framework/host_settings.h"
#include "host/view_pictures.h"
#include "platform/win32/system_info.h"
#include "tests/analysis/spike_doc_test_support.h"
#include "tests/views/spike_train_view_classes.h"

#ifndef NEUVANE_SOURCE_DIR
#error "the tests need the source folder"
#endif

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::filesystem::path kTexts =
    std::filesystem::path(NEUVANE_SOURCE_DIR) / "tests/views/fixtures/synthetic_views";

class SpikeTrainViewPictures : public neuvane_test::SyntheticAnalysis {
 protected:
  void SetUp() override {
    SyntheticAnalysis::SetUp();
    neuvane_test::RegisterSpikeTrainViewClasses();
    zeb::ForgetKeptSettings();
    platform::ResetProfileForTesting();
    folder = std::filesystem::temp_directory_path() /
             ("neuvane_spike_train_pictures_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    AnalyseWithTwoUnits();
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    zeb::ForgetKeptSettings();
    platform::ResetProfileForTesting();
    SyntheticAnalysis::TearDown();
  }

  Kymora::ViewPictureReport Write(const std::string& view) {
    Kymora::ViewPictureOptions options;
    options.folder = folder.string();
    options.view = view;
    options.width = 640;
    options.height = 360;
    options.opened = [this](const std::string& fileName) {
      if (fileName == "ratemeter") {
        EXPECT_EQ(doc->OnAnalyzeMessage(), S_OK);
      }
    };
    return Kymora::WriteViewPictures(*host.Get(), options);
  }

  std::filesystem::path folder;
};

TEST_F(SpikeTrainViewPictures, EachViewIsWrittenAsPictureCopyTextAndPrint) {
  for (const char* view : {"interval", "ratemeter", "autocorrelation"}) {
    SCOPED_TRACE(view);
    const Kymora::ViewPictureReport report = Write(view);
    ASSERT_TRUE(report.Ok()) << report.error;
    EXPECT_EQ(report.views, std::vector<std::string>{view});
    const std::string name = (folder / view).string();
    EXPECT_EQ(report.written, (std::vector<std::string>{name + ".png", name + ".svg",
                                                        name + ".txt", name + ".pdf"}));
    EXPECT_EQ(ReadFile(name + ".png").substr(1, 3), "PNG");
    EXPECT_NE(ReadFile(name + ".svg").find("<svg"), std::string::npos);
    EXPECT_EQ(ReadFile(name + ".pdf").substr(0, 4), "%PDF");
  }
}

// With the host's axes too, the lag window is -1 .. 1 s as the panes were set up. The Rate
// Meter is fed by an analysis after it opened, as its command does.
TEST_F(SpikeTrainViewPictures, TheRebuiltViewsTextsAreNumPys) {
  const std::pair<const char*, const char*> kViews[] = {
      {"interval", "interval"}, {"autocorrelation", "autocorrelation"}, {"ratemeter", "rate"}};
  for (const auto& [view, fixture] : kViews) {
    SCOPED_TRACE(view);
    const Kymora::ViewPictureReport report = Write(view);
    ASSERT_TRUE(report.Ok()) << report.error;
    EXPECT_EQ(ReadFile(folder / (std::string(view) + ".txt")),
              ReadFile(kTexts / (std::string(fixture) + ".txt")));
  }
}

}  // namespace
