// The expressions of computed channels (host/computed_expression.h) and what the exports make
// of them (host/computed_channel_export.h): the texts read and refused, the values on a
// record's ticks read whole or in pieces, the EDF data record that keeps records apart, and
// values written to a hundredth of a raw step.
#include "host/computed_expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/calc_engine.h"
#include "host/calc_expression.h"
#include "host/computed_channel_export.h"

namespace {

using Kymora::ComputedExpression;
using Kind = ComputedExpression::Kind;

TEST(ComputedExpression, ReadsTheThreeFormsInAnyCase) {
  const struct {
    const char* text;
    Kind kind;
    double value;
    const char* source;
  } kCases[] = {
      {"0", Kind::kConstant, 0.0, ""},
      {" 2.5 ", Kind::kConstant, 2.5, ""},
      {"eventinterp(Unit 1,1)", Kind::kEventValue, 1.0, "Unit 1"},
      {"EVENTINTERP( \"A, B)\" , 3)", Kind::kEventValue, 3.0, "A, B)"},
      {"EventFrequency(\"Neuvane (Unit 1)\")", Kind::kEventFrequency, 0.0, "Neuvane (Unit 1)"},
      {"eventfrequency( U )", Kind::kEventFrequency, 0.0, "U"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const ComputedExpression e = Kymora::ParseComputedExpression(c.text);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.value, c.value);
    EXPECT_EQ(e.source, c.source);
  }
}

TEST(ComputedExpression, RefusesOtherTexts) {
  for (const char* text : {"", "inf", "nan", "U", "eventinterp(ch1,1)", "eventinterp(U)",
                           "eventinterp(U,x)", "EventFrequency(U,2)", "EventFrequency(3)",
                           "sum(U)", "eventinterp(U,1) x", "EventFrequency(\"\")"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Kymora::ParseComputedExpression(text), std::runtime_error);
  }
}

std::vector<double> Evaluate(const char* text, const std::vector<double>& positions, int64_t from,
                             size_t count) {
  const Kymora::ComputedRecord record(Kymora::ParseComputedExpression(text), positions, 0.001);
  std::vector<double> values(count, -1.0);
  record.Evaluate(from, count, values.data());
  return values;
}

// Intervals come from positions like 5.6 - 5.4: equal to a few units in the last place.
void ExpectValues(const std::vector<double>& got, const std::vector<double>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], expected[i], 1e-9 * std::abs(expected[i])) << "value " << i;
}

TEST(ComputedRecord, ValuesOnTheTicks) {
  // Events at 2, 5.4 and 5.6 (ticks 5 and 6, 0.2 ms apart), 9 and twice at 11; one without a
  // place; ticks of 1 ms.
  const std::vector<double> events{2.0, 5.4, 5.6, 9.0, 11.0, 11.0,
                                   std::numeric_limits<double>::quiet_NaN()};
  const double kA = 1.0 / 0.0034;  // 2 -> 5.4
  const double kB = 1.0 / 0.0002;  // 5.4 -> 5.6
  const double kC = 1.0 / 0.0034;  // 5.6 -> 9
  const double kD = 1.0 / 0.002;   // 9 -> 11; the second 11 gives no interval
  const struct {
    const char* name;
    const char* text;
    std::vector<double> values;  // ticks 0 .. 12
  } kCases[] = {
      {"1 at each event's nearest tick", "eventinterp(U,1)",
       {0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0}},
      {"the value given", "eventinterp(U,2.5)",
       {0, 0, 2.5, 0, 0, 2.5, 2.5, 0, 0, 2.5, 0, 2.5, 0}},
      {"held from each event on, 0 before the second", "EventFrequency(U)",
       {0, 0, 0, 0, 0, kA, kB, kB, kB, kC, kC, kD, kD}},
      {"a constant", "-1.5", std::vector<double>(13, -1.5)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectValues(Evaluate(c.text, events, 0, 13), c.values);
    // Read in pieces from anywhere: the same values.
    for (int64_t from : {1, 5, 6, 10}) {
      SCOPED_TRACE("from " + std::to_string(from));
      ExpectValues(Evaluate(c.text, events, from, 3),
                   std::vector<double>(c.values.begin() + from, c.values.begin() + from + 3));
    }
  }
  // No events: nothing but zeros.
  EXPECT_EQ(Evaluate("EventFrequency(U)", {}, 0, 4), std::vector<double>(4, 0.0));
}

TEST(EdfExport, DataRecordsKeepRecordsApart) {
  const struct {
    const char* name;
    std::vector<int32_t> ticks;
    double secondsPerTick;
    int64_t perRecord;
  } kCases[] = {
      {"records of whole seconds at 20 kHz", {120000, 120000, 60000}, 5e-5, 20000},
      {"2 kHz, records of 2 and 1 s", {4000, 2000}, 5e-4, 2000},
      {"a prime length: 1 ms records", {7919}, 1e-3, 1},
      {"44.1 kHz", {441000}, 1.0 / 44100.0, 44100},
      {"no divisor is a whole number of 10 us", {7}, 1.0 / 30000.0, 0},
      {"an empty record", {1000, 0}, 1e-3, 0},
      {"2.5 s at 1 kHz: the longest within a second", {2500}, 1e-3, 625},
      {"ticks of 2 s: the shortest above a second", {3}, 2.0, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Kymora::EdfDataRecordTicks(c.ticks, c.secondsPerTick), c.perRecord);
  }
}

TEST(ComputedCsv, ValuesToAHundredthOfARawStep) {
  const struct {
    double value;
    double scale;
    const char* text;
  } kCases[] = {
      {6.8e-17, 1.875e-5, "0"},          // a spikes channel's 0
      {1.0000000001, 1.875e-5, "1"},     // and its 1
      {-1e-12, 1.875e-5, "0"},           // never "-0"
      {12.3456789, 0.0015625, "12.34568"},
      {250.0, 2.5, "250"},
      {std::numeric_limits<double>::infinity(), 1.0, "inf"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Kymora::FormatComputedValue(c.value, c.scale), c.text);
  }
}

}  // namespace
