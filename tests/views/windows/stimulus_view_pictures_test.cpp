// The PSTH's and Cross-correlation's sources chosen through their paging dialogs as kymora
// analyze --views --stimulus NAME --reference NAME chooses them (host/view_sources.h), then
// both views written as files (host/view_pictures.h), in this process over the synthetic
// recording with the amplitude view's three units: the texts are the committed NumPy fixtures
// over the trains the document stores. With NEUVANE_VIEW_PICTURES_DIR set, the files are
// written there and kept, to be looked at.
#include "host/view_sources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/view_pictures.h"
#include "platform/win32/system_info.h"
#include "tests/views/stimulus_views_over_host.h"

#ifndef NEUVANE_SOURCE_DIR
#error "the tests need the source folder"
#endif

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path Fixture(const char* name) {
  return std::filesystem::path(NEUVANE_SOURCE_DIR) / "tests/views/fixtures" / name;
}

class StimulusViewPictures : public neuvane_test::StimulusViewOverHost<Neuvane::PSTHView> {
 protected:
  void SetUp() override {
    StimulusViewOverHost::SetUp();
    platform::ResetProfileForTesting();
    AddUnits(3);
    const char* kept = std::getenv("NEUVANE_VIEW_PICTURES_DIR");
    keep = kept != nullptr;
    folder = keep ? std::filesystem::path(kept)
                  : std::filesystem::temp_directory_path() /
                        ("neuvane_stimulus_pictures_" + std::to_string(::getpid()));
    if (!keep) std::filesystem::remove_all(folder);
  }
  void TearDown() override {
    if (!keep) std::filesystem::remove_all(folder);
    platform::ResetProfileForTesting();
    StimulusViewOverHost::TearDown();
  }
  Kymora::ViewPictureReport Write(const char* name) {
    Kymora::ViewPictureOptions options;
    options.folder = folder.string();
    options.view = name;
    options.width = 900;
    options.height = 420;
    return Kymora::WriteViewPictures(*host.Get(), options);
  }

  std::filesystem::path folder;
  bool keep = false;
};

TEST_F(StimulusViewPictures, TheSourcesChosenInTheDialogsGiveNumPysTextsAndThePictures) {
  const Kymora::ViewSourceReport chosen = Kymora::ChooseViewSources(
      *host.Get(), {.stimulus = u"Stimulus", .reference = u"Neuvane (Unit 1)"});
  ASSERT_TRUE(chosen.Ok()) << chosen.error;
  EXPECT_EQ(doc->RecordOf(0).stimulusSource, u"Stimulus");
  EXPECT_EQ(doc->RecordOf(0).referenceSource, u"Neuvane (Unit 1)");
  EXPECT_EQ(zeb::OpenViewCount(document.Get()), 0u) << "the views were closed again";

  for (const char* name : {"psth", "crosscorrelation"}) {
    SCOPED_TRACE(name);
    const Kymora::ViewPictureReport report = Write(name);
    ASSERT_TRUE(report.Ok()) << report.error;
    const std::string base = (folder / name).string();
    EXPECT_EQ(report.written, (std::vector<std::string>{base + ".png", base + ".svg",
                                                        base + ".txt", base + ".pdf"}));
    EXPECT_EQ(ReadFile(base + ".png").substr(1, 3), "PNG");
    EXPECT_NE(ReadFile(base + ".svg").find("<svg"), std::string::npos);
    EXPECT_EQ(ReadFile(base + ".pdf").substr(0, 4), "%PDF");
  }
  // The PSTH pages by the stimulus with a sweep a page; the Cross-correlation, not paged,
  // pairs with Unit 1's spikes. The trains are those the views' own tests check.
  EXPECT_EQ(ReadFile(folder / "psth.txt"), ReadFile(Fixture("synthetic_psth.txt")));
  EXPECT_EQ(ReadFile(folder / "crosscorrelation.txt"),
            ReadFile(Fixture("synthetic_crosscorr.txt")));
}

TEST_F(StimulusViewPictures, ANameTheDialogDoesNotListIsReportedAndChangesNothing) {
  Kymora::ViewSourceReport report =
      Kymora::ChooseViewSources(*host.Get(), {.stimulus = u"stimulus", .reference = std::nullopt});
  EXPECT_EQ(report.error,
            "the PSTH view lists no event source named \"stimulus\" (it lists: \"Calculation 1\" "
            "\"Neuvane (Unit 1)\" \"Neuvane (Unit 2)\" \"Stimulus\")");
  EXPECT_TRUE(doc->RecordOf(0).stimulusSource.IsEmpty());
  EXPECT_TRUE(zeb::RoutedMessages().empty()) << "the dialog was cancelled: nothing sent";

  report = Kymora::ChooseViewSources(*host.Get(), {.stimulus = std::nullopt, .reference = u"Unit 9"});
  EXPECT_NE(report.error.find("the Cross-correlation view lists no event source named "
                              "\"Unit 9\""),
            std::string::npos);
  EXPECT_TRUE(doc->RecordOf(0).referenceSource.IsEmpty());
  EXPECT_EQ(zeb::OpenViewCount(document.Get()), 0u);
}

}  // namespace
