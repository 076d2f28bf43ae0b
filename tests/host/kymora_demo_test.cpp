// `kymora demo`, run in the test's own process so that what it leaves behind can be counted:
// every output it names is there and reads back (the views as pictures, the data pad, the
// unit channel's CSV and EDF, the NEX file in an independent reader, the reopened document's
// spikes), and once the module is unloaded every object, string, menu, window and
// registration it made is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/cli/demo_command.h"
#include "host/framework/unit_test_registry.h"
#include "host/framework/zeb_registry.h"
#include "host/recording/recording_import.h"
#include "host/recording/synthetic_recording.h"
#include "platform/com/class_registry.h"
#include "platform/com/com_object.h"
#include "platform/com/oleauto.h"
#include "platform/win32/menu.h"
#include "platform/win32/window.h"
#include "sdk/zeb_framework.h"
#include "tests/host/kymora_program.h"
#include "tests/host/recording_files.h"

namespace {

using host_test::ReadFile;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Fields(): the line cut at every separator, empty fields kept.
std::vector<std::string> Fields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t at; (at = line.find(separator, from)) != std::string::npos; from = at + 1)
    fields.push_back(line.substr(from, at - from));
  fields.push_back(line.substr(from));
  return fields;
}

// What the process holds that a module and its documents could leave behind.
struct Counts {
  ULONG objects = platform::ComModule::LockCount();
  size_t strings = SysLiveStringCount();
  size_t menus = platform::LiveMenuCount();
  size_t observations = zeb::ObservationCount();
  int windows = TopLevelWindows();

  static int TopLevelWindows() {
    int count = 0;
    EnumWindows(
        [](HWND, LPARAM counted) -> BOOL { return ++*reinterpret_cast<int*>(counted), TRUE; },
        reinterpret_cast<LPARAM>(&count));
    return count;
  }
};

TEST(KymoraDemo, DrivesTheWholeModuleAndLeavesNothingBehind) {
  host_test::TempFolder folder;
  const std::string out = folder.Path("demo");
  const Counts before;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = kymora_cli::RunDemo(out, "libneuvane.so");
  const std::string lines = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0) << err;

  // Unloaded: every count back where it was, nothing registered, the module gone.
  const Counts after;
  EXPECT_EQ(after.objects, before.objects);
  EXPECT_EQ(after.strings, before.strings);
  EXPECT_EQ(after.menus, before.menus);
  EXPECT_EQ(after.observations, before.observations);
  EXPECT_EQ(after.windows, before.windows);
  EXPECT_TRUE(zeb::RegisteredClassObjects().empty());
  EXPECT_TRUE(zeb::RegisteredMessageClasses().empty());
  EXPECT_TRUE(zeb::ListUnitTests().empty());
  EXPECT_EQ(GetModuleHandleW(u"libneuvane.so"), nullptr);
  ComPtr<IUnknown> framework;
  EXPECT_TRUE(FAILED(CoGetClassObject(CLSID_ZEBFrameWork, CLSCTX_ALL, nullptr, IUnknown::kIid,
                                      framework.OutVoid())))
      << "the framework is revoked";

  // A line per step, in order.
  const std::string number = "([0-9]+)";
  const std::regex kLines[] = {
      std::regex("module: " + platform::ProgramFolder() + "/libneuvane\\.so, " + number +
                 " class objects registered"),
      std::regex("analysis: " + number + " spikes in 3 records, " + number +
                 " of them in Unit 1 \\(id 0, a template of spike 1\\) -> " + out +
                 "/spikes\\.csv, " + out + "/summary\\.txt"),
      std::regex("views: 7 written to " + out + "/views \\(" + number + " files\\)"),
      std::regex("data pad: 80 functions -> " + out + "/datapad\\.tsv"),
      std::regex("NEX export: a neuron per unit and the records' start times -> " + out +
                 "/spikes\\.nex"),
      std::regex("unit channel: channel 3 \"Unit 1 spikes\" -> " + out + "/unit-channel\\.csv, " +
                 out + "/unit-channel\\.edf"),
      std::regex("saved document: " + out + "/demo\\.kymo reopened, the same " + number +
                 " spikes -> " + out + "/reopened"),
      std::regex("unit tests: 1 passed \\(Neuvane_General::Sample\\)"),
  };
  const std::vector<std::string> printed = Lines(lines);
  ASSERT_EQ(printed.size(), std::size(kLines)) << lines;
  std::smatch analysis;
  for (size_t i = 0; i < printed.size(); ++i)
    EXPECT_TRUE(std::regex_match(printed[i], kLines[i])) << printed[i];
  ASSERT_TRUE(std::regex_match(printed[1], analysis, kLines[1]));
  const size_t spikes = std::stoul(analysis[1]);
  const size_t unitSpikes = std::stoul(analysis[2]);

  // The tables: every spike the synthetic recording places, record for record, the unit's
  // among them; the reopened document's the same.
  const std::vector<std::string> rows = Lines(ReadFile(out + "/spikes.csv"));
  ASSERT_EQ(rows.size(), spikes + 1);
  const Kymora::SyntheticRecording data = Kymora::MakeSyntheticRecording();
  std::vector<int> placed(3, 0);
  for (const Kymora::SyntheticSpike& spike : data.spikes)
    ++placed.at(static_cast<size_t>(spike.record));
  std::vector<int> found(3, 0);
  size_t inUnit = 0;
  for (size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> fields = Fields(rows[i], ',');
    ASSERT_GE(fields.size(), 8u) << rows[i];
    ++found.at(static_cast<size_t>(std::stoi(fields[0]) - 1));
    inUnit += fields[5] == "0";
  }
  EXPECT_EQ(found, placed);
  EXPECT_EQ(inUnit, unitSpikes);
  EXPECT_GT(unitSpikes, 1u) << "a template matches others of its kind";
  EXPECT_LT(unitSpikes, spikes);
  EXPECT_EQ(ReadFile(out + "/reopened/spikes.csv"), ReadFile(out + "/spikes.csv"));
  EXPECT_EQ(ReadFile(out + "/reopened/summary.txt"), ReadFile(out + "/summary.txt"));

  // Each view as a picture and as the vector copy of it.
  for (const char* view : {"amplitude", "interval", "ratemeter", "psth", "autocorrelation",
                           "crosscorrelation", "discriminator"}) {
    SCOPED_TRACE(view);
    const std::string png = ReadFile(out + "/views/" + view + ".png");
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_GT(png.size(), 1000u);
    const std::string svg = ReadFile(out + "/views/" + view + ".svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
  }

  // The data pad: a header and the eighty functions in order, six columns each.
  const std::vector<std::string> pad = Lines(ReadFile(out + "/datapad.tsv"));
  ASSERT_EQ(pad.size(), 81u);
  EXPECT_EQ(pad[0], "number\tgroup\tname\tshort name\tvalue\tunits");
  for (size_t i = 1; i < pad.size(); ++i) {
    const std::vector<std::string> fields = Fields(pad[i], '\t');
    EXPECT_EQ(fields.size(), 6u) << pad[i];
    EXPECT_EQ(fields.at(0), std::to_string(i - 1));
  }

  // The unit channel: 1 at each of the unit's spikes, else 0, at every tick; its EDF the same.
  const std::vector<std::string> channel = Lines(ReadFile(out + "/unit-channel.csv"));
  ASSERT_EQ(channel.size(), 1u + 3u * 120000u);
  EXPECT_EQ(channel[0], "record,tick,time,value");
  size_t ones = 0;
  for (size_t i = 1; i < channel.size(); ++i) {
    const std::string value = Fields(channel[i], ',').at(3);
    ASSERT_TRUE(value == "0" || value == "1") << channel[i];
    ones += value == "1";
  }
  EXPECT_EQ(ones, unitSpikes);
  const Kymora::Recording edf = Kymora::LoadRecording(out + "/unit-channel.edf");
  ASSERT_EQ(edf.ChannelCount(), 1);
  EXPECT_EQ(edf.Channel(0).name, "Unit 1 spikes");
  ASSERT_EQ(edf.RecordCount(), 3);
  size_t high = 0;
  for (int record = 0; record < edf.RecordCount(); ++record) {
    EXPECT_EQ(edf.Ticks(record), 120000);
    for (const float sample : edf.CopySamples(0, record)) high += sample > 0.5f;
  }
  EXPECT_EQ(high, unitSpikes);

  // The NEX file in neo: the unit as a neuron, the three records' starts as events.
  if (std::system("/usr/bin/python3 -c 'import neo' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-neo is not installed (scripts/setup.sh installs it)";
  const std::string script = folder.Path("read.py");
  const std::string listing = folder.Path("neo.txt");
  host_test::WriteBytes(script,
                        "import sys, neo\n"
                        "block = neo.io.NeuroExplorerIO(filename=sys.argv[1]).read_block()\n"
                        "for seg in block.segments:\n"
                        "    for ev in seg.events:\n"
                        "        print('event', ev.name, len(ev))\n"
                        "    for st in seg.spiketrains:\n"
                        "        print('neuron', st.name, len(st))\n");
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + out + "/spikes.nex' >'" +
                         listing + "' 2>&1")
                            .c_str()),
            0)
      << ReadFile(listing);
  EXPECT_EQ(ReadFile(listing), "event Block start times 3\nneuron Unit 1 " +
                                   std::to_string(unitSpikes) + "\n");
}

}  // namespace
