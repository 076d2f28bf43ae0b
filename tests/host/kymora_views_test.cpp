// kymora analyze --views with the interspike interval, rate meter and autocorrelation views:
// the program run as a person runs it on the synthetic recording. Without units (kymora has
// no unit options yet) each view shows no pane: it is written as a picture of the size asked
// for, with nothing to copy or print. Their texts are checked in process, with units, in the
// views' own tests (tests/views/windows/spike_train_view_pictures_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/host/kymora_program.h"
#include "tests/host/recording_files.h"

namespace {

using host_test::ReadFile;
using host_test::RunKymora;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// PngSize(): the width and height a PNG file's header gives.
std::pair<uint32_t, uint32_t> PngSize(const std::string& png) {
  const auto word = [&](size_t at) {
    return uint32_t{static_cast<uint8_t>(png[at])} << 24 |
           uint32_t{static_cast<uint8_t>(png[at + 1])} << 16 |
           uint32_t{static_cast<uint8_t>(png[at + 2])} << 8 | static_cast<uint8_t>(png[at + 3]);
  };
  return png.size() < 24 ? std::pair<uint32_t, uint32_t>{0, 0} : std::pair{word(16), word(20)};
}

TEST(KymoraViews, TheThreeSpikeTrainViewsAreWrittenOneByOne) {
  host_test::TempFolder folder;
  for (const char* view : {"interval", "ratemeter", "autocorrelation"}) {
    SCOPED_TRACE(view);
    const std::string views = folder.Path(std::string("views-") + view);
    const host_test::ProgramRun run =
        RunKymora("analyze --out " + Quote(folder.Path("out")) + " --views " + Quote(views) +
                  " --view " + view + " --size 480x300 --paging blocks:1");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string png = ReadFile(views + "/" + view + ".png");
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(PngSize(png), (std::pair<uint32_t, uint32_t>{480, 300}));
    EXPECT_FALSE(std::filesystem::exists(views + "/" + view + ".txt")) << "no pane to copy";
    EXPECT_NE(run.err.find("Wrote " + std::string(view) + ".png into " + views + "\n"),
              std::string::npos)
        << run.err;
    // Only the view asked for.
    EXPECT_FALSE(std::filesystem::exists(views + "/amplitude.png"));
  }
}

}  // namespace
