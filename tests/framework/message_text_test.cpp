/*
 * Exercises the text form of message parameters and the script statements and description lines
 * made from it. The text is a comma-separated row of type, name and value triples, with semicolons
 * standing for commas inside a part. FakeScript plays the script writer and its three builders and
 * puts their calls into one log, so a test compares the whole sequence across builders at once.
 * Simple parameters go into a single statement, while an array switches to a block whose
 * definitions and assignments come before the statement.
 */
#include "framework/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/codepage.h"
#include "tests/framework/fake_framework.h"
#include "tests/framework/fake_messages.h"
#include "tests/support/fake_unknown.h"

namespace {

using test_support::FakeUnknown;

std::string Narrow(std::u16string_view text) { return platform::Utf16ToUtf8(std::u16string(text)); }
std::string Narrow(IQMKString* text) { return Narrow(QMK::String(text).View()); }
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// The host's writers as one recording: every call appends a line to the log.
class FakeScript final : public FakeUnknown<IMessageScriptWriter> {
 public:
  // The builders live inside FakeScript, so their counts destroy nothing and just show what the
  // caller still holds. Each writes into the script's log, which keeps the order of calls between
  // different builders.
  struct Statement final : FakeUnknown<IStatementBuilder> {
    explicit Statement(FakeScript& s) : script(s) {}
    HRESULT Begin(IQMKString* object, IQMKString* name) override {
      script.log.push_back("begin " + Narrow(object) + " " + Narrow(name));
      return S_OK;
    }
    HRESULT AddParameter(IQMKString* name, IQMKString* value, uint32_t code) override {
      script.log.push_back("parameter " + Narrow(name) + "=" + Narrow(value) + " " +
                           std::to_string(code));
      return S_OK;
    }
    HRESULT GetText(IQMKString** out) override {
      script.log.push_back("statement text");
      *out = QMK::String(u"<statement>").AddRefRep();
      return S_OK;
    }
    FakeScript& script;
  };
  struct Array final : FakeUnknown<IArrayBuilder> {
    explicit Array(FakeScript& s) : script(s) {}
    HRESULT SetName(IQMKString* name) override {
      script.log.push_back("array " + Narrow(name));
      return S_OK;
    }
    HRESULT AddElement(IQMKString* element) override {
      script.log.push_back("element [" + Narrow(element) + "]");
      return S_OK;
    }
    HRESULT GetDefinition(IQMKString** out) override {
      *out = QMK::String(u"<array>").AddRefRep();
      return S_OK;
    }
    HRESULT GetReference(IQMKString** out) override {
      *out = QMK::String(u"arr").AddRefRep();
      return S_OK;
    }
    FakeScript& script;
  };
  struct Assignment final : FakeUnknown<IAssignmentBuilder> {
    explicit Assignment(FakeScript& s) : script(s) {}
    HRESULT SetVariable(uint32_t, IQMKString* name) override {
      script.log.push_back("variable " + Narrow(name));
      return S_OK;
    }
    HRESULT SetValue(uint32_t, IQMKString* value, uint32_t code) override {
      script.log.push_back("value " + Narrow(value) + " " + std::to_string(code));
      return S_OK;
    }
    HRESULT GetText(uint32_t, IQMKString** out) override {
      *out = QMK::String(u"<assignment>").AddRefRep();
      return S_OK;
    }
    FakeScript& script;
  };

  HRESULT WriteText(IQMKString* text, uint32_t flags) override {
    // The call is logged even when writeAnswer is a failure. Flags appear in hex, and only when
    // they are non-zero.
    log.push_back("write " + Narrow(text) + (flags ? " flags " + Hex(flags) : ""));
    return writeAnswer;
  }
  HRESULT CreateStatementBuilder(uint32_t, IStatementBuilder** out) override {
    *out = nullptr;
    if (!hasStatement) return E_NOTIMPL;
    statement.AddRef();
    *out = &statement;
    return S_OK;
  }
  HRESULT CreateArrayBuilder(uint32_t, IArrayBuilder** out) override {
    array.AddRef();
    *out = &array;
    return S_OK;
  }
  HRESULT CreateAssignmentBuilder(uint32_t, IAssignmentBuilder** out) override {
    assignment.AddRef();
    *out = &assignment;
    return S_OK;
  }
  HRESULT GetObjectExpression(uint32_t, IQMKString** out) override {
    *out = QMK::String(object.c_str()).AddRefRep();
    return objectAnswer;
  }

  // Nothing handed out is still held.
  bool AllReleased() const { return statement.refs + array.refs + assignment.refs == 0; }

  std::vector<std::string> log;
  std::u16string object = u"Doc";
  HRESULT objectAnswer = S_OK;
  HRESULT writeAnswer = S_OK;
  bool hasStatement = true;
  Statement statement{*this};
  Array array{*this};
  Assignment assignment{*this};
};

class FakeSink final : public FakeUnknown<IMessageDescriptionSink> {
 public:
  HRESULT WriteLine(IQMKString* text, uint32_t flags) override {
    lines.push_back(Narrow(text));
    lastFlags = flags;
    return answer;
  }
  std::vector<std::string> lines;
  uint32_t lastFlags = 0;
  HRESULT answer = 7;
};

// Commas separate tokens except inside a group, where they come back as a comma and a blank and
// the markers are dropped: a,{{b,c}},d gives the three tokens a, then b, c, then d. A group
// without a comma in it, such as {{y}}, keeps its markers, and a group that is never closed makes
// the whole result empty.
TEST(MessageText, SplitParameterTextKeepsGroupsAsOneToken) {
  struct Case {
    std::u16string text;
    std::u16string open, close;
    std::vector<std::u16string> tokens;
  };
  const Case kCases[] = {
      {u"a,{{b,c}},d", u"{{", u"}}", {u"a", u"b, c", u"d"}},
      {u"x,{{y}},z", u"{{", u"}}", {u"x", u"{{y}}", u"z"}},
      {u"p,", u"{{", u"}}", {u"p", u""}},
      {u"{{p,q", u"{{", u"}}", {}},
      {u"", u"{{", u"}}", {}},
      {u"one", u"{{", u"}}", {u"one"}},
      {u"{{a,b,c}},{{d,e}}", u"{{", u"}}", {u"a, b, c", u"d, e"}},
      {u"SafeArray,Points,{{1,2,3}}", u"{{", u"}}", {u"SafeArray", u"Points", u"1, 2, 3"}},
      // Without markers a plain split; elements keep their spaces.
      {u"1, 2, 3", u"", u"", {u"1", u" 2", u" 3"}},
      {u"{{a,b}}", u"", u"", {u"{{a", u"b}}"}},
      {u",", u"", u"", {u"", u""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Narrow(c.text));
    EXPECT_EQ(SplitParameterText(c.text, c.open, c.close), c.tokens);
  }
}

// ReplaceAll goes once from left to right and doesn't search what it has put in: in aaa the first
// aa becomes a and the last a stays, which gives aa. Of three semicolons the first two are
// replaced and the third remains. An empty search text changes nothing.
TEST(MessageText, ReplaceAllAndTypeNames) {
  EXPECT_EQ(ReplaceAll(u"a;;b;;;c", u";;", u","), u"a,b,;c");
  EXPECT_EQ(ReplaceAll(u"aaa", u"aa", u"a"), u"aa");
  EXPECT_EQ(ReplaceAll(u"abc", u"", u"x"), u"abc");
  EXPECT_EQ(ReplaceAll(u"{{a}}", u"{{", u""), u"a}}");
  struct Case {
    const char16_t* name;
    uint32_t code;
  };
  // The comparison respects case, so String falls to 0 like the empty and unlisted names. The name
  // has to be in lower case before it is classified.
  const Case kCases[] = {{u"string", 2}, {u"safearray", 3}, {u"rect", 4}, {u"bool", 5},
                         {u"long", 0},   {u"String", 0},    {u"", 0},     {u"zebid", 0}};
  for (const Case& c : kCases) EXPECT_EQ(ClassifyParameterType(c.name), c.code) << Narrow(c.name);
}

// Each triple becomes one AddParameter call with the code of its type. In STRING,a;b,x;;y the type
// is lowered and gives 2, and both the single and the double semicolon come out as a comma.
TEST(MessageText, AStatementForAMessageWithSimpleParameters) {
  struct Case {
    const char* name;
    std::u16string parameters;
    std::vector<std::string> log;
  };
  const Case kCases[] = {
      {"no parameters",
       u"",
       {"begin Doc NV_Analyze", "statement text", "write <statement> flags 4"}},
      {"a view target",
       u"ZEBId,ViewType,\"Rate Meter\"",
       {"begin Doc NV_Analyze", "parameter ViewType=\"Rate Meter\" 0", "statement text",
        "write <statement> flags 4"}},
      {"names and values are unescaped, types classified in lower case",
       u"STRING,a;b,x;;y,Bool,On,1",
       {"begin Doc NV_Analyze", "parameter a,b=x,y 2", "parameter On=1 5", "statement text",
        "write <statement> flags 4"}},
      {"a token count that is no multiple of three writes nothing",
       u"ZEBId,ViewType",
       {"begin Doc NV_Analyze"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakeScript script;
    // With two tokens the builder has already begun when the count turns out wrong. It is released
    // without its text being asked for.
    WriteMessageStatement(u"NV_Analyze", c.parameters, &script, 4);
    EXPECT_EQ(script.log, c.log);
    EXPECT_TRUE(script.AllReleased());
  }
}

// An empty log shows that the call ended before Begin. A missing object passes on the writer's
// S_FALSE, a missing name or builder gives S_OK with nothing written, and a null writer gives
// E_FAIL.
TEST(MessageText, NothingIsWrittenWithoutNameObjectOrStatementBuilder) {
  FakeScript noObject;
  noObject.object = u"";
  noObject.objectAnswer = S_FALSE;
  EXPECT_EQ(WriteMessageStatement(u"NV_Analyze", u"", &noObject, 0), S_FALSE);
  EXPECT_TRUE(noObject.log.empty());

  FakeScript noName;
  EXPECT_EQ(WriteMessageStatement(u"", u"", &noName, 0), S_OK);
  EXPECT_TRUE(noName.log.empty());

  FakeScript noStatement;
  noStatement.hasStatement = false;
  EXPECT_EQ(WriteMessageStatement(u"NV_Analyze", u"", &noStatement, 0), S_OK);
  EXPECT_TRUE(noStatement.log.empty());

  EXPECT_EQ(WriteMessageStatement(u"NV_Analyze", u"", nullptr, 0), E_FAIL);

  // The writer's answer is passed back.
  FakeScript failing;
  failing.writeAnswer = E_ACCESSDENIED;
  EXPECT_EQ(WriteMessageStatement(u"NV_Analyze", u"", &failing, 0), E_ACCESSDENIED);
}

// In a block the values come first and the statement refers to them by name. The group {{1,2}}
// arrives as 1, 2 and is split again, so the second element keeps its blank. The 7 is assigned to
// the variable Count, the first word of Count of points, and the parameter then names that
// variable.
TEST(MessageText, AnArrayParameterSwitchesToTheBlockWriter) {
  // The block writer's calls between its comment lines; "F" stands for the flags.
  const std::vector<std::string> body = {
      "begin Doc NV_Analyze",
      "array Points",
      "element [1]",
      "element [ 2]",
      "write <array> flags F",
      "parameter Points=arr 3",
      "variable Count",
      "value 7 0",
      "write <assignment> flags F",
      "parameter Count of points=Count 1",
      "statement text",
      "write <statement> flags F",
  };
  struct Case {
    const char* name;
    uint32_t flags;
    bool framed;
  };
  // Bit 0x10000000 in the caller's flags leaves out the comment lines. The opening comment is
  // written with 0x20000000 added, the other writes with the flags as given.
  const Case kCases[] = {{"framed", 4, true}, {"without comments", 0x10000004, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The statement writer begins its statement, meets the array and hands over.
    std::vector<std::string> expected = {"begin Doc NV_Analyze"};
    if (c.framed) expected.push_back("write ' Begin NV_Analyze\n flags 20000004");
    for (std::string line : body) {
      if (line.ends_with(" F")) line.replace(line.size() - 1, 1, Hex(c.flags));
      expected.push_back(line);
    }
    if (c.framed) expected.push_back("write ' End NV_Analyze\n\n flags 4");

    FakeScript script;
    WriteMessageStatement(u"NV_Analyze", u"SafeArray,Points,{{1,2}},long,Count of points,7",
                          &script, c.flags);
    EXPECT_EQ(script.log, expected);
    EXPECT_TRUE(script.AllReleased());
  }
}

TEST(MessageText, AViewTargetIsDescribedByTheQuotedNameOfItsViewType) {
  framework_test::FakeFramework& fake = framework_test::SharedFramework();
  fake.idNames[0x01240001] = u"Rate Meter";
  // A separator in a name is escaped, so that the value stays one token.
  fake.idNames[0x01250001] = u"Rate, Meter";

  struct Target final : FakeUnknown<IScriptTarget, IViewTypeInfo> {
    Target(uint32_t f, uint32_t id, bool v) : flags(f), typeId(id), isView(v) {}
    // Only a view's target tells a view type.
    HRESULT QueryInterface(REFIID iid, void** out) override {
      if (iid == IViewTypeInfo::kIid && !isView) {
        *out = nullptr;
        return E_NOINTERFACE;
      }
      return QueryListedInterface(iid, out);
    }
    HRESULT GetTargetFlags(uint32_t* out) override {
      *out = flags;
      return S_OK;
    }
    HRESULT GetViewTypeId(uint32_t* out) override {
      *out = typeId;
      return S_OK;
    }
    uint32_t flags, typeId;
    bool isView;
  };
  struct Case {
    const char* name;
    Target target;
    std::u16string text;
  };
  // A text needs both bit 0x40 in the flags, which 0x41 has and 0x01 lacks, and the IViewTypeInfo
  // interface. A view type without a name still gives a full triple with an empty quoted value, so
  // the token count stays a multiple of three.
  Case cases[] = {
      {"a view", {0x41, 0x01240001, true}, u"ZEBId,ViewType,\"Rate Meter\""},
      {"a name with a comma", {0x40, 0x01250001, true}, u"ZEBId,ViewType,\"Rate;; Meter\""},
      {"an unnamed view type", {0x40, 0x01260001, true}, u"ZEBId,ViewType,\"\""},
      {"not flagged as a view", {0x01, 0x01240001, true}, u""},
      {"no view-type interface", {0x40, 0x01240001, false}, u""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescribeViewTarget(&c.target), c.text);
    EXPECT_EQ(c.target.refs, 0u);
  }
  EXPECT_EQ(DescribeViewTarget(nullptr), u"");

  // The escaped name comes back whole as the parameter's value.
  FakeScript script;
  // The comma, escaped as two semicolons, survives the split into three tokens and is restored
  // before AddParameter. Entry 0 of the log is the begin line.
  WriteMessageStatement(u"NV_Analyze", DescribeViewTarget(&cases[1].target), &script, 0);
  EXPECT_EQ(script.log[1], "parameter ViewType=\"Rate, Meter\" 0");
}

// Labels are padded to 13 columns, and further parameter lines start with 13 blanks. Empty parts
// get no line, and the sink's answer, here 7, is passed back.
TEST(MessageText, TheDescriptionLinesUpItsLabels) {
  FakeSink sink;
  EXPECT_EQ(WriteMessageDescription(u"NV_ClearAnalysis", u"Clears analysis of channel or selection",
                                    u"", &sink, 3),
            7);
  EXPECT_EQ(sink.lines,
            (std::vector<std::string>{"Name:        NV_ClearAnalysis",
                                      "Description: Clears analysis of channel or selection"}));
  EXPECT_EQ(sink.lastFlags, 3u);

  FakeSink withParameters;
  // Types and values are left out and the names unescaped, so a;b appears as a,b. Each name but
  // the last is followed by a comma, which is the second one in the first parameter line.
  WriteMessageDescription(u"NV_X", u"", u"long,a;b,1,string,Name,x,bool,On,1", &withParameters, 0);
  EXPECT_EQ(withParameters.lines,
            (std::vector<std::string>{"Name:        NV_X", "Parameters:  a,b,",
                                      "             Name,", "             On"}));
  FakeSink none;
  // Without a name nothing is described, even though there is a description, and the answer is 0
  // instead of the sink's 7.
  EXPECT_EQ(WriteMessageDescription(u"", u"text", u"", &none, 0), 0);
  EXPECT_TRUE(none.lines.empty());
  EXPECT_EQ(WriteMessageDescription(u"NV_X", u"", u"", nullptr, 0), 0);
}

}  // namespace
