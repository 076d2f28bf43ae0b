// The expressions a module's channel calculation gives the host for a computed channel, and
// their values on a record's tick grid: "eventinterp(U,v)" (v at the tick nearest each event of
// the event channel U, 0 elsewhere), "EventFrequency(U)" (1 / the seconds since the event
// before, held from the tick nearest each event on, 0 before a record's second event) and a
// constant such as "0". The host's calculation framework object evaluates them.
//
//   ComputedExpression e = ParseComputedExpression("EventFrequency(Unit 1)");
//   ComputedRecord record(e, eventPositions, secondsPerTick);
//   record.Evaluate(from, count, values);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kymora {

struct ComputedExpression {
  enum class Kind { kConstant, kEventValue, kEventFrequency };
  Kind kind = Kind::kConstant;
  // The constant, or the value at the events.
  double value = 0.0;
  // The event channel's name as the host knows it (UTF-8); empty for a constant.
  std::string source;
};

// ParseComputedExpression(): the expression a text holds; throws CalcExpressionError for text
// that is no expression and CalcError for any other function or arguments that do not fit.
// Function names are read in any case; U may be written quoted ("\"A, B)\"").
ComputedExpression ParseComputedExpression(std::string_view text);

// ComputedRecord: an expression over one record, whose source events lie at the given exact
// tick positions (tick + fraction, in order).
class ComputedRecord {
 public:
  ComputedRecord(const ComputedExpression& expression, const std::vector<double>& positions,
                 double secondsPerTick);

  // Evaluate(): the values of ticks from .. from + count - 1 into out.
  void Evaluate(int64_t from, size_t count, double* out) const;

 private:
  ComputedExpression::Kind kind_;
  double value_;
  // The tick nearest each event, in order, and for the frequency the value held from there.
  std::vector<int64_t> ticks_;
  std::vector<double> held_;
};

}  // namespace Kymora
