/*
 * Turns the typed text of the view options into a ViewPictureOptions in two stages. AddViewOptions
 * has CLI11 store each value as a string in a ViewOutputOptions; ViewPicturesOf later checks and
 * converts those strings, handing the paging and the statistics to their own parsers. An empty bin
 * width, paging or statistics text means the option was not given, and its field in the result is
 * then left as constructed. The checks run in a fixed order, and the first bad value found ends
 * the reading with a UsageError.
 */
#include "host/cli/view_options.h"

#include <sstream>
#include <vector>

#include "host/cli/command_line.h"

namespace kymora_cli {

namespace {

// The statistics the panes' headers show, by name, in the order of their flag bits.
constexpr const char* kStatistics[] = {"mean-x", "sd-x",   "sem-x", "min-y",
                                       "max-y",  "mean-y", "sd-y"};

// Sets one bit per name, at the name's index in kStatistics: "mean-x,sem-x" gives 1 | 4 = 5, and a
// repeated name changes nothing. For "all" the result is -1, which has every bit set. The words
// all and none count only as the whole text; inside a list they are refused like an unknown name,
// and so is an empty name between two commas.
int ParseStatistics(const std::string& text) {
  if (text == "all") return -1;
  if (text == "none") return 0;
  int flags = 0;
  std::istringstream names(text);
  std::string name;
  while (std::getline(names, name, ',')) {
    int bit = -1;
    // The bound is the length of kStatistics and has to grow with it, or a name added at the end
    // is never matched.
    for (int i = 0; i < 7; ++i)
      if (name == kStatistics[i]) bit = i;
    if (bit < 0)
      throw UsageError("--statistics: \"" + name +
                       "\" is none of all, none, mean-x, sd-x, sem-x, min-y, max-y, mean-y, sd-y");
    flags |= 1 << bit;
  }
  return flags;
}

// Splits the text at its first colon: "blocks:20" becomes mode "blocks" and value "20", which sets
// pagingMode 1 with 20 blocks per page. Without a colon, find() gives npos, so substr() takes the
// whole text as the mode and the value stays empty, which need() reports for the modes that want a
// number.
void ParsePaging(const std::string& text, Kymora::ViewPictureOptions& out) {
  const size_t colon = text.find(':');
  const std::string mode = text.substr(0, colon);
  const std::string value = colon == std::string::npos ? std::string() : text.substr(colon + 1);
  const auto need = [&](const char* what) {
    if (value.empty())
      throw UsageError("--paging: \"" + text + "\" needs " + what + " after \"" + mode + ":\"");
  };
  // The colon is tested too, so "none:" or "none:5" falls through to the error at the end.
  if (mode == "none" && colon == std::string::npos) {
    out.pagingMode = 0;
  } else if (mode == "blocks") {
    need("the blocks per page");
    out.pagingMode = 1;
    out.blocksPerPage = ParseInt("--paging", value, 1);
  } else if (mode == "duration") {
    need("the seconds per page");
    out.pagingMode = 2;
    const double seconds = ParseDouble("--paging", value);
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused as well.
    if (!(seconds > 0.0)) throw UsageError("--paging: \"" + value + "\" is not positive");
    out.fixedDuration = seconds;
  } else if (mode == "stimulus") {
    need("the sweeps per page");
    out.pagingMode = 3;
    out.sweepsPerPage = ParseInt("--paging", value, 1);
  } else {
    throw UsageError("--paging: \"" + text +
                     "\" is none of none, blocks:N, duration:S and stimulus:N");
  }
}

}  // namespace

// CLI11 keeps references to the strings in options and fills them during parsing, so options must
// outlive the parse.
void AddViewOptions(CLI::App& command, ViewOutputOptions& options) {
  command
      .add_option("--views", options.views,
                  "Also open each of the module's analysis views once the analysis is done and "
                  "write it into this folder: NAME.png as painted on screen, NAME.svg and "
                  "NAME.txt (the picture and the text the view copies) and NAME.pdf (its print), "
                  "the copy and the print when the view offers them; made when missing")
      ->type_name("DIR");
  command
      .add_option("--view", options.view,
                  "With --views: only this view (amplitude, interval, ratemeter, psth, "
                  "autocorrelation, crosscorrelation, discriminator)")
      ->type_name("NAME");
  command.add_option("--size", options.size, "With --views: the views' size on screen, in pixels")
      ->type_name("WxH")
      ->capture_default_str();
  command
      .add_option("--bin-width", options.binWidth,
                  "With --views: the histogram views' bin width (in the x units of each view)")
      ->type_name("W");
  command
      .add_option("--paging", options.paging,
                  "With --views: the histogram views' pages: none, a page every N records "
                  "(blocks:N), every S seconds (duration:S) or every N stimulus sweeps "
                  "(stimulus:N)")
      ->type_name("MODE");
  command
      .add_option("--statistics", options.statistics,
                  "With --views: the statistics the panes show: all, none, or a comma-separated "
                  "list of mean-x, sd-x, sem-x, min-y, max-y, mean-y, sd-y")
      ->type_name("LIST");
}

std::optional<Kymora::ViewPictureOptions> ViewPicturesOf(const ViewOutputOptions& options) {
  if (options.views.empty()) {
    // --size is not in this list: it starts as 800x500, so its text cannot show whether it was
    // typed.
    const std::pair<const std::string*, const char*> alone[] = {
        {&options.view, "--view"},
        {&options.binWidth, "--bin-width"},
        {&options.paging, "--paging"},
        {&options.statistics, "--statistics"}};
    for (const auto& [value, name] : alone)
      if (!value->empty()) throw UsageError(std::string(name) + " is given without --views");
    return std::nullopt;
  }
  Kymora::ViewPictureOptions out;
  out.folder = options.views;
  out.view = options.view;
  const size_t x = options.size.find('x');
  if (x == std::string::npos)
    throw UsageError("--size: \"" + options.size + "\" is not of the form WxH");
  // "800x500" has its x at index 3, so the width is read from "800" and the height from "500".
  out.width = ParseInt("--size", options.size.substr(0, x), 1);
  out.height = ParseInt("--size", options.size.substr(x + 1), 1);
  constexpr int kLargest = 8192;
  if (out.width > kLargest || out.height > kLargest)
    throw UsageError("--size: \"" + options.size + "\" is larger than 8192x8192");
  if (!options.binWidth.empty()) {
    const double width = ParseDouble("--bin-width", options.binWidth);
    // The negated test refuses NaN along with widths that are too small.
    if (!(width >= 1e-7))
      throw UsageError("--bin-width: \"" + options.binWidth + "\" is below 1e-7");
    out.binWidth = width;
  }
  if (!options.paging.empty()) ParsePaging(options.paging, out);
  if (!options.statistics.empty()) out.statisticsFlags = ParseStatistics(options.statistics);
  return out;
}

}  // namespace kymora_cli
