/*
 * Runs a fixed list of steps over one synthetic recording and prints a line for each. The steps
 * are lambdas in an array that share the session, the first tables and the output paths by
 * reference. Their order is therefore part of the design: the first step creates the session the
 * next ones use, and the saved document step closes it and compares a reopened copy with the first
 * tables. A step fails by throwing; the loop adds its name, and Guarded turns the exception into
 * the exit code.
 */
#include "host/cli/demo_command.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "host/cli/analysis_steps.h"
#include "host/cli/command_line.h"
#include "host/cli/module_session.h"
#include "host/cli/selftest_command.h"
#include "host/cli/unit_channel.h"
#include "host/framework/unit_test_registry.h"
#include "host/framework/zeb_registry.h"
#include "host/recording/synthetic_recording.h"
#include "platform/com/codepage.h"

namespace kymora_cli {
namespace {

namespace fs = std::filesystem;

// The unit drawn: a template of the first spike, which is the document's first unit (id 0).
constexpr int kTemplateSpike = 1;
// Ids count from 0 while the printed unit names count from 1, so id 0 is shown as "Unit 1".
constexpr int32_t kUnit = 0;

// run returns the text printed after the step's name and reports failure by throwing.
struct Step {
  const char* name;
  std::function<std::string()> run;  // the step's line
};

std::string In(const std::string& folder, const char* name) {
  return (fs::path(folder) / name).string();
}

// Read in binary so that two files can be compared byte for byte. An empty file sets the failure
// flag of text, not of in, and gives an empty string; a file that could not be opened leaves in
// failed and throws.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + path);
  return text.str();
}

// UnitTestsLine(): every unit test the module registered run as `kymora selftest` runs them;
// throws with the count that failed, their outcomes printed on the standard error.
std::string UnitTestsLine(const std::string& modulePath) {
  const std::vector<zeb::UnitTestOutcome> outcomes = zeb::RunUnitTests();
  // No tests at all counts as a failure; otherwise the step would pass with "0 passed".
  if (outcomes.empty()) throw std::runtime_error(modulePath + " registered no unit test");
  const auto passed = static_cast<size_t>(std::count_if(outcomes.begin(), outcomes.end(), Passed));
  if (passed < outcomes.size()) {
    bool failed = false;
    std::fputs(SelftestOutcomes(outcomes, &failed).c_str(), stderr);
    // With 12 outcomes of which 11 passed, this reads "1 of 12 failed".
    throw std::runtime_error(std::to_string(outcomes.size() - passed) + " of " +
                             std::to_string(outcomes.size()) + " failed");
  }
  std::string names;
  for (const zeb::UnitTestOutcome& outcome : outcomes)
    names += (names.empty() ? "" : ", ") + platform::Utf16ToUtf8(outcome.name);
  return std::to_string(passed) + " passed (" + names + ")";
}

int Demo(const std::string& out, const std::string& moduleName) {
  // Declared before the session and so destroyed after it: on an early return or an exception, the
  // session closes its module documents while the module object still exists.
  ModuleSession module;
  if (!module.Load(moduleName)) return kExitFailed;
  if (!WriteStandardOutput("module: " + module.Path() + ", " +
                           std::to_string(zeb::RegisteredClassObjects().size()) +
                           " class objects registered\n"))
    return kExitFailed;

  // Empty until the analysis step fills them. The steps in between dereference the session without
  // a test, so none of them may be moved before the first.
  std::unique_ptr<AnalysisSession> session;
  TablesWritten tables;
  const std::string views = In(out, "views");
  const std::string datapad = In(out, "datapad.tsv");
  const std::string nex = In(out, "spikes.nex");
  const std::string unitCsv = In(out, "unit-channel.csv");
  const std::string unitEdf = In(out, "unit-channel.edf");
  const std::string kymo = In(out, "demo.kymo");
  const std::string reopened = In(out, "reopened");
  const Step steps[] = {
      {"analysis",
       [&] {
         Kymora::Recording recording = std::move(Kymora::MakeSyntheticRecording().recording);
         // The count and the name are taken now because the recording is moved into the session
         // below.
         const int records = recording.RecordCount();
         const std::string name = SourceName(recording);
         UnitDrawing unit;
         unit.contour = false;
         unit.spike = kTemplateSpike;
         unit.text = std::to_string(kTemplateSpike);
         // The defaults are used as they stand: channel 1, threshold 0.2, and no selection, so the
         // whole channel is analysed.
         const DetectionChoice choice;
         session = StartAnalysis(std::move(recording), choice, name, {unit});
         tables = WriteTables(*session, choice.channel, name, out);
         return std::to_string(tables.spikes) + " spikes in " + std::to_string(records) +
                " records, " + std::to_string(tables.assigned) + " of them in Unit " +
                std::to_string(kUnit + 1) + " (id " + std::to_string(kUnit) +
                ", a template of spike " +
                std::to_string(kTemplateSpike) + ") -> " + In(out, "spikes.csv") + ", " +
                In(out, "summary.txt");
       }},
      {"views",
       [&] {
         Kymora::ViewPictureOptions options;
         options.folder = views;
         const Kymora::ViewPictureReport report = WriteViews(*session, options);
         return std::to_string(report.views.size()) + " written to " + views + " (" +
                std::to_string(report.written.size()) + " files)";
       }},
      {"data pad",
       [&] {
         return std::to_string(WriteDataPad(*session, datapad)) + " functions -> " + datapad;
       }},
      {"NEX export",
       [&] {
         ExportNexFile(*session, nex);
         return "a neuron per unit and the records' start times -> " + nex;
       }},
      {"unit channel",
       [&] {
         UnitChannelChoice choice;
         choice.unit = kUnit;
         choice.exportPath = unitCsv;
         // A 0-based index, passed on as it is to the export; ChannelText counts from 1 and gets
         // channel + 1.
         const int channel = AddUnitChannel(*session, choice);
         ExportUnitChannelFile(*session, channel, choice);
         // The same channel is exported a second time, with only the path and the format changed,
         // so both files come from one computed channel.
         choice.exportPath = unitEdf;
         choice.edf = true;
         ExportUnitChannelFile(*session, channel, choice);
         return ChannelText(session->Document().TheRecording(), channel + 1) + " -> " + unitCsv +
                ", " + unitEdf;
       }},
      {"saved document",
       [&] {
         SaveDocument(*session, kymo);
         // Closed first, as a person closes a document before opening its file again.
         session.reset();
         int channel = 0;
         const std::unique_ptr<AnalysisSession> again = OpenSavedAnalysis(kymo, &channel);
         const TablesWritten reread =
             WriteTables(*again, channel, SourceName(again->Document().TheRecording()), reopened);
         // The summary includes the recording's name, so the match also depends on SourceName
         // giving the same name for the reopened document. The CSV files are compared as bytes,
         // which catches a changed spike even where the summaries agree.
         if (reread.summary != tables.summary ||
             FileText(reread.spikesPath) != FileText(tables.spikesPath)) {
           throw std::runtime_error("the reopened document gives other spikes: " +
                                    reread.spikesPath + " differs from " + tables.spikesPath);
         }
         return kymo + " reopened, the same " + std::to_string(reread.spikes) + " spikes -> " +
                reopened;
       }},
      {"unit tests", [&] { return UnitTestsLine(module.Path()); }},
  };
  for (const Step& step : steps) {
    std::string line;
    try {
      // Whatever a step throws is rethrown as a plain runtime_error with the step's name in front,
      // for example "views: " and the reason. A UsageError loses its type here, so a failed step
      // exits with 1, not 2.
      line = step.run();
    } catch (const std::exception& error) {
      throw std::runtime_error(std::string(step.name) + ": " + error.what());
    }
    // Printed as soon as the step is done, so the lines of finished steps are already out when a
    // later one fails.
    if (!WriteStandardOutput(std::string(step.name) + ": " + line + "\n")) return kExitFailed;
  }
  return kExitDone;
}

}  // namespace

int RunDemo(const std::string& outFolder, const std::string& moduleName) {
  return Guarded([&] { return Demo(outFolder, moduleName); });
}

}  // namespace kymora_cli
