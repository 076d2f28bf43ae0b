// The views written as files (host/view_pictures.h) over the real host library, in this
// process with two contour units of the synthetic recording: the picture, the copy's SVG and
// text and the print of the Amplitude Histogram view, the text against NumPy's counts from the
// spike table, and the settings the options preset.
#include "host/view_pictures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/framework/host_documents.h"
#include "host/framework/host_settings.h"
#include "platform/gdi/display_surface.h"
#include "platform/win32/system_info.h"
#include "tests/analysis/spike_doc_test_support.h"
#include "tests/views/amplitude_view_class.h"

#ifndef NEUVANE_SOURCE_DIR
#error "the tests need the source folder"
#endif

namespace {

// Reads in binary, so the bytes are compared as they are on disk. A file that cannot be opened
// gives an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a command; its standard output.
std::string Output(const std::string& command) {
  // Only standard output is collected, in pieces of up to 4096 bytes until fread returns 0. A
  // command that cannot be started gives an empty string, so callers check for that.
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

class ViewPictures : public neuvane_test::SyntheticAnalysis {
 protected:
  // Kept settings and the profile are cleared so that presets from an earlier test do not reach
  // this one. The process id in the folder name keeps test processes running side by side apart,
  // and the folder is named before the assertion because TearDown() removes it even when that
  // fails.
  void SetUp() override {
    SyntheticAnalysis::SetUp();
    neuvane_test::RegisterAmplitudeViewClass();
    zeb::ForgetKeptSettings();
    platform::ResetProfileForTesting();
    folder = std::filesystem::temp_directory_path() /
             ("neuvane_view_pictures_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    ASSERT_EQ(doc->OnAnalyzeMessage(), S_OK);
    // Two rectangles that meet at 0.75: one spans 0.75 to 2.0, the other 0.5 to 0.75, both from 0
    // to 10 in the first coordinate.
    doc->AddContourUnit({0, 10, 10, 0}, {0.75, 0.75, 2.0, 2.0});
    doc->AddContourUnit({0, 10, 10, 0}, {0.5, 0.5, 0.75, 0.75});
  }
  // Clears the settings again, since the options of a test may have changed them, and ends with
  // the base class, whose set-up ran first.
  void TearDown() override {
    std::filesystem::remove_all(folder);
    zeb::ForgetKeptSettings();
    platform::ResetProfileForTesting();
    SyntheticAnalysis::TearDown();
  }

  // Returns a new value each time, so a test can change its options without affecting another.
  Kymora::ViewPictureOptions Options() {
    Kymora::ViewPictureOptions options;
    options.folder = folder.string();
    options.view = "amplitude";
    options.width = 640;
    options.height = 360;
    return options;
  }

  std::filesystem::path folder;
};

TEST_F(ViewPictures, TheAmplitudeViewIsWrittenAsPictureCopyTextAndPrint) {
  const Kymora::ViewPictureReport report = Kymora::WriteViewPictures(*host.Get(), Options());
  ASSERT_TRUE(report.Ok()) << report.error;
  EXPECT_EQ(report.views, std::vector<std::string>{"amplitude"});
  // The order matters too: picture, SVG, text, print.
  const std::vector<std::string> expected = {
      (folder / "amplitude.png").string(), (folder / "amplitude.svg").string(),
      (folder / "amplitude.txt").string(), (folder / "amplitude.pdf").string()};
  EXPECT_EQ(report.written, expected);
  // A PNG file starts with a byte that is not a letter, followed by "PNG", hence the offset of 1.
  EXPECT_EQ(ReadFile(folder / "amplitude.png").substr(1, 3), "PNG");
  EXPECT_NE(ReadFile(folder / "amplitude.svg").find("<svg"), std::string::npos);
  EXPECT_EQ(ReadFile(folder / "amplitude.pdf").substr(0, 4), "%PDF");
  EXPECT_EQ(platform::GetDisplayDrawing(), platform::DisplayDrawing::kRecording)
      << "the window layer's drawing is as it was";
  EXPECT_EQ(zeb::OpenViewCount(document.Get()), 0u) << "the view was closed again";

  // The text is NumPy's over the spike table, unit by unit.
  const std::filesystem::path table = folder / "spikes.csv";
  {
    // The inner block closes the stream, and so flushes the table, before Python reads it.
    std::ofstream out(table);
    const auto heights = doc->spikeData->Heights();
    const auto units = doc->spikeData->UnitIds();
    for (size_t i = 0; i < heights.size(); ++i) {
      char line[64];
      // 17 significant digits bring a double back exactly, so NumPy bins the same values as the
      // view. The longest line, an int and a double, fits well within 64 characters.
      std::snprintf(line, sizeof line, "%d,%.17g\n", units[i], static_cast<double>(heights[i]));
      out << line;
    }
  }
  // The single quotes keep each "key:name" pair one shell argument despite the space in the name.
  const std::string numpy =
      Output("/usr/bin/python3 " NEUVANE_SOURCE_DIR "/tests/views/amplitude_text.py " +
             table.string() + " 0.01 '0:Unit 1' '1:Unit 2'");
  // Without this check, a script that printed nothing would match a text file that is empty or
  // absent.
  ASSERT_FALSE(numpy.empty());
  EXPECT_EQ(ReadFile(folder / "amplitude.txt"), numpy);
}

TEST_F(ViewPictures, TheOptionsPresetTheViewsSettings) {
  Kymora::ViewPictureOptions options = Options();
  options.binWidth = 0.05;
  options.pagingMode = 1;
  options.blocksPerPage = 1;
  options.statisticsFlags = 1;
  const Kymora::ViewPictureReport report = Kymora::WriteViewPictures(*host.Get(), options);
  ASSERT_TRUE(report.Ok()) << report.error;
  const std::string text = ReadFile(folder / "amplitude.txt");
  // The newline right after "Page 3" shows that no fourth page follows.
  EXPECT_NE(text.find("\tPage 1\tPage 2\tPage 3\n"), std::string::npos) << "a page per record";
  EXPECT_NE(text.find("\n0.05\t"), std::string::npos) << "bins of 0.05";
}

TEST_F(ViewPictures, AnUnknownViewOrAFolderThatCannotBeMadeIsReported) {
  Kymora::ViewPictureOptions options = Options();
  options.view = "nosuchview";
  Kymora::ViewPictureReport report = Kymora::WriteViewPictures(*host.Get(), options);
  EXPECT_EQ(report.error, "no view is named \"nosuchview\"");
  EXPECT_TRUE(report.written.empty());

  // Starts again from the good options, so the folder is the only thing wrong. On Linux, /proc
  // belongs to the kernel and ordinary folders cannot be made there.
  options = Options();
  options.folder = "/proc/neuvane/cannot";
  report = Kymora::WriteViewPictures(*host.Get(), options);
  EXPECT_EQ(report.error, "cannot make the folder \"/proc/neuvane/cannot\"");
}

TEST(ViewFileName, KnownViewsHaveShortNamesOthersTheirLetters) {
  EXPECT_EQ(Kymora::ViewFileName(u"Amplitude Histogram View"), "amplitude");
  EXPECT_EQ(Kymora::ViewFileName(u"Neuvane Discriminator View"), "discriminator");
  // Other titles are lower-cased and lose their spaces, while digits stay. A title with nothing
  // usable left, such as two accented letters, falls back to "view".
  EXPECT_EQ(Kymora::ViewFileName(u"Test View 2"), "testview2");
  EXPECT_EQ(Kymora::ViewFileName(u"\u00e9\u00e9"), "view");
}

}  // namespace
