/*
 * Turns the text of a channel calculation into a kind, a number and a source name, then computes
 * its values for stretches of one record's ticks. Parsing tries a plain number first and the
 * function grammar after it. The ComputedRecord constructor rounds the event positions to ticks
 * once and, for the frequency, works out the value held from each; Evaluate only reads those
 * lists, so stretches may be asked for in any order.
 */
#include "host/computed_expression.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "host/calc_engine.h"
#include "host/calc_expression.h"

namespace Kymora {
namespace {

// Folds ASCII letters only, whatever the locale. The sizes are compared first because std::equal
// reads as many characters from b as a has.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's text. The trimming is needed because from_chars does not
// skip leading white space.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The event channel an argument names: a calculation, never a recorded channel or a number.
std::string SourceName(const CalcExpression& expression, const CalcArgument& argument) {
  if (argument.kind != CalcArgument::Kind::kName)
    throw CalcError(expression.function + " reads an event channel, not " + argument.name);
  return argument.name;
}

// The tick nearest a position; far positions are held at the ends of the grid's range.
int64_t NearestTick(double position) {
  // 9.0e18 lies below 2^63, so the cast cannot overflow. Halves go up: 2.5 gives 3 and -2.5 gives
  // -2. A NaN would pass through the clamp, so callers drop it first.
  constexpr double kFar = 9.0e18;
  return static_cast<int64_t>(std::floor(std::clamp(position + 0.5, -kFar, kFar)));
}

}  // namespace

ComputedExpression ParseComputedExpression(std::string_view text) {
  ComputedExpression result;
  const std::string_view trimmed = Trimmed(text);
  double constant = 0.0;
  const auto [end, error] =
      std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), constant);
  // The number must use up the whole text: "12 Hz" stops after 12 and goes on to the function
  // parser, as does a number too large for a double.
  if (!trimmed.empty() && error == std::errc() && end == trimmed.data() + trimmed.size()) {
    // from_chars also reads "inf" and "nan", which are refused here.
    if (!std::isfinite(constant)) throw CalcError("the constant " + std::string(trimmed) + " is not finite");
    result.value = constant;
    return result;
  }
  const CalcExpression expression = ParseCalcExpression(text);
  const std::string& function = expression.function;
  if (SameName(function, "eventinterp")) {
    if (expression.arguments.size() != 2)
      throw CalcError("eventinterp takes an event channel and a value");
    const CalcArgument& value = expression.arguments[1];
    if (value.kind != CalcArgument::Kind::kNumber)
      throw CalcError("eventinterp's value must be a number, not " + value.name);
    result.kind = ComputedExpression::Kind::kEventValue;
    result.value = value.number;
    result.source = SourceName(expression, expression.arguments[0]);
    return result;
  }
  if (SameName(function, "EventFrequency")) {
    if (expression.arguments.size() != 1) throw CalcError("EventFrequency takes an event channel");
    result.kind = ComputedExpression::Kind::kEventFrequency;
    result.source = SourceName(expression, expression.arguments[0]);
    return result;
  }
  throw CalcError("a computed channel cannot use the function " + function);
}

ComputedRecord::ComputedRecord(const ComputedExpression& expression,
                               const std::vector<double>& positions, double secondsPerTick)
    : kind_(expression.kind), value_(expression.value) {
  // A constant needs no events, so both lists stay empty.
  if (kind_ == ComputedExpression::Kind::kConstant) return;
  ticks_.reserve(positions.size());
  if (kind_ == ComputedExpression::Kind::kEventFrequency) held_.reserve(positions.size());
  double previous = 0.0;
  for (const double position : positions) {
    // An event without a place on the grid has no tick and no interval.
    if (!std::isfinite(position)) continue;
    // For the frequency, ticks_ and held_ grow together, so held_[i] belongs to ticks_[i];
    // Evaluate relies on this.
    ticks_.push_back(NearestTick(position));
    if (kind_ != ComputedExpression::Kind::kEventFrequency) continue;
    double held = 0.0;
    if (!held_.empty()) {
      // Two events at one time give no interval: the frequency before stays.
      const double interval = (position - previous) * secondsPerTick;
      // The interval comes from the exact positions, not the rounded ticks. With 0.001 s per tick,
      // events at 100 and 350 are 0.25 s apart and give 4.
      held = interval > 0.0 ? 1.0 / interval : held_.back();
    }
    held_.push_back(held);
    previous = position;
  }
}

// out must have room for count values. The binary searches need ticks_ ascending, which follows
// from positions given in order.
void ComputedRecord::Evaluate(int64_t from, size_t count, double* out) const {
  const int64_t end = from + static_cast<int64_t>(count);
  switch (kind_) {
    case ComputedExpression::Kind::kConstant:
      std::fill(out, out + count, value_);
      return;
    case ComputedExpression::Kind::kEventValue: {
      std::fill(out, out + count, 0.0);
      // Only ticks in [from, end) are written: from 10 with count 5 and events at 9, 12 and 15
      // sets out[2] alone.
      for (auto it = std::lower_bound(ticks_.begin(), ticks_.end(), from);
           it != ticks_.end() && *it < end; ++it)
        out[*it - from] = value_;
      return;
    }
    case ComputedExpression::Kind::kEventFrequency: {
      // upper_bound counts an event exactly at from as past, so its value already holds there:
      // with ticks 10, 20, 30 and from 20, next is 2 and held is held_[1].
      size_t next = static_cast<size_t>(std::upper_bound(ticks_.begin(), ticks_.end(), from) -
                                        ticks_.begin());
      double held = next > 0 ? held_[next - 1] : 0.0;
      int64_t tick = from;
      while (tick < end) {
        // Every event up to tick is taken: the next one lies after it.
        const int64_t change = next < ticks_.size() ? std::min(ticks_[next], end) : end;
        // Fills one run of equal values up to the next event or the end. With events at 10 and 20,
        // from 5 and count 10, the first run is out[0] to out[4] with 0, the second out[5] to
        // out[9] with held_[0]. Of several events on one tick the last one's value holds.
        std::fill(out + (tick - from), out + (change - from), held);
        tick = change;
        while (next < ticks_.size() && ticks_[next] <= tick) held = held_[next++];
      }
      return;
    }
  }
}

}  // namespace Kymora
