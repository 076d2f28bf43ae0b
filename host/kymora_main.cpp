// kymora: the host program. `kymora detect` finds spikes in a recording through the Neuvane
// module's detector; `kymora demo` does the same on the built-in synthetic recording and
// writes what it found into a folder. Results go to the standard output, status lines and
// errors to the standard error; the exit code is 0 when done, 1 when the work failed (bad
// data, output that cannot be written) and 2 for bad usage.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <locale>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "host/axis_factory.h"
#include "host/framework/host_application.h"
#include "host/framework/host_documents.h"
#include "host/framework/zeb_registry.h"
#include "host/module_loader.h"
#include "host/recording/recording_import.h"
#include "host/recording/synthetic_recording.h"
#include "host/spike_detect.h"
#include "platform/com/codepage.h"
#include "platform/win32/atomic_file.h"
#include "platform/win32/version_resource.h"

namespace {

constexpr char kDefaultModule[] = "libneuvane.so";

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;  // the work failed: bad data, output that cannot be written
constexpr int kExitUsage = 2;

// UsageError: an option value that is malformed or does not fit the recording, reported as
// one line (exit code 2); any other error is the work failing (exit code 1).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// WriteStandardOutput(): the results on the standard output, flushed; false, with the reason
// printed, when they cannot be written (a full disk, /dev/full).
// Text already written through std::cout (the help) is checked by writing nothing.
bool WriteStandardOutput(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
      std::fflush(stdout) == 0 && !std::ferror(stdout))
    return true;
  std::fprintf(stderr, "kymora: cannot write the standard output: %s\n",
               std::strerror(errno != 0 ? errno : EIO));
  return false;
}

// WriteResultFile(): a file of results through the atomic file writer; throws with the option,
// the file and the system's reason when it cannot be written.
void WriteResultFile(const std::string& option, const std::string& path, const std::string& text) {
  std::string message;
  if (!platform::WriteFileAtomically(path, text, &message))
    throw std::runtime_error(option + ": " + message);
}

std::string CategoryText(const std::optional<GUID>& category) {
  return category ? FormatGuidNarrow(*category) : std::string("no category");
}

// Numbers on the command line are read in the classic form, whatever the locale.
double ParseDouble(const std::string& option, const std::string& text) {
  std::string_view digits(text);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      !std::isfinite(value))
    throw UsageError(option + ": \"" + text + "\" is not a number");
  return value;
}

int ParseInt(const std::string& option, const std::string& text, int lowest) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < lowest)
    throw UsageError(option + ": \"" + text + "\" is not a whole number of at least " +
                     std::to_string(lowest));
  return value;
}

// "R" or "R:T": record R counted from 1, tick T inside it (0 when missing; for an end, the
// whole record R).
TickPosition ParsePosition(const std::string& option, const std::string& text, bool isEnd) {
  const size_t colon = text.find(':');
  const int record = ParseInt(option, text.substr(0, colon), 1);
  if (colon == std::string::npos) return TickPosition{isEnd ? INT32_MAX : 0, record - 1};
  return TickPosition{ParseInt(option, text.substr(colon + 1), 0), record - 1};
}

// The host's application object: registered before any module loads (modules read their
// settings and report their version through it) and revoked after the last one unloaded.
struct ApplicationRegistration {
  ApplicationRegistration() { zeb::RegisterApplicationObject(); }
  ~ApplicationRegistration() { zeb::RevokeApplicationObject(); }
  ApplicationRegistration(const ApplicationRegistration&) = delete;
  ApplicationRegistration& operator=(const ApplicationRegistration&) = delete;
};

struct ModuleSession {
  ApplicationRegistration application;  // outlives the loader
  kymora::ModuleLoader loader;
  std::string path;
};

// RegisterHostClassObjects(): the host's own class objects that modules find by type id (the
// axis factory), registered once the framework is and before the module loads.
void RegisterHostClassObjects() {
  ComPtr<IZEBObjectFactory> factory;
  ComPtr<IMsgIdService> ids;
  zeb::FrameworkClassObject()->QueryInterface(IZEBObjectFactory::kIid, factory.OutVoid());
  zeb::FrameworkClassObject()->QueryInterface(IMsgIdService::kIid, ids.OutVoid());
  if (FAILED(Kymora::RegisterAxisFactory(factory.Get(), ids.Get())))
    std::fprintf(stderr, "kymora: the axis factory could not be registered\n");
}

// LoadModule(): the module loaded; false with the reason printed.
bool LoadModule(const std::string& moduleName, ModuleSession& session) {
  const std::optional<std::string> path = kymora::FindModule(moduleName);
  if (!path) {
    std::string folders;
    for (const std::string& folder : kymora::ModuleSearchFolders())
      folders += (folders.empty() ? "" : ", ") + folder;
    std::fprintf(stderr, "kymora: module %s not found (looked in %s)\n", moduleName.c_str(),
                 folders.c_str());
    return false;
  }
  RegisterHostClassObjects();
  std::string error;
  if (!session.loader.Load(*path, error)) {
    std::fprintf(stderr, "kymora: %s\n", error.c_str());
    return false;
  }
  session.path = *path;
  // The document and view classes the module registered are hooked up once.
  zeb::ConnectClassObjects();
  return true;
}

struct DetectOptions {
  std::string recording;
  std::string channel;
  std::string threshold = "0.2";
  std::string pretrigger = "0.001";
  std::string total = "0.004";
  std::string polarity = "positive";
  std::string mode = "biphasic";
  std::string start;
  std::string end;
  std::string csv;
  std::string rate;
  std::string cacheMb;
};

Kymora::DetectSettings SettingsOf(const DetectOptions& options) {
  Kymora::DetectSettings settings;
  settings.channel = ParseInt("--channel", options.channel, 1);
  settings.threshold = ParseDouble("--threshold", options.threshold);
  settings.pretrigger = ParseDouble("--pretrigger", options.pretrigger);
  settings.total = ParseDouble("--total", options.total);
  if (settings.pretrigger < 0.0)
    throw UsageError("--pretrigger: \"" + options.pretrigger + "\" is negative");
  if (!(settings.total > 0.0))
    throw UsageError("--total: \"" + options.total + "\" is not positive");
  if (!(settings.pretrigger < settings.total)) {
    throw UsageError("--pretrigger: " + options.pretrigger + " s is not below --total (" +
                     options.total + " s)");
  }
  if (options.polarity != "positive" && options.polarity != "negative")
    throw UsageError("--polarity: \"" + options.polarity + "\" is neither positive nor negative");
  settings.negative = options.polarity == "negative";
  if (options.mode != "monophasic" && options.mode != "biphasic")
    throw UsageError("--mode: \"" + options.mode + "\" is neither monophasic nor biphasic");
  settings.biphasic = options.mode == "biphasic";
  if (!options.start.empty()) settings.start = ParsePosition("--start", options.start, false);
  if (!options.end.empty()) settings.end = ParsePosition("--end", options.end, true);
  return settings;
}

// CheckPosition(): the position lies in the recording: its record exists and its tick is at
// most the record's end (R alone, as an end, stands for the whole record).
void CheckPosition(const std::string& option, const std::string& text,
                   const TickPosition& position, const Kymora::Recording& recording) {
  if (position.record >= recording.RecordCount()) {
    throw UsageError(option + ": no record " + std::to_string(position.record + 1) +
                     " (the recording has " + std::to_string(recording.RecordCount()) + ")");
  }
  const int32_t ticks = recording.Ticks(position.record);
  if (position.tick != INT32_MAX && position.tick > ticks) {
    throw UsageError(option + ": \"" + text + "\" lies past the end of record " +
                     std::to_string(position.record + 1) + " (" + std::to_string(ticks) +
                     " ticks)");
  }
}

// CheckAgainstRecording(): the range holds samples and a spike window fits in some record;
// otherwise the search could only answer an empty table.
void CheckAgainstRecording(const DetectOptions& options, const Kymora::DetectSettings& settings,
                           const Kymora::Recording& recording) {
  if (settings.channel > recording.ChannelCount()) {
    throw UsageError("--channel: no channel " + std::to_string(settings.channel) +
                     " (the recording has " + std::to_string(recording.ChannelCount()) + ")");
  }
  const int records = recording.RecordCount();
  if (records == 0) throw std::runtime_error("the recording holds no records");
  if (settings.start) CheckPosition("--start", options.start, *settings.start, recording);
  if (settings.end) CheckPosition("--end", options.end, *settings.end, recording);

  const TickPosition start = settings.start.value_or(TickPosition{0, 0});
  const TickPosition end = settings.end.value_or(TickPosition{INT32_MAX, records - 1});
  bool holdsSamples = false;
  for (int record = start.record; record <= end.record && !holdsSamples; ++record) {
    const int32_t from = record == start.record ? start.tick : 0;
    const int32_t to = record == end.record ? std::min(end.tick, recording.Ticks(record))
                                            : recording.Ticks(record);
    holdsSamples = to > from;
  }
  if (!holdsSamples) {
    throw UsageError(
        "the range from " +
        (settings.start ? "--start " + options.start : std::string("the recording's start")) +
        " to " + (settings.end ? "--end " + options.end : std::string("the recording's end")) +
        " holds no samples");
  }

  // The window in whole ticks, as the detector rounds it.
  double longest = 0.0;
  bool fits = false;
  for (int record = 0; record < records; ++record) {
    const double secondsPerTick = recording.Record(record).secondsPerTick;
    const int32_t ticks = recording.Ticks(record);
    fits = fits || std::floor(settings.total / secondsPerTick + 0.5) <= ticks;
    longest = std::max(longest, ticks * secondsPerTick);
  }
  if (!fits) {
    throw UsageError("--total: a window of " + options.total +
                     " s is longer than every record (the longest lasts " +
                     Kymora::FormatNumber(longest) + " s)");
  }
}

int RunDetect(const DetectOptions& options, const std::string& moduleName) {
  try {
    const Kymora::DetectSettings settings = SettingsOf(options);
    Kymora::ImportOptions import;
    if (!options.rate.empty()) {
      import.rateHz = ParseDouble("--rate", options.rate);
      if (!(import.rateHz > 0.0)) throw UsageError("--rate: the sample rate must be positive");
    }
    if (!options.cacheMb.empty()) {
      const int megabytes = ParseInt("--cache-mb", options.cacheMb, 1);
      import.cache = std::make_shared<Kymora::BlockCache>(static_cast<size_t>(megabytes) << 20);
    }
    import.note = [](const std::string& note) { std::fprintf(stderr, "kymora: %s\n", note.c_str()); };
    Kymora::Recording recording = options.recording.empty()
                                      ? Kymora::MakeSyntheticRecording().recording
                                      : Kymora::LoadRecording(options.recording, import);
    CheckAgainstRecording(options, settings, recording);
    ModuleSession session;
    if (!LoadModule(moduleName, session)) return kExitFailed;
    if (options.csv.empty()) {
      // Rows go out as they are found, so that a long recording holds no list of its spikes;
      // the header waits for the detector to accept the settings.
      bool started = false;
      Kymora::DetectSpikes(recording, settings, [&](const Kymora::DetectedSpike& spike) {
        if (!started) Kymora::WriteSpikeCsvHeader(std::cout);
        started = true;
        Kymora::WriteSpikeCsvRow(std::cout, spike);
        // Caught as it happens: the system's reason is still in errno, and no more is detected.
        if (std::ferror(stdout))
          throw std::runtime_error(std::string("cannot write the standard output: ") +
                                   std::strerror(errno != 0 ? errno : EIO));
      });
      if (!started) Kymora::WriteSpikeCsvHeader(std::cout);
      std::cout.flush();
      if (!WriteStandardOutput("") || !std::cout) return kExitFailed;
    } else {
      const std::vector<Kymora::DetectedSpike> spikes = Kymora::DetectSpikes(recording, settings);
      std::ostringstream rows;
      Kymora::WriteSpikeCsv(rows, spikes);
      WriteResultFile("--csv", options.csv, rows.str());
      std::fprintf(stderr, "%zu spikes written to %s\n", spikes.size(), options.csv.c_str());
    }
    session.loader.Shutdown();
    return kExitDone;
  } catch (const UsageError& error) {
    std::fprintf(stderr, "kymora: %s\n", error.what());
    return kExitUsage;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kymora: %s\n", error.what());
    return kExitFailed;
  }
}

int RunDemo(const std::string& moduleName, const std::string& outFolder) {
  ModuleSession session;
  if (!LoadModule(moduleName, session)) return kExitFailed;
  std::fprintf(stderr, "Loaded %s\n", session.path.c_str());
  const std::vector<zeb::ClassObjectInfo> classes = zeb::RegisteredClassObjects();
  std::string listing = "Registered class objects, newest first: " +
                        std::to_string(classes.size()) + "\n";
  for (const zeb::ClassObjectInfo& info : classes) {
    char typeId[16];
    std::snprintf(typeId, sizeof typeId, "0x%08X", static_cast<unsigned>(info.typeId));
    listing += std::string("  ") + typeId + "  " + platform::Utf16ToUtf8(info.name) + "  " +
               CategoryText(info.category) + "\n";
  }
  if (!WriteStandardOutput(listing)) return kExitFailed;
  try {
    const Kymora::SyntheticOptions synthetic;
    Kymora::SyntheticRecording data = Kymora::MakeSyntheticRecording(synthetic);
    const Kymora::DetectSettings settings;
    const std::vector<Kymora::DetectedSpike> spikes =
        Kymora::DetectSpikes(data.recording, settings);

    namespace fs = std::filesystem;
    const fs::path folder(outFolder);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
      throw std::runtime_error("--out: " + outFolder + " cannot be made: " + error.message());
    std::ostringstream rows;
    Kymora::WriteSpikeCsv(rows, spikes);
    WriteResultFile("--out", (folder / "spikes.csv").string(), rows.str());

    std::ostringstream summary;
    summary.imbue(std::locale::classic());
    summary << "Synthetic recording (seed " << synthetic.seed << "): " << synthetic.records
            << " records of " << synthetic.recordSeconds << " s at " << synthetic.rateHz
            << " Hz; channel 1 \"" << data.recording.Channel(0).name << "\" ("
            << data.recording.Channel(0).UnitsText()
            << ") holds three units over noise, channel 2 \"" << data.recording.Channel(1).name
            << "\" the stimulus.\n";
    summary << "Detector: " << Kymora::BuildSpikeDetExpression(settings) << "\n";
    summary << "record  spikes found  spikes placed\n";
    for (int record = 0; record < data.recording.RecordCount(); ++record) {
      const auto found =
          std::count_if(spikes.begin(), spikes.end(),
                        [&](const Kymora::DetectedSpike& spike) { return spike.record == record; });
      const auto placed = std::count_if(
          data.spikes.begin(), data.spikes.end(),
          [&](const Kymora::SyntheticSpike& spike) { return spike.record == record; });
      summary << std::setw(6) << record + 1 << std::setw(14) << found << std::setw(15) << placed
              << "\n";
    }
    summary << " total" << std::setw(14) << spikes.size() << std::setw(15) << data.spikes.size()
            << "\n";
    WriteResultFile("--out", (folder / "summary.txt").string(), summary.str());

    if (!WriteStandardOutput(summary.str())) return kExitFailed;
    const fs::path where = fs::absolute(folder, error).lexically_normal();
    std::fprintf(stderr, "Wrote %s and %s\n", (where / "spikes.csv").c_str(),
                 (where / "summary.txt").c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kymora: %s\n", error.what());
    return kExitFailed;
  }
  session.loader.Shutdown();
  return kExitDone;
}

// RunVersion(): the host's version and the version the module's resources give.
int RunVersion(const std::string& moduleName) {
  std::string text = std::string("kymora ") + KYMORA_VERSION + "\n";
  ModuleSession session;
  const bool loaded = LoadModule(moduleName, session);
  if (loaded) {
    const std::optional<platform::ModuleVersion> version =
        platform::FindVersionResource(session.loader.Handle(0));
    text += "module " + std::filesystem::path(session.path).filename().string() + " " +
            (version ? platform::Utf16ToUtf8(version->fileVersion) + " (" +
                           platform::Utf16ToUtf8(version->description) + ")"
                     : std::string("without a version")) +
            "\n";
  }
  const bool written = WriteStandardOutput(text);
  if (loaded) session.loader.Shutdown();
  return loaded && written ? kExitDone : kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Kymora: the data-acquisition host that runs the Neuvane module"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string(),
                       "Print the versions of kymora and of the module libneuvane.so and exit");

  std::string moduleName = kDefaultModule;
  const std::string moduleHelp =
      "Module library: a file name looked up in $KYMORA_MODULE_PATH and the program's folder, or a "
      "path";

  std::string outFolder = "kymora-demo";
  CLI::App* demo = app.add_subcommand("demo",
                                      "Detect spikes in the built-in synthetic recording and write "
                                      "them with a summary into a folder");
  demo->add_option("--module", moduleName, moduleHelp)->capture_default_str();
  demo->add_option("--out", outFolder, "Folder for spikes.csv and summary.txt (made when missing)")
      ->type_name("DIR")
      ->capture_default_str();

  DetectOptions detectOptions;
  CLI::App* detect = app.add_subcommand(
      "detect",
      "Detect spikes by threshold crossing and print one CSV row per spike: "
      "record,tick,time,height,width,unit "
      "(records counted from 1, ticks from 0 inside the record, time in seconds from the start of "
      "the "
      "recording; height, width and unit stay empty while spikes carry no measurement)");
  detect
      ->add_option(
          "RECORDING", detectOptions.recording,
          "EDF, EDF+ or BDF file (named .edf or .bdf, or starting as one; read from the file as "
          "needed), or a text file of comma- or tab-separated columns (optional first line of "
          "names as `name` or `name (unit)`, a first column `time` in s, a blank line between "
          "records), `-` for text on the standard input; without it, the built-in synthetic "
          "recording")
      ->type_name("FILE");
  detect->add_option("--channel", detectOptions.channel, "Channel to search, counted from 1")
      ->type_name("N")
      ->required();
  detect
      ->add_option(
          "--threshold", detectOptions.threshold,
          "Detection threshold in the channel's units: a spike is triggered by the first sample at "
          "or above it that follows a sample below it (with negative polarity: at or below minus "
          "it, after one above)")
      ->type_name("V")
      ->capture_default_str();
  detect
      ->add_option("--pretrigger", detectOptions.pretrigger,
                   "Seconds of the spike window before the trigger")
      ->type_name("S")
      ->capture_default_str();
  detect
      ->add_option("--total", detectOptions.total,
                   "Seconds of the whole spike window; no new spike starts inside it")
      ->type_name("S")
      ->capture_default_str();
  detect
      ->add_option("--polarity", detectOptions.polarity,
                   "positive or negative: the direction of the spikes")
      ->type_name("positive|negative")
      ->capture_default_str();
  detect
      ->add_option("--mode", detectOptions.mode,
                   "monophasic or biphasic: how spikes are measured once a spike store sorts them")
      ->type_name("monophasic|biphasic")
      ->capture_default_str();
  detect
      ->add_option("--start", detectOptions.start,
                   "First position searched: R (record R) or R:T (tick T of record R)")
      ->type_name("R[:T]");
  detect
      ->add_option(
          "--end", detectOptions.end,
          "Position where the search stops, not included: R (after record R) or R:T (before tick "
          "T of record R); a spike whose window would pass the range's end is not reported")
      ->type_name("R[:T]");
  detect
      ->add_option("--csv", detectOptions.csv,
                   "Write the rows to this file instead of the standard output")
      ->type_name("FILE");
  detect
      ->add_option("--rate", detectOptions.rate,
                   "Samples per second of a text file without a time column; for a file with a "
                   "rate of its own, it must agree with that rate")
      ->type_name("HZ");
  detect
      ->add_option("--cache-mb", detectOptions.cacheMb,
                   "Memory for the samples of EDF and BDF files, in MB (default 64): how much of "
                   "the file is held at once, whatever its length")
      ->type_name("MB");
  detect->add_option("--module", moduleName, moduleHelp)->capture_default_str();

  // A word in the subcommand's place that names none is reported as such, not as a missing one.
  const auto namesSubcommand = [&app](const std::string& word) {
    return !app.get_subcommands([&word](const CLI::App* sub) { return sub->check_name(word); })
                .empty();
  };
  if (argc > 1 && argv[1][0] != '-' && !namesSubcommand(argv[1])) {
    std::fprintf(stderr,
                 "kymora: unknown subcommand \"%s\" (the subcommands are demo and detect; see "
                 "kymora --help)\n",
                 argv[1]);
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion&) {
    return RunVersion(kDefaultModule);
  } catch (const CLI::CallForHelp& e) {
    const int code = app.exit(e);
    return WriteStandardOutput("") ? code : kExitFailed;
  } catch (const CLI::CallForAllHelp& e) {
    const int code = app.exit(e);
    return WriteStandardOutput("") ? code : kExitFailed;
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    if (const size_t newline = what.find('\n'); newline != std::string::npos) what.resize(newline);
    std::fprintf(stderr, "kymora: %s (see kymora --help)\n", what.c_str());
    return kExitUsage;
  }
  if (demo->parsed()) return RunDemo(moduleName, outFolder);
  if (detect->parsed()) return RunDetect(detectOptions, moduleName);
  return kExitUsage;
}
