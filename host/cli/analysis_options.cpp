/*
 * Keeps the analysis options as typed text and turns them into checked values in stages. The Add
 * functions declare them on a CLI11 command, and after parsing CollectUnitOptions copies out the
 * unit options in the order typed. ChoiceOf and UnitDrawingsOf then read the text and refuse what
 * is wrong in itself, and CheckAgainstRecording, which needs the loaded recording, refuses what
 * does not fit it. Channels stay counted from 1 throughout, while records inside a selection are
 * counted from 0 once parsed. Most refusals are a UsageError that names the option.
 */
#include "host/cli/analysis_options.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "host/calc_engine.h"
#include "host/cli/command_line.h"
#include "host/recording/recording_import.h"
#include "host/recording/synthetic_recording.h"

namespace kymora_cli {

// CLI11 binds each option to a field by reference, so the options object must outlive the
// command's parsing. The defaults shown in the help are captured here from the fields' current
// values, so changing an initializer in AnalysisOptions changes the help as well.
void AddAnalysisOptions(CLI::App& command, AnalysisOptions& options) {
  // Not marked as required: when it is left out the field stays empty, which LoadRecordingOf takes
  // as the request for the synthetic recording.
  command
      .add_option("RECORDING", options.recording,
                  "EDF, EDF+ or BDF file (named .edf or .bdf, or starting as one; read from the "
                  "file as needed), or a text file of comma- or tab-separated columns (optional "
                  "first line of names as `name` or `name (unit)`, a first column `time` in s, a "
                  "blank line between records), `-` for text on the standard input; without it, "
                  "the built-in synthetic recording")
      ->type_name("FILE");
  command.add_option("--channel", options.channel, "Channel to analyse, counted from 1")
      ->type_name("N")
      ->capture_default_str();
  command
      .add_option("--threshold", options.threshold,
                  "Detection threshold in the values of the channel's samples: a spike is "
                  "triggered by the first sample at or above it that follows a sample below it "
                  "(with negative polarity: at or below minus it, after one above); the settings "
                  "dialog keeps nine significant digits")
      ->type_name("V")
      ->capture_default_str();
  command
      .add_option("--pretrigger", options.pretrigger,
                  "Seconds of the spike window before the trigger (at most 100)")
      ->type_name("S")
      ->capture_default_str();
  command
      .add_option("--total", options.total,
                  "Seconds of the whole spike window, above --pretrigger and at most 100; no new "
                  "spike starts inside it")
      ->type_name("S")
      ->capture_default_str();
  command
      .add_option("--polarity", options.polarity,
                  "positive or negative: the direction of the spikes")
      ->type_name("positive|negative")
      ->capture_default_str();
  // The delimiter and take_all together make both spellings equal: `--mode biphasic,frequency` and
  // `--mode biphasic --mode frequency` each leave modes holding biphasic and frequency. The words
  // are not checked here but in ChoiceOf.
  command
      .add_option("--mode", options.modes,
                  "How each spike is measured: monophasic (height = the window's peak, width = "
                  "time between the half-height crossings around it) or biphasic (height = peak "
                  "to the lowest sample after it, width = time from the peak to that trough; the "
                  "default); with --unit-channel also what the unit channel holds: spikes (the "
                  "default) or frequency, given as a second --mode or after a comma")
      ->type_name("monophasic|biphasic[,spikes|frequency]")
      ->delimiter(',')
      ->take_all();
  command
      .add_option("--selection", options.selection,
                  "Analyse only this stretch, made the host's selection: from record R tick T "
                  "to record R tick T, the end not included (records counted from 1, ticks from "
                  "0 inside the record; R alone starts at the record's first tick, or ends with "
                  "its last); without it, the whole channel")
      ->type_name("R:T-R:T");
  command
      .add_option("--out", options.out,
                  "Folder for spikes.csv (record,tick,time,height,width,unit,colour,description: "
                  "records counted from 1, ticks from 0 inside the record, time in seconds from "
                  "the start of the recording, height in the channel's values, width in seconds, "
                  "unit empty when unassigned, the colour the spike is drawn in as #RRGGBB and "
                  "the module's description of it in quotes) and summary.txt (spikes per record "
                  "and unit); made when missing")
      ->type_name("DIR")
      ->capture_default_str();
  command
      .add_option("--nex", options.nex,
                  "Also export the channel's spikes as a NeuroExplorer file, through Export to "
                  "NeuroExplorer (a neuron variable per unit and the start times of the records "
                  "holding spikes)")
      ->type_name("FILE");
  command
      .add_option("--save", options.save,
                  "Also save the analysed document as a Kymora document (.kymo) that "
                  "`kymora open` reopens; it names the recording's file, which must stay")
      ->type_name("FILE.kymo");
  command
      .add_option("--datapad", options.datapad,
                  "Also open all of the module's analysis views together (the Rate Meter first, "
                  "which analyses the channel again) and write the host's data pad of the "
                  "analysed document as tab-separated text: a row per data-pad function with its "
                  "number, group, name, short name, value (blank when it has none) and units")
      ->type_name("FILE.tsv");
  AddViewOptions(command, options.pictures);
  AddViewSourceOptions(command, options.sources);
}

// These two options are bound to no field: their values stay inside the CLI11 options until
// CollectUnitOptions fetches them. One vector per option would lose the order between contours and
// templates, which decides the order the units are made in. Each occurrence takes one value, and
// TakeAll keeps the values of repeated occurrences.
void AddUnitOptions(CLI::App& command) {
  command
      .add_option("--contour",
                  "After Analyze, open the Discriminator, drag the lasso through these points in "
                  "its scatter plot (widths in ms, heights in the channel's values as "
                  "--threshold takes them; at least three, all inside the plot as it opens) and "
                  "press Add Unit: a contour unit of the spikes inside the polygon")
      ->type_name("W:H,W:H,...")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  command
      .add_option("--template",
                  "After Analyze, open the Discriminator, click spike N (counted from 1 as in "
                  "spikes.csv) in its scatter plot and press Add Unit: a template unit of the "
                  "spike the click selects, the nearest to that point. With --contour, the units "
                  "are made in the order given")
      ->type_name("N")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// Rebuilds the typed order by walking parse_order(), which names an option once per occurrence,
// with a counter per option pointing at its next value. For `--template 3 --contour A --template
// 5` the result is (--template, 3), (--contour, A), (--template, 5). It must run after the command
// has been parsed.
void CollectUnitOptions(const CLI::App& command, AnalysisOptions& options) {
  options.units.clear();
  size_t contours = 0;
  size_t templates = 0;
  // Null when the command does not declare the option; the comparisons in the loop then never
  // match, so results() is not reached through a null pointer.
  const CLI::Option* contour = command.get_option_no_throw("--contour");
  const CLI::Option* spike = command.get_option_no_throw("--template");
  for (const CLI::Option* option : command.parse_order()) {
    if (option == contour && contours < contour->results().size())
      options.units.emplace_back("--contour", contour->results()[contours++]);
    else if (option == spike && templates < spike->results().size())
      options.units.emplace_back("--template", spike->results()[templates++]);
  }
}

// The order of options.units is kept. Each drawing fills either its points or its spike, and the
// contour flag tells which one counts; the typed text goes along with both.
std::vector<UnitDrawing> UnitDrawingsOf(const AnalysisOptions& options) {
  std::vector<UnitDrawing> drawings;
  for (const auto& [option, value] : options.units) {
    UnitDrawing drawing;
    drawing.text = value;
    drawing.contour = option == "--contour";
    if (drawing.contour)
      drawing.points = ParseContour(value);
    else
      drawing.spike = ParseInt(option, value, 1);
    drawings.push_back(std::move(drawing));
  }
  return drawings;
}

namespace {

// Splits at the single dash, so "2:100-3:50" becomes "2:100" and "3:50". A second dash is refused,
// which also rules out negative numbers. The last argument tells ParsePosition which side it
// reads, since a record without a tick means its beginning at the start and its end at the end.
Selection ParseSelection(const std::string& text) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos || text.find('-', dash + 1) != std::string::npos)
    throw UsageError("--selection: \"" + text + "\" is not of the form R:T-R:T");
  return Selection{ParsePosition("--selection", text.substr(0, dash), false),
                   ParsePosition("--selection", text.substr(dash + 1), true)};
}

// CheckPosition(): the position's record exists and its tick lies in it (its end included).
void CheckPosition(const std::string& text, TickPosition& position,
                   const Kymora::Recording& recording) {
  // The parsed record counts from 0, hence the 1 added back for the message.
  if (position.record >= recording.RecordCount()) {
    throw UsageError("--selection: no record " + std::to_string(position.record + 1) +
                     " (the recording has " + std::to_string(recording.RecordCount()) + ")");
  }
  const int32_t ticks = recording.Ticks(position.record);
  // INT32_MAX stands for an end typed without a tick, whose value is known only now: in a record
  // of 5000 ticks it becomes 5000. A tick equal to the count passes the next check because the end
  // of a selection is not included.
  if (position.tick == INT32_MAX) position.tick = ticks;
  if (position.tick > ticks) {
    throw UsageError("--selection: \"" + text + "\" lies past the end of record " +
                     std::to_string(position.record + 1) + " (" + std::to_string(ticks) + " ticks)");
  }
}

}  // namespace

// Makes the checks that need no recording, so the result is not complete: CheckAgainstRecording
// must still see it, both to compare it with the data and to fill in an open selection end.
DetectionChoice ChoiceOf(const AnalysisOptions& options) {
  DetectionChoice choice;
  choice.channel = ParseInt("--channel", options.channel, 1);
  choice.threshold = ParseDouble("--threshold", options.threshold);
  choice.pretrigger = ParseDouble("--pretrigger", options.pretrigger);
  choice.total = ParseDouble("--total", options.total);
  // The dialog's fields take at most 100000 ms.
  constexpr double kLongestWindow = 100.0;
  if (choice.pretrigger < 0.0)
    throw UsageError("--pretrigger: \"" + options.pretrigger + "\" is negative");
  // Written as a negated comparison so that a NaN is refused too; `total <= 0` would let it
  // through. The comparison of --pretrigger with --total below does the same for a NaN pretrigger.
  // It also keeps the pretrigger under 100 s, because the total is already limited to that.
  if (!(choice.total > 0.0)) throw UsageError("--total: \"" + options.total + "\" is not positive");
  if (choice.total > kLongestWindow)
    throw UsageError("--total: \"" + options.total + "\" is longer than 100 s");
  if (!(choice.pretrigger < choice.total)) {
    throw UsageError("--pretrigger: " + options.pretrigger + " s is not below --total (" +
                     options.total + " s)");
  }
  if (options.polarity != "positive" && options.polarity != "negative")
    throw UsageError("--polarity: \"" + options.polarity + "\" is neither positive nor negative");
  choice.negative = options.polarity == "negative";
  // Checks each word on its own; two words that contradict each other are left to ModeOf. The
  // words for the unit channel are refused without --unit-channel, as they would otherwise have no
  // effect.
  for (const std::string& mode : options.modes) {
    if (mode == "spikes" || mode == "frequency") {
      if (options.unitChannel.empty())
        throw UsageError("--mode: " + mode + " is what a unit channel holds: give --unit-channel");
    } else if (mode != "monophasic" && mode != "biphasic") {
      throw UsageError("--mode: \"" + mode + "\" is neither monophasic nor biphasic" +
                       (options.unitChannel.empty() ? "" : " (nor spikes nor frequency)"));
    }
  }
  // Only the measuring pair is settled here. A spikes or frequency in the same list matches
  // neither name and is ignored by this call.
  choice.biphasic = ModeOf(options, "monophasic", "biphasic", "biphasic") == "biphasic";
  if (!options.selection.empty()) choice.selection = ParseSelection(options.selection);
  return choice;
}

// Works on one pair of words at a time, so the same list can be asked about separate questions.
// Repeating a word is harmless: "biphasic,biphasic" gives biphasic, and only both words of the
// pair together are an error.
std::string ModeOf(const AnalysisOptions& options, const char* first, const char* second,
                   const char* fallback) {
  const bool hasFirst = std::count(options.modes.begin(), options.modes.end(), first) > 0;
  const bool hasSecond = std::count(options.modes.begin(), options.modes.end(), second) > 0;
  if (hasFirst && hasSecond)
    throw UsageError(std::string("--mode: ") + first + " and " + second + " are both given");
  return hasFirst ? first : hasSecond ? second : fallback;
}

// Changes the choice as well as checking it: an open selection end gets its real tick. The options
// must be the ones the choice was read from, since the selection's text is split again for the
// messages.
void CheckAgainstRecording(DetectionChoice& choice, const AnalysisOptions& options,
                           const Kymora::Recording& recording) {
  if (choice.channel > recording.ChannelCount()) {
    throw UsageError("--channel: no channel " + std::to_string(choice.channel) +
                     " (the recording has " + std::to_string(recording.ChannelCount()) + ")");
  }
  const int records = recording.RecordCount();
  // Tested before the window check, which would otherwise blame --total for an empty recording. It
  // is not a UsageError because no option is at fault.
  if (records == 0) throw std::runtime_error("the recording holds no records");
  if (choice.selection) {
    // The dash is certain to be there: a selection in the choice means ParseSelection has already
    // found exactly one.
    const size_t dash = options.selection.find('-');
    CheckPosition(options.selection.substr(0, dash), choice.selection->start, recording);
    CheckPosition(options.selection.substr(dash + 1), choice.selection->end, recording);
    // Compared only after both positions are checked, when an open end has its real tick instead
    // of INT32_MAX. Equal positions are refused, as the end is not included.
    if (!(choice.selection->start < choice.selection->end))
      throw UsageError("--selection: \"" + options.selection + "\" holds no samples");
  }
  // The window in whole ticks, as the detector rounds it.
  double longest = 0.0;
  // One record long enough for the window is sufficient; shorter ones do not cause a refusal. Each
  // record has its own tick length, so the window is converted anew: 0.004 s at 0.0001 s per tick
  // is floor(40 + 0.5) = 40 ticks, which fits a record of 40 ticks but not one of 39.
  bool fits = false;
  for (int record = 0; record < records; ++record) {
    const double secondsPerTick = recording.Record(record).secondsPerTick;
    const int32_t ticks = recording.Ticks(record);
    fits = fits || std::floor(choice.total / secondsPerTick + 0.5) <= ticks;
    // Needed only for the message below.
    longest = std::max(longest, ticks * secondsPerTick);
  }
  if (!fits) {
    throw UsageError("--total: a window of " + options.total +
                     " s is longer than every record (the longest lasts " +
                     Kymora::FormatNumber(longest) + " s)");
  }
}

Kymora::Recording LoadRecordingOf(const std::string& recording) {
  if (recording.empty()) return std::move(Kymora::MakeSyntheticRecording().recording);
  // Import notes go to the standard error, which keeps them out of the summary on the standard
  // output.
  Kymora::ImportOptions import;
  import.note = [](const std::string& note) { std::fprintf(stderr, "kymora: %s\n", note.c_str()); };
  return Kymora::LoadRecording(recording, import);
}

// The two special spellings are the ones the RECORDING option defines; anything else is a path and
// is shown as typed.
std::string RecordingName(const std::string& recording) {
  if (recording.empty()) return "the synthetic recording";
  if (recording == "-") return "the standard input";
  return recording;
}

}  // namespace kymora_cli
