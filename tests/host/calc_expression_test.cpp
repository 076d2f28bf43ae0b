/*
 * Runs ParseCalcExpression over tables of texts and checks what comes back. For accepted texts,
 * Describe turns each parsed argument into a short string, so a whole argument list compares as
 * one vector. For refused texts the exact message counts, with its character position. The size
 * limits are checked by exception type alone.
 */
#include "host/calc_expression.h"

#include <gtest/gtest.h>

#include <locale>

namespace {

using Kymora::CalcArgument;
using Kymora::CalcExpressionError;
using Kymora::ParseCalcExpression;
using Kind = CalcArgument::Kind;

// An argument written back in a short form, so a table can say what was read.
std::string Describe(const CalcArgument& argument) {
  switch (argument.kind) {
    case Kind::kNumber: {
      std::ostringstream text;
      // The classic locale keeps the decimal point a '.' whatever the global locale is. The
      // stream's default precision of six significant digits is why 2147483647 is expected as
      // n:2.14748e+09.
      text.imbue(std::locale::classic());
      text << argument.number;
      return "n:" + text.str();
    }
    case Kind::kChannel:
      // A channel's minus sign is kept in negated, apart from the channel number; a number carries
      // its sign in its value, so only this form adds one.
      return std::string(argument.negated ? "-" : "") + "ch:" + std::to_string(argument.channel);
    case Kind::kName:
      return "name:" + argument.name;
  }
  return "?";
}

TEST(CalcExpression, ReadsGoodExpressions) {
  struct Case {
    const char* text;
    const char* function;
    std::vector<std::string> arguments;
  };
  const Case kCases[] = {
      {"SpikeDet(ch3, 0.2, 0.001, 0.004, 2, 1, 0, -1, -1, -1, -1)",
       "SpikeDet",
       {"ch:3", "n:0.2", "n:0.001", "n:0.004", "n:2", "n:1", "n:0", "n:-1", "n:-1", "n:-1",
        "n:-1"}},
      {"SpikeDet(-ch12, 1e-05, +2, .5, 5., 2147483647)",
       "SpikeDet",
       {"-ch:12", "n:1e-05", "n:2", "n:0.5", "n:5", "n:2.14748e+09"}},
      {"  UnitSelector ( Spikes , 0 )  ", "UnitSelector", {"name:Spikes", "n:0"}},
      {"UnitSelector(Calc 1, 3)", "UnitSelector", {"name:Calc 1", "n:3"}},
      {"UnitSelector(\"a, \"\"b\"\" (c)\", 3)", "UnitSelector", {"name:a, \"b\" (c)", "n:3"}},
      {"F()", "F", {}},
      {"F(CH2,\t\n-CH1)", "F", {"ch:2", "-ch:1"}},
      {"f_2(x_1)", "f_2", {"name:x_1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const Kymora::CalcExpression expression = ParseCalcExpression(c.text);
    EXPECT_EQ(expression.function, c.function);
    std::vector<std::string> arguments;
    for (const CalcArgument& argument : expression.arguments)
      arguments.push_back(Describe(argument));
    EXPECT_EQ(arguments, c.arguments);
  }
}

TEST(CalcExpression, RefusesMalformedTextWithItsPosition) {
  struct Case {
    // A std::string and not a const char*, because one row holds a NUL inside its 17 characters
    // and a plain pointer would end the text there.
    std::string text;
    const char* message;
  };
  // Positions count from 1: in SpikeDet(ch0) the 'c' is character 10 and the refused 0 is
  // character 12. In SpikeDet(ch1, 1,5.2.1) the comma ends the argument 1, so the error falls on
  // 5.2.1 at 17.
  const Case kCases[] = {
      {"", "empty expression at character 1"},
      {"   ", "empty expression at character 4"},
      {"(ch1)", "expected a function name at character 1"},
      {"SpikeDet", "expected '(' after SpikeDet at character 9"},
      {"SpikeDet(ch1", "missing ')' at character 13"},
      {"SpikeDet(ch1,", "missing argument at character 14"},
      {"SpikeDet(ch1,,2)", "expected an argument at character 14"},
      {"SpikeDet(ch1 2)", "expected ',' or ')' at character 14"},
      {"SpikeDet(ch1) x", "unexpected text after ')' at character 15"},
      {"SpikeDet(ch0)", "invalid channel number at character 12"},
      {"SpikeDet(ch99999999999)", "invalid channel number at character 12"},
      {"SpikeDet(ch3x)", "invalid channel at character 10"},
      {"SpikeDet(ch1, 1.5x)", "invalid number at character 15"},
      {"SpikeDet(ch1, 1,5.2.1)", "invalid number at character 17"},
      {"SpikeDet(ch1, -inf)", "invalid number at character 15"},
      {"SpikeDet(ch1, -nan)", "invalid number at character 15"},
      {"SpikeDet(ch1, +-1)", "invalid number at character 15"},
      {"SpikeDet(ch1, 1e999)", "number out of range at character 15"},
      {"SpikeDet(ch1, -)", "invalid number at character 15"},
      {"SpikeDet(\"open)", "missing closing '\"' at character 10"},
      {"SpikeDet(\"\")", "empty name at character 10"},
      {std::string("SpikeDet(ch1\0, 2)", 17), "expected ',' or ')' at character 13"},
      {"SpikeDet(ch1, \xC3\xA9)", "expected an argument at character 15"},
      {"SpikeDet(g(1))", "expected ',' or ')' at character 11"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Caught by hand because the message has to be compared too, which EXPECT_THROW does not do.
    try {
      ParseCalcExpression(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const CalcExpressionError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(CalcExpression, LimitsLengthAndArguments) {
  std::string many = "F(";
  // The <= writes one argument more than the limit: a limit of 2 would give F(1, 1, 1).
  for (size_t i = 0; i <= Kymora::kMaxExpressionArguments; ++i) many += i ? ", 1" : "1";
  EXPECT_THROW(ParseCalcExpression(many + ")"), CalcExpressionError);
  EXPECT_THROW(ParseCalcExpression("F(" + std::string(Kymora::kMaxExpressionLength, ' ') + ")"),
               CalcExpressionError);
}

}  // namespace
