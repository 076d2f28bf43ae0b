// kymora: the host program. `kymora analyze` analyses a recording through the Neuvane
// module's analysis document, worked through its commands as a person would; `open` reopens a
// saved analysis, `sample` analyses while a sampling run replays a recording, and `demo`
// drives the whole module on the built-in synthetic recording. `kymora classes` lists what the
// module registered, `kymora selftest` runs its unit tests; `kymora detect` finds spikes
// through the module's detector alone. Results go to the standard output and into files,
// status lines and errors to the standard error; the exit code is 0 when done, 1 when the work
// failed (bad data, output that cannot be written, a failed unit test, Ctrl-C) and 2 for bad
// usage.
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

#include "host/cli/analysis_commands.h"
#include "host/cli/classes_command.h"
#include "host/cli/command_line.h"
#include "host/cli/demo_command.h"
#include "host/cli/module_session.h"
#include "host/cli/selftest_command.h"
#include "host/cli/unit_channel.h"
#include "host/recording/recording_import.h"
#include "host/recording/synthetic_recording.h"
#include "host/spike_detect.h"
#include "platform/com/codepage.h"
#include "platform/win32/atomic_file.h"
#include "platform/win32/version_resource.h"

namespace {

using kymora_cli::kExitDone;
using kymora_cli::kExitFailed;
using kymora_cli::kExitUsage;
using kymora_cli::ParseDouble;
using kymora_cli::ParseInt;
using kymora_cli::ParsePosition;
using kymora_cli::UsageError;
using kymora_cli::WriteResultFile;
using kymora_cli::WriteStandardOutput;

// The detect options as the text typed on the command line. They stay strings so that SettingsOf()
// can quote the user's own words in an error, and so that an empty one can mean that the option
// was not given. The values set here are also the defaults that the help shows.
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

// Turns the option texts into detector settings and makes the checks that need no recording;
// CheckAgainstRecording() makes the others once it is loaded. A value refused here throws
// UsageError, which RunDetect() turns into the exit code for bad usage.
Kymora::DetectSettings SettingsOf(const DetectOptions& options) {
  Kymora::DetectSettings settings;
  settings.channel = ParseInt("--channel", options.channel, 1);
  settings.threshold = ParseDouble("--threshold", options.threshold);
  settings.pretrigger = ParseDouble("--pretrigger", options.pretrigger);
  settings.total = ParseDouble("--total", options.total);
  if (settings.pretrigger < 0.0)
    throw UsageError("--pretrigger: \"" + options.pretrigger + "\" is negative");
  // Written as a negated comparison so that a NaN, for which every ordering test is false, is
  // refused along with zero and negative values.
  if (!(settings.total > 0.0))
    throw UsageError("--total: \"" + options.total + "\" is not positive");
  // The trigger has to fall inside the window, so equal values are refused too. The defaults pass:
  // 0.001 s before the trigger out of 0.004 s in all.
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
  // A position not given stays unset, and CheckAgainstRecording() then takes that end of the
  // recording. The last argument tells ParsePosition() whether it reads the start or the end,
  // since R alone as an end covers the whole record.
  if (!options.start.empty()) settings.start = ParsePosition("--start", options.start, false);
  if (!options.end.empty()) settings.end = ParsePosition("--end", options.end, true);
  return settings;
}

// CheckPosition(): the position lies in the recording: its record exists and its tick is at
// most the record's end (R alone, as an end, stands for the whole record).
void CheckPosition(const std::string& option, const std::string& text,
                   const TickPosition& position, const Kymora::Recording& recording) {
  // Records are counted from 0 here and from 1 in what the user types and reads. With 3 records,
  // index 3 is refused as "no record 4".
  if (position.record >= recording.RecordCount()) {
    throw UsageError(option + ": no record " + std::to_string(position.record + 1) +
                     " (the recording has " + std::to_string(recording.RecordCount()) + ")");
  }
  const int32_t ticks = recording.Ticks(position.record);
  // INT32_MAX is the tick of an end given without one and is let through. A tick equal to the
  // record's length is accepted because the end is not included in the range: for 1000 ticks, 1000
  // passes and 1001 is refused. A start at 1000 passes as well and simply takes no samples from
  // that record.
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
  // Channels are counted from 1, so a number equal to the channel count is still valid.
  if (settings.channel > recording.ChannelCount()) {
    throw UsageError("--channel: no channel " + std::to_string(settings.channel) +
                     " (the recording has " + std::to_string(recording.ChannelCount()) + ")");
  }
  const int records = recording.RecordCount();
  // Not a UsageError: the data is at fault, not the command line, so the exit code is the one for
  // failed work. The test also has to come before the default end below, which would name record
  // -1 if there were none.
  if (records == 0) throw std::runtime_error("the recording holds no records");
  if (settings.start) CheckPosition("--start", options.start, *settings.start, recording);
  if (settings.end) CheckPosition("--end", options.end, *settings.end, recording);

  // Without options the range is the whole recording. The INT32_MAX tick is cut down to the last
  // record's length in the loop below.
  const TickPosition start = settings.start.value_or(TickPosition{0, 0});
  const TickPosition end = settings.end.value_or(TickPosition{INT32_MAX, records - 1});
  bool holdsSamples = false;
  // Looks for one record that gives the range at least one sample. The first record counts from
  // the start tick, the last up to the end tick, and those between count whole. From tick 900 of a
  // 900-tick record to tick 0 of the next, both give nothing (900 > 900 and 0 > 0 are false), so
  // the range is refused. An end in an earlier record than the start never enters the loop and is
  // refused the same way.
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
  // One record long enough for the window is sufficient; shorter ones beside it are no error.
  bool fits = false;
  for (int record = 0; record < records; ++record) {
    const double secondsPerTick = recording.Record(record).secondsPerTick;
    const int32_t ticks = recording.Ticks(record);
    // Rounds to the nearest tick, so that a quotient such as 39.9999 still counts as 40. At 0.0001
    // s per tick a total of 0.004 s needs 40 ticks: a record of 40 ticks fits the window, one of
    // 39 does not. Each record is measured with its own tick length.
    fits = fits || std::floor(settings.total / secondsPerTick + 0.5) <= ticks;
    // Kept in seconds because tick lengths may differ between records; it serves only the message
    // below.
    longest = std::max(longest, ticks * secondsPerTick);
  }
  if (!fits) {
    throw UsageError("--total: a window of " + options.total +
                     " s is longer than every record (the longest lasts " +
                     Kymora::FormatNumber(longest) + " s)");
  }
}

// Runs the detect subcommand and returns its exit code. The settings, the recording and the fit
// between them are checked before the module is loaded, so a mistake in the options is reported
// even where the module cannot be loaded. Nothing derived from std::exception leaves this
// function: each such error becomes one line on the standard error and an exit code.
int RunDetect(const DetectOptions& options, const std::string& moduleName) {
  try {
    const Kymora::DetectSettings settings = SettingsOf(options);
    Kymora::ImportOptions import;
    if (!options.rate.empty()) {
      import.rateHz = ParseDouble("--rate", options.rate);
      // The negated test refuses a NaN as well as zero and negative rates. Without the option,
      // import.rateHz keeps the value ImportOptions gives it.
      if (!(import.rateHz > 0.0)) throw UsageError("--rate: the sample rate must be positive");
    }
    if (!options.cacheMb.empty()) {
      // The shift by 20 turns megabytes into bytes: 64 becomes 67108864. The number is widened to
      // size_t first, because as a 32-bit int the result would overflow from 2048 MB on.
      const int megabytes = ParseInt("--cache-mb", options.cacheMb, 1);
      import.cache = std::make_shared<Kymora::BlockCache>(static_cast<size_t>(megabytes) << 20);
    }
    import.note = [](const std::string& note) { std::fprintf(stderr, "kymora: %s\n", note.c_str()); };
    // No file name selects the built-in recording. The import options, and with them the rate, the
    // cache and the notes, reach only a recording loaded from a file.
    Kymora::Recording recording = options.recording.empty()
                                      ? Kymora::MakeSyntheticRecording().recording
                                      : Kymora::LoadRecording(options.recording, import);
    CheckAgainstRecording(options, settings, recording);
    kymora_cli::ModuleSession session;
    if (!session.Load(moduleName)) return kExitFailed;
    if (options.csv.empty()) {
      // Rows go out as they are found, so that a long recording holds no list of its spikes;
      // the header waits for the detector to accept the settings.
      bool started = false;
      // The callback writes the header together with the first row, so settings that the detector
      // refuses leave the standard output empty instead of holding a header with nothing behind
      // it.
      Kymora::DetectSpikes(recording, settings, [&](const Kymora::DetectedSpike& spike) {
        if (!started) Kymora::WriteSpikeCsvHeader(std::cout);
        started = true;
        Kymora::WriteSpikeCsvRow(std::cout, spike);
        // Caught as it happens: the system's reason is still in errno, and no more is detected.
        if (std::ferror(stdout))
          throw std::runtime_error(std::string("cannot write the standard output: ") +
                                   std::strerror(errno != 0 ? errno : EIO));
      });
      // A search that finds no spike still gives a table: the header alone.
      if (!started) Kymora::WriteSpikeCsvHeader(std::cout);
      std::cout.flush();
      // The flush above pushes out the buffered rows, so that a failure appearing only then, such
      // as a full disk, still changes the exit code. The empty text adds nothing to the output;
      // the call is made for its result.
      if (!WriteStandardOutput("") || !std::cout) return kExitFailed;
    } else {
      // Unlike the branch above, this one gathers all spikes and formats them in memory first. If
      // the detection throws, WriteResultFile() has not been called, and no file is begun for a
      // partial result.
      const std::vector<Kymora::DetectedSpike> spikes = Kymora::DetectSpikes(recording, settings);
      std::ostringstream rows;
      Kymora::WriteSpikeCsv(rows, spikes);
      WriteResultFile("--csv", options.csv, rows.str());
      // The count goes to the standard error, as a status line and not a result.
      std::fprintf(stderr, "%zu spikes written to %s\n", spikes.size(), options.csv.c_str());
    }
    return kExitDone;
  } catch (const UsageError& error) {
    // Caught ahead of the general handler so that bad usage keeps an exit code of its own.
    std::fprintf(stderr, "kymora: %s\n", error.what());
    return kExitUsage;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kymora: %s\n", error.what());
    return kExitFailed;
  }
}

// RunVersion(): the host's version and the version the module's resources give.
int RunVersion(const std::string& moduleName) {
  // The text is gathered first and written in one go. The host's line goes out even when the
  // module does not load, but the exit code then still reports the failure.
  std::string text = std::string("kymora ") + KYMORA_VERSION + "\n";
  kymora_cli::ModuleSession session;
  const bool loaded = session.Load(moduleName);
  if (loaded) {
    // The resource is read while the session is alive, since leaving its scope may end the
    // module's stay in memory. A module that has no version resource is named "without a version",
    // which does not count as a failure.
    const std::optional<platform::ModuleVersion> version =
        platform::FindVersionResource(session.Loader().Handle(0));
    text += "module " + std::filesystem::path(session.Path()).filename().string() + " " +
            (version ? platform::Utf16ToUtf8(version->fileVersion) + " (" +
                           platform::Utf16ToUtf8(version->description) + ")"
                     : std::string("without a version")) +
            "\n";
  }
  const bool written = WriteStandardOutput(text);
  return loaded && written ? kExitDone : kExitFailed;
}

}  // namespace

// Declares every subcommand with its options, parses the command line once, then hands over to the
// function of the subcommand that was given. CLI11 keeps references to the variables bound here
// and fills them during the parse, so they have to live in main() itself, outside any inner block
// that ends before app.parse().
int main(int argc, char** argv) {
  CLI::App app{"Kymora: the data-acquisition host that runs the Neuvane module"};
  // Exactly one subcommand per run; the parse fails when there is none.
  app.require_subcommand(1);
  // CLI11 answers this flag by throwing CallForVersion. The handler after the parse makes the
  // text, because the module has to be loaded to learn its version.
  app.set_version_flag("--version", std::string(),
                       "Print the versions of kymora and of the module libneuvane.so and exit");

  // One variable serves the --module option of every subcommand, which works because a run takes
  // only one of them. It has to hold its default before the options are added, as
  // capture_default_str() copies the value for the help at that moment.
  std::string moduleName = kymora_cli::kDefaultModule;
  const std::string moduleHelp =
      "Module library: a file name looked up in $KYMORA_MODULE_PATH and the program's folder, or a "
      "path";

  kymora_cli::AnalysisOptions analyzeOptions;
  CLI::App* analyze = app.add_subcommand(
      "analyze",
      "Analyse a channel through the module's analysis document, as a person does in the host: "
      "the settings go in through the Settings dialog, then Analyze; writes spikes.csv and "
      "summary.txt into --out and prints the summary. On a terminal a progress bar is drawn on "
      "the standard error; Ctrl-C cancels (exit code 1)");
  // The analysis options are shared with sample, while the two calls after this one add the unit
  // options to analyze alone. Those need a further step after the parse, CollectUnitOptions().
  kymora_cli::AddAnalysisOptions(*analyze, analyzeOptions);
  kymora_cli::AddUnitOptions(*analyze);
  kymora_cli::AddUnitChannelOptions(*analyze, analyzeOptions);
  analyze->add_option("--module", moduleName, moduleHelp)->capture_default_str();

  std::string kymoFile;
  std::string openOut = ".";
  CLI::App* open = app.add_subcommand(
      "open",
      "Reopen a document saved by `analyze --save` (the module restores its analysis) and write "
      "the analysed channel's spikes.csv and summary.txt again");
  open->add_option("FILE", kymoFile, "The saved document (.kymo)")
      ->type_name("FILE.kymo")
      ->required();
  open->add_option("--out", openOut, "Folder for spikes.csv and summary.txt (made when missing)")
      ->type_name("DIR")
      ->capture_default_str();
  open->add_option("--module", moduleName, moduleHelp)->capture_default_str();

  // An object apart from analyzeOptions, since both subcommands bind their options before it is
  // known which one will run.
  kymora_cli::AnalysisOptions sampleOptions;
  // Handed to RunSample() as typed; nothing in main() checks that it is a number.
  std::string chunk;
  CLI::App* sample = app.add_subcommand(
      "sample",
      "Analyse while sampling: turn on Analyze while sampling, replay the recording into a new "
      "document as an acquisition would, chunk by chunk, and write spikes.csv and summary.txt of "
      "the sampled records; takes analyze's options");
  sample
      ->add_option("--chunk", chunk,
                   "Samples per channel in each arrival of data (the last one of a record may be "
                   "shorter)")
      ->type_name("N")
      ->required();
  kymora_cli::AddAnalysisOptions(*sample, sampleOptions);
  sample->add_option("--module", moduleName, moduleHelp)->capture_default_str();

  std::string outFolder = "kymora-demo";
  CLI::App* demo = app.add_subcommand(
      "demo",
      "Drive the whole module on the built-in synthetic recording (three units over noise on "
      "channel 1, a stimulus on channel 2) into a folder: analyze with a template unit of spike "
      "1 (spikes.csv, summary.txt), the seven views as pictures (views/), the data pad "
      "(datapad.tsv), Export to NeuroExplorer (spikes.nex), the unit's channel as CSV and EDF "
      "(unit-channel.csv, unit-channel.edf), the saved document (demo.kymo) reopened and "
      "checked to give the same spikes (reopened/), and the module's unit tests; a line per "
      "step on the standard output, exit code 1 at the first step that fails");
  demo->add_option("--module", moduleName, moduleHelp)->capture_default_str();
  demo->add_option("--out", outFolder, "Folder for the files (made when missing)")
      ->type_name("DIR")
      ->capture_default_str();

  CLI::App* classes = app.add_subcommand(
      "classes",
      "Load the module and list what it registered with the host, in registration order: every "
      "class object (type id, name, category; the host's own first), then the message classes "
      "(id, name), then the unit tests (name, author, time limit)");
  classes->add_option("--module", moduleName, moduleHelp)->capture_default_str();

  std::string selftestFilter;
  CLI::App* selftest = app.add_subcommand(
      "selftest",
      "List the unit tests the module registered (name, author, time limit), run them one by one "
      "and print each outcome with the time it took against its limit; exit code 1 when a test "
      "failed or overran its limit");
  selftest
      ->add_option("--filter", selftestFilter,
                   "Only the tests whose name contains this text (case matters)")
      ->type_name("TEXT");
  selftest->add_option("--module", moduleName, moduleHelp)->capture_default_str();

  // The initial values of this object become the defaults in the help, so a default is changed in
  // DetectOptions and nowhere else.
  DetectOptions detectOptions;
  CLI::App* detect = app.add_subcommand(
      "detect",
      "Detect spikes by threshold crossing and print one CSV row per spike: "
      "record,tick,time,height,width,unit,colour,description "
      "(records counted from 1, ticks from 0 inside the record, time in seconds from the start of "
      "the recording; height, width and unit stay empty while spikes carry no measurement; the "
      "colour the spike is drawn in as #RRGGBB and the module's description of it in quotes, "
      "which without a measurement gives height and width 0)");
  // Not marked as required: left out, the name stays empty and RunDetect() takes the synthetic
  // recording.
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
  // The allowed words are only shown here, not enforced by the parser. SettingsOf() compares them,
  // so a new word has to be added there as well as in this help; the same holds for --mode.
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
    // Given a filter, get_subcommands() searches all registered subcommands; without one it
    // returns those already parsed, of which there are none yet at this point.
    return !app.get_subcommands([&word](const CLI::App* sub) { return sub->check_name(word); })
                .empty();
  };
  // Only the first argument is looked at, and one that begins with a dash is left to the parser,
  // so --help and --version get through. An empty first argument counts as an unknown word.
  if (argc > 1 && argv[1][0] != '-' && !namesSubcommand(argv[1])) {
    // The names in this message are written out by hand, so a new subcommand has to be added here
    // too.
    std::fprintf(stderr,
                 "kymora: unknown subcommand \"%s\" (the subcommands are analyze, open, sample, "
                 "demo, classes, selftest and detect; see kymora --help)\n",
                 argv[1]);
    return kExitUsage;
  }
  // CLI11 reports requests for help or the version as exceptions derived from ParseError. Their
  // handlers have to stand before the one for ParseError, or such a request would end as bad
  // usage.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForVersion&) {
    // Describes the default module: the flag belongs to the program, not to a subcommand, so no
    // --module value is taken into account.
    return RunVersion(kymora_cli::kDefaultModule);
  } catch (const CLI::CallForHelp& e) {
    // exit() prints the help and returns the code for success. The empty write then checks the
    // standard output, so help that could not be written ends as a failure.
    const int code = app.exit(e);
    return WriteStandardOutput("") ? code : kExitFailed;
  } catch (const CLI::CallForAllHelp& e) {
    const int code = app.exit(e);
    return WriteStandardOutput("") ? code : kExitFailed;
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    // Keeps the first line only, so that the error stays a single status line with the hint behind
    // it. CLI11's own error codes are not used; each parse error gives the code for bad usage.
    if (const size_t newline = what.find('\n'); newline != std::string::npos) what.resize(newline);
    std::fprintf(stderr, "kymora: %s (see kymora --help)\n", what.c_str());
    return kExitUsage;
  }
  if (analyze->parsed()) {
    // Has to follow the parse and precede RunAnalyze(): it takes the unit options from the parsed
    // subcommand and completes analyzeOptions with them.
    kymora_cli::CollectUnitOptions(*analyze, analyzeOptions);
    return kymora_cli::RunAnalyze(analyzeOptions, moduleName);
  }
  if (open->parsed()) return kymora_cli::RunOpen(kymoFile, openOut, moduleName);
  if (sample->parsed()) return kymora_cli::RunSample(sampleOptions, chunk, moduleName);
  if (demo->parsed()) return kymora_cli::RunDemo(outFolder, moduleName);
  if (classes->parsed()) return kymora_cli::RunClasses(moduleName);
  if (selftest->parsed()) return kymora_cli::RunSelftest(selftestFilter, moduleName);
  if (detect->parsed()) return RunDetect(detectOptions, moduleName);
  // The parse has already refused a command line without a subcommand, so this is reached only if
  // one is added above without a branch of its own here.
  return kExitUsage;
}
