/*
 * Turns a text such as Mean(ch3, "a b", 0.5) into a function name and typed arguments in one pass.
 * Parse() reads the name, then calls Argument() between commas, which looks ahead to pick the
 * reader for a channel, quoted name, bare name or number. All readers share the cursor pos_ and
 * leave it just past what they took. The first mistake ends the parse with an exception carrying
 * its position, which ChannelsOfExpression() turns into an empty list.
 */
#include "host/calc_expression.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace Kymora {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  CalcExpression Parse() {
    if (text_.size() > kMaxExpressionLength) Fail("expression too long", 0);
    CalcExpression expression;
    SkipBlanks();
    // At() alone cannot tell the end from a NUL inside the text, so the position is checked too.
    if (At() == '\0' && pos_ >= text_.size()) Fail("empty expression", pos_);
    if (!IsLetter(At())) Fail("expected a function name", pos_);
    const size_t start = pos_;
    while (IsLetter(At()) || IsDigit(At())) ++pos_;
    expression.function = std::string(text_.substr(start, pos_ - start));
    SkipBlanks();
    if (At() != '(') Fail("expected '(' after " + expression.function, pos_);
    ++pos_;
    SkipBlanks();
    if (At() == ')') {
      ++pos_;
    } else {
      while (true) {
        // Checked before the next argument is read: the 256th is still taken, the 257th refused at
        // its first character.
        if (expression.arguments.size() == kMaxExpressionArguments)
          Fail("too many arguments", pos_);
        expression.arguments.push_back(Argument());
        SkipBlanks();
        if (At() == ',') {
          ++pos_;
          SkipBlanks();
          continue;
        }
        if (At() == ')') {
          ++pos_;
          break;
        }
        Fail(pos_ >= text_.size() ? "missing ')'" : "expected ',' or ')'", pos_);
      }
    }
    SkipBlanks();
    if (pos_ < text_.size()) Fail("unexpected text after ')'", pos_);
    return expression;
  }

 private:
  [[noreturn]] void Fail(const std::string& what, size_t pos) const {
    throw CalcExpressionError(what, pos + 1);
  }

  // The character at the position; '\0' past the end (a NUL inside is refused where it stands).
  char At() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  // Needs a digit right after the two letters: ch3 and CH3 match, while chart and "ch 3" stay
  // names.
  bool ChannelAhead(size_t at) const {
    return at + 2 < text_.size() && (text_[at] == 'c' || text_[at] == 'C') &&
           (text_[at + 1] == 'h' || text_[at + 1] == 'H') && IsDigit(text_[at + 2]);
  }

  CalcArgument Argument() {
    const size_t start = pos_;
    // Channels are tested first because ch3 also starts like a name and -ch3 like a number. The
    // minus must touch the channel: "- ch3" goes to Number() and is refused.
    const bool negated = At() == '-' && ChannelAhead(pos_ + 1);
    if (negated || ChannelAhead(pos_)) return Channel(start, negated);
    if (At() == '"') return Quoted(start);
    if (IsLetter(At())) return Name(start);
    if (IsDigit(At()) || At() == '-' || At() == '+' || At() == '.') return Number(start);
    Fail(pos_ >= text_.size() ? "missing argument" : "expected an argument", pos_);
  }

  CalcArgument Channel(size_t start, bool negated) {
    pos_ += negated ? 3 : 2;
    const size_t digits = pos_;
    while (IsDigit(At())) ++pos_;
    CalcArgument argument;
    argument.kind = CalcArgument::Kind::kChannel;
    argument.negated = negated;
    const auto [end, error] =
        std::from_chars(text_.data() + digits, text_.data() + pos_, argument.channel);
    // Refuses ch0 as well as digits too large for an int, which from_chars reports as an error.
    if (error != std::errc() || argument.channel < 1) Fail("invalid channel number", digits);
    // "ch3x" is neither a channel nor a name.
    if (IsLetter(At())) Fail("invalid channel", start);
    argument.name = std::string(text_.substr(start, pos_ - start));
    return argument;
  }

  CalcArgument Number(size_t start) {
    size_t from = pos_;
    // from_chars takes a leading minus but no plus, so the plus is stepped over; the check below
    // then refuses +-5, which would otherwise read as -5.
    if (At() == '+') ++from;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text_.data() + from, text_.data() + text_.size(),
                                              value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) Fail("number out of range", start);
    if (error != std::errc() || (from > pos_ && text_[from] == '-') || !std::isfinite(value))
      Fail("invalid number", start);
    pos_ = static_cast<size_t>(end - text_.data());
    // Letters glued to a number ("1.5x", "inf") are no number.
    if (IsLetter(At()) || IsDigit(At()) || At() == '.') Fail("invalid number", start);
    CalcArgument argument;
    argument.number = value;
    argument.name = std::string(text_.substr(start, pos_ - start));
    return argument;
  }

  CalcArgument Name(size_t start) {
    size_t last = pos_;
    // last marks the latest character that is not a blank, so inner blanks stay and trailing ones
    // are given back: "Peak force )" yields "Peak force". A tab ends the name.
    while (IsLetter(At()) || IsDigit(At()) || At() == ' ') {
      if (At() != ' ') last = pos_;
      ++pos_;
    }
    pos_ = last + 1;
    CalcArgument argument;
    argument.kind = CalcArgument::Kind::kName;
    argument.name = std::string(text_.substr(start, pos_ - start));
    return argument;
  }

  CalcArgument Quoted(size_t start) {
    ++pos_;
    CalcArgument argument;
    argument.kind = CalcArgument::Kind::kName;
    while (true) {
      if (pos_ >= text_.size()) Fail("missing closing '\"'", start);
      const char c = text_[pos_++];
      if (c == '"') {
        // A doubled quote stands for one quote in the name, so "a""b" yields a"b; a single one
        // closes it.
        if (At() != '"') break;
        ++pos_;
      }
      argument.name += c;
    }
    if (argument.name.empty()) Fail("empty name", start);
    return argument;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

CalcExpression ParseCalcExpression(std::string_view text) { return Parser(text).Parse(); }

std::vector<int> ChannelsOfExpression(std::string_view text) {
  std::vector<int> channels;
  if (text.empty()) return channels;
  try {
    // The whole text is parsed before the first channel is added, so a late mistake gives no
    // partial list. Repeats stay and the sign is dropped: f(ch3, -ch1, ch3) gives 2, 0, 2.
    for (const CalcArgument& argument : ParseCalcExpression(text).arguments)
      if (argument.kind == CalcArgument::Kind::kChannel) channels.push_back(argument.channel - 1);
  } catch (const CalcExpressionError&) {
  }
  return channels;
}

}  // namespace Kymora
