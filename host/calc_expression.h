// Calculation expressions as the host reads them: `Name(arg, ...)`, where an argument is a
// number, a channel ("ch3", "-ch3" negated; counted from 1) or the name of another calculation.
// The calculation engine parses with it; outside text never makes it throw anything but
// CalcExpressionError.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Kymora {

// CalcExpressionError: why a text is no expression, with the character position (from 1).
class CalcExpressionError : public std::runtime_error {
 public:
  CalcExpressionError(const std::string& what, size_t position)
      : std::runtime_error(what + " at character " + std::to_string(position)),
        position_(position) {}
  size_t Position() const { return position_; }

 private:
  size_t position_;
};

struct CalcArgument {
  enum class Kind { kNumber, kChannel, kName };
  Kind kind = Kind::kNumber;
  double number = 0.0;   // kNumber
  int channel = 0;       // kChannel, counted from 1
  bool negated = false;  // kChannel written "-chN"
  std::string name;      // kName: the calculation's name; also the argument's text as written
};

struct CalcExpression {
  std::string function;
  std::vector<CalcArgument> arguments;
};

// Longest text and most arguments an expression may have.
inline constexpr size_t kMaxExpressionLength = 65536;
inline constexpr size_t kMaxExpressionArguments = 256;

// ParseCalcExpression(): the expression a text holds, blanks allowed around every part. Numbers
// are read in the classic form ("0.25", "-1", "2e-3") whatever the locale; a name is letters,
// digits, '_' and inner blanks, or any text in double quotes (a quote inside written twice).
CalcExpression ParseCalcExpression(std::string_view text);

// ChannelsOfExpression(): the recorded channels (from 0) a text's arguments name, in order;
// none for text that is no expression.
std::vector<int> ChannelsOfExpression(std::string_view text);

}  // namespace Kymora
