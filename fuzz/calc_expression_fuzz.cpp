// libFuzzer target for the calculation text `Name(arg, ...)`: the input is the text. It must be
// read or refused with a CalcExpressionError only; what is read must read the same when written
// back, and go through the engine's argument checks and parameter text, whose numbers must read
// back exactly.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "host/calc_engine.h"
#include "host/calc_expression.h"

namespace {

using Kymora::CalcArgument;
using Kymora::CalcExpression;
using Kind = CalcArgument::Kind;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool SameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameArgument(const CalcArgument& a, const CalcArgument& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Kind::kNumber: return SameNumber(a.number, b.number);
    case Kind::kChannel: return a.channel == b.channel && a.negated == b.negated;
    case Kind::kName: return a.name == b.name;
  }
  return false;
}

// The expression in a plain form: names quoted, numbers in their shortest exact digits.
std::string Write(const CalcExpression& expression) {
  std::string text = expression.function + "(";
  for (size_t i = 0; i < expression.arguments.size(); ++i) {
    const CalcArgument& argument = expression.arguments[i];
    if (i > 0) text += ", ";
    switch (argument.kind) {
      case Kind::kNumber: text += Kymora::FormatNumber(argument.number); break;
      case Kind::kChannel:
        text += (argument.negated ? "-ch" : "ch") + std::to_string(argument.channel);
        break;
      case Kind::kName:
        text += '"';
        for (char c : argument.name) text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
        break;
    }
  }
  return text + ")";
}

void CheckRead(const CalcExpression& expression, std::string_view text) {
  Check(!expression.function.empty() && expression.function.size() <= text.size());
  Check(expression.arguments.size() <= Kymora::kMaxExpressionArguments);
  for (const CalcArgument& argument : expression.arguments) {
    if (argument.kind == Kind::kNumber) Check(std::isfinite(argument.number));
    if (argument.kind == Kind::kChannel) Check(argument.channel >= 1);
    if (argument.kind == Kind::kName) Check(!argument.name.empty());
  }
  const std::string written = Write(expression);
  if (written.size() > Kymora::kMaxExpressionLength) return;
  const CalcExpression again = Kymora::ParseCalcExpression(written);
  Check(again.function == expression.function);
  Check(again.arguments.size() == expression.arguments.size());
  for (size_t i = 0; i < again.arguments.size(); ++i)
    Check(SameArgument(again.arguments[i], expression.arguments[i]));
}

// A function that takes the expression's arguments, as a registered class would describe
// itself: its first `sources` are sources, the rest numbers within [-bound, bound].
Kymora::CalcFunction FunctionFor(const CalcExpression& expression, int sources, bool leadingWord,
                                 double bound) {
  Kymora::CalcFunction function;
  function.name = expression.function;
  function.info.paramCount = static_cast<int32_t>(expression.arguments.size());
  function.info.values[0] = sources;
  function.info.values[1] = leadingWord ? Kymora::kFunctionTextLeadingWord : 0;
  for (size_t i = 0; i < expression.arguments.size(); ++i)
    function.parameters.push_back({"p" + std::to_string(i + 1), -bound, bound, 0});
  return function;
}

// The parameter text holds the leading word when asked, then a "0" per source when the word is
// there, then every number, each reading back to the argument's value.
void CheckParameterText(const Kymora::CalcFunction& function, const CalcExpression& expression) {
  const std::string text = Kymora::ComposeParameterText(function, expression);
  const bool leadingWord = (function.info.values[1] & Kymora::kFunctionTextLeadingWord) != 0;
  std::string_view rest = text;
  if (leadingWord) {
    Check(rest.substr(0, expression.function.size()) == expression.function);
    rest.remove_prefix(expression.function.size());
  }
  const size_t sources = static_cast<size_t>(function.SourceCount());
  for (size_t i = 0; i < expression.arguments.size(); ++i) {
    if (i < sources && !leadingWord) continue;
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    Check(error == std::errc());
    Check(SameNumber(value, i < sources ? 0.0 : expression.arguments[i].number));
    rest.remove_prefix(static_cast<size_t>(end - rest.data()));
  }
  Check(rest.empty());
}

void CheckEngineSteps(const CalcExpression& expression) {
  const int count = static_cast<int>(expression.arguments.size());
  for (int sources : {0, 1}) {
    if (sources > count) continue;
    // Unbounded numbers without sources, so that every number reaches the parameter text.
    const double bound = sources == 0 ? HUGE_VAL : 1000.0;
    for (bool leadingWord : {false, true}) {
      const Kymora::CalcFunction function = FunctionFor(expression, sources, leadingWord, bound);
      Check(function.Takes(expression.function));
      bool fits = true;
      try {
        Kymora::CheckArguments(function, expression, 4);
      } catch (const Kymora::CalcError&) {
        fits = false;
      }
      if (fits) CheckParameterText(function, expression);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CalcExpression expression;
  try {
    expression = Kymora::ParseCalcExpression(text);
  } catch (const Kymora::CalcExpressionError& error) {
    Check(error.Position() >= 1 && error.Position() <= text.size() + 1);
    return 0;
  } catch (...) {
    Check(false);  // outside text makes no other exception
  }
  try {
    CheckRead(expression, text);
    CheckEngineSteps(expression);
  } catch (...) {
    Check(false);  // a text read once reads again; the checks answer CalcError only
  }
  return 0;
}
