// kymora analyze --views with --stimulus and --reference: the PSTH's and Cross-correlation's
// sources chosen in their paging dialogs before the views are written, a name the dialogs do
// not list refused with the names they list, and the two options only with --views.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/host/kymora_program.h"
#include "tests/host/recording_files.h"

namespace {

using host_test::RunKymora;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

TEST(KymoraViewSources, TheNamedSourcesAreChosenBeforeTheViewsAreWritten) {
  host_test::TempFolder folder;
  const std::string views = folder.Path("views");
  const std::string common = "analyze --out " + Quote(folder.Path("out")) + " --views " +
                             Quote(views) + " --size 320x200";
  // The analysed channel's detector is the synthetic recording's one event source without
  // units; the channel's own spikes as stimulus and reference.
  const host_test::ProgramRun run = RunKymora(
      common + " --stimulus 'Calculation 1' --reference 'Calculation 1' --paging stimulus:2");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(std::filesystem::exists(views + "/psth.png"));
  EXPECT_TRUE(std::filesystem::exists(views + "/crosscorrelation.png"));

  const host_test::ProgramRun unknown = RunKymora(common + " --reference 'Unit 9'");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("kymora: the Cross-correlation view lists no event source named "
                             "\"Unit 9\" (it lists: \"Calculation 1\")\n"),
            std::string::npos)
      << unknown.err;

  const host_test::ProgramRun alone =
      RunKymora("analyze --out " + Quote(folder.Path("out")) + " --stimulus 'Calculation 1'");
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("kymora: --stimulus is given without --views\n"), std::string::npos)
      << alone.err;

  const host_test::ProgramRun help = RunKymora("analyze --help");
  EXPECT_NE(help.out.find("--stimulus NAME"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--reference NAME"), std::string::npos);
}

}  // namespace
