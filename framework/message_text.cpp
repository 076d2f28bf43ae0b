/*
 * Turns a message's parameter notation into script text and help lines, and describes a view
 * target in that same notation. The text is split into tokens, taken three at a time as type, name
 * and value, and normalised before it reaches the host's builders. WriteMessageStatement tries a
 * single statement and hands over to WriteMessageBlock at the first parameter that needs a
 * variable; it has written nothing by then, so no text appears twice. Since the comma separates
 * tokens, names carry it as ";" and values as ";;".
 */
#include "framework/message_text.h"

#include <algorithm>

#include "framework/framework_access.h"

namespace {

constexpr std::u16string_view kSeparator = u",";
constexpr std::u16string_view kOpenMarker = u"{{";
constexpr std::u16string_view kCloseMarker = u"}}";
constexpr std::u16string_view kGroupJoin = u", ";
constexpr size_t kNone = std::u16string_view::npos;

QMK::String ToString(std::u16string_view text) {
  // An empty view may have a null data pointer, so it is not passed on.
  if (text.empty()) return QMK::String();
  return QMK::String(text.data(), static_cast<unsigned>(text.size()));
}

std::u16string ToText(const QMK::String& text) { return std::u16string(text.View()); }

// Whether the comma at d (kNone: past the end) lies inside a group of the text.
bool InsideGroup(std::u16string_view text, size_t d, std::u16string_view open,
                 std::u16string_view close) {
  if (open.empty()) return false;
  // When d is kNone, only a marker that was not found counts as lying at or after it.
  auto atOrAfterD = [d](size_t position) {
    return position == kNone || (d != kNone && position >= d);
  };
  size_t t = 0;
  // Walks the groups from the start of the text. In "a,{{b,c}},d" the comma at 1 comes before the
  // marker at 2, so it is outside; the comma at 5 lies between 2 and the close at 7, so it is
  // inside; for the comma at 9 the search resumes at 9, finds no further group and answers
  // outside.
  for (;;) {
    const size_t o = text.find(open, t);
    if (atOrAfterD(o)) return false;
    const size_t c = close.empty() ? kNone : text.find(close, o);
    if (atOrAfterD(c)) return true;
    // On past the close marker; with markers of their own text this is where the next open
    // marker can first start.
    t = c + std::max<size_t>(close.size(), 1);
  }
}

// Changes A to Z only, which is enough for the fixed type names it is compared with.
std::u16string LowerAscii(std::u16string text) {
  for (char16_t& unit : text)
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
  return text;
}

// One (type, name, value) triple, normalised.
struct Parameter {
  uint32_t code;
  std::u16string name;
  std::u16string value;
};

// Undoes the comma escapes: the name "a;b" becomes "a,b" and the value "x;;y" becomes "x,y", while
// a single semicolon in a value stays. This must come after splitting, or the restored commas
// would cut tokens.
Parameter Normalise(const std::u16string& type, const std::u16string& name,
                    const std::u16string& value) {
  std::u16string realName = name;
  std::replace(realName.begin(), realName.end(), u';', u',');
  return Parameter{ClassifyParameterType(LowerAscii(type)), std::move(realName),
                   ReplaceAll(value, u";;", u",")};
}

bool NeedsVariable(uint32_t code) {
  return code == ParameterTypeCode::kSafeArray || code == ParameterTypeCode::kRect;
}

// The name and the writer's object expression; false (with result set to the writer's
// answer) when either is empty.
bool StatementTarget(const QMK::String& name, IMessageScriptWriter* writer, QMK::String& object,
                     HRESULT& result) {
  // The writer is asked even when the name is empty, so that the caller has its answer to return.
  result = writer->GetObjectExpression(0, QMK::StringOutParam(object));
  return !name.IsEmpty() && !object.IsEmpty();
}

HRESULT WriteLine(IMessageScriptWriter* writer, std::u16string_view text, uint32_t flags) {
  return writer->WriteText(ToString(text).Rep(), flags);
}

}  // namespace

// Walks from comma to comma and collects the pieces of a group in current. "safearray,pts,{{1,2}}"
// gives "safearray", "pts" and "1, 2". A group without a comma, such as "{{5}}", takes the plain
// path and keeps its markers.
std::vector<std::u16string> SplitParameterText(std::u16string_view text, std::u16string_view open,
                                               std::u16string_view close) {
  std::vector<std::u16string> tokens;
  if (text.empty()) return tokens;
  size_t f = 0;
  std::u16string current;
  bool inGroup = false;
  size_t d = kNone;
  do {
    d = f < text.size() ? text.find(kSeparator, f) : kNone;
    const size_t end = d == kNone ? text.size() : d;
    const size_t from = std::min(f, text.size());
    if (InsideGroup(text, d, open, close)) {
      if (!inGroup) {
        // The group is taken to begin with its open marker, so that many characters are dropped;
        // the bound keeps start from passing the end of the piece.
        const size_t start = std::min(from + open.size(), end);
        current.assign(text.substr(start, end - start));
        inGroup = true;
      } else {
        current.append(kGroupJoin);
        current.append(text.substr(from, end - from));
      }
    } else if (inGroup) {
      const std::u16string_view piece = text.substr(from, end - from);
      if (!close.empty() && piece.find(close) != kNone) current.append(kGroupJoin);
      // The last piece loses the close marker's length from its end: "2}}" becomes "2".
      current.append(piece.substr(0, piece.size() - std::min(piece.size(), close.size())));
      tokens.push_back(std::move(current));
      current.clear();
      inGroup = false;
    } else {
      // A trailing comma leaves f at the end: the last token is empty.
      tokens.emplace_back(text.substr(from, end - from));
    }
    // At the end d is kNone and this wraps to 0, but the loop stops before f is used again.
    f = d + 1;
  } while (d != kNone);
  return tokens;
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view find,
                          std::u16string_view replacement) {
  // An empty search text would match at every position without moving on, and the loop would not
  // end.
  if (find.empty()) return std::u16string(text);
  std::u16string result;
  size_t position = 0;
  for (;;) {
    const size_t found = text.find(find, position);
    if (found == kNone) break;
    result.append(text.substr(position, found - position));
    result.append(replacement);
    // Goes on behind the match and never looks at the replacement, so ";;;" with ";;" replaced by
    // "," gives ",;".
    position = found + find.size();
  }
  result.append(text.substr(position));
  return result;
}

uint32_t ClassifyParameterType(std::u16string_view lowerTypeName) {
  if (lowerTypeName == u"string") return ParameterTypeCode::kString;
  if (lowerTypeName == u"safearray") return ParameterTypeCode::kSafeArray;
  if (lowerTypeName == u"rect") return ParameterTypeCode::kRect;
  if (lowerTypeName == u"bool") return ParameterTypeCode::kBool;
  return ParameterTypeCode::kPlain;
}

std::u16string QuoteIdName(uint32_t id) {
  QMK::String name;
  // Without the service or a name the result is a pair of quotes with nothing between them, which
  // still counts as a value token.
  if (IMsgIdService* ids = MsgIdService()) ids->GetIdName(0, id, QMK::StringOutParam(name));
  // A comma in the name would cut the value in two.
  return u"\"" + ReplaceAll(name.View(), kSeparator, u";;") + u"\"";
}

std::u16string DescribeViewTarget(IScriptTarget* target) {
  if (!target) return std::u16string();
  uint32_t flags = 0;
  if (FAILED(target->GetTargetFlags(&flags)) || !(flags & kScriptTargetIsView))
    return std::u16string();
  ComPtr<IViewTypeInfo> view;
  if (FAILED(target->QueryInterface(IViewTypeInfo::kIid, view.OutVoid())) || !view)
    return std::u16string();
  uint32_t typeId = 0;
  if (FAILED(view->GetViewTypeId(&typeId))) return std::u16string();
  // One complete triple; its type matches none of the special names, so it is classified as plain.
  return u"ZEBId,ViewType," + QuoteIdName(typeId);
}

HRESULT WriteMessageStatement(const QMK::String& name, std::u16string_view parameters,
                              IMessageScriptWriter* writer, uint32_t flags) {
  if (!writer) return E_FAIL;
  QMK::String object;
  HRESULT result = S_OK;
  if (!StatementTarget(name, writer, object, result)) return result;
  ComPtr<IStatementBuilder> statement;
  writer->CreateStatementBuilder(0, statement.Out());
  if (!statement) return result;
  result = statement->Begin(object.Rep(), name.Rep());

  const std::vector<std::u16string> tokens =
      SplitParameterText(parameters, kOpenMarker, kCloseMarker);
  // Only whole triples are accepted. Empty parameters give no tokens, pass this test and produce a
  // statement without parameters.
  if (tokens.size() % 3 != 0) return result;
  for (size_t i = 0; i < tokens.size(); i += 3) {
    const Parameter parameter = Normalise(tokens[i], tokens[i + 1], tokens[i + 2]);
    if (NeedsVariable(parameter.code)) {
      // The half-filled builder is let go before the block writer creates its own and starts again
      // from the first parameter.
      statement.Reset();
      return WriteMessageBlock(name, parameters, writer, flags);
    }
    statement->AddParameter(ToString(parameter.name).Rep(), ToString(parameter.value).Rep(),
                            parameter.code);
  }
  QMK::String text;
  statement->GetText(QMK::StringOutParam(text));
  result = writer->WriteText(text.Rep(), flags);
  return result;
}

HRESULT WriteMessageBlock(const QMK::String& name, std::u16string_view parameters,
                          IMessageScriptWriter* writer, uint32_t flags) {
  if (!writer) return E_FAIL;
  QMK::String object;
  HRESULT result = S_OK;
  if (!StatementTarget(name, writer, object, result)) return result;
  const bool comments = !(flags & kScriptNoBlockComments);
  // Only this opening line carries kScriptBlockBegin; the later lines use the caller's flags as
  // they are.
  if (comments)
    result = WriteLine(writer, u"' Begin " + ToText(name) + u"\n", flags | kScriptBlockBegin);

  ComPtr<IStatementBuilder> statement;
  writer->CreateStatementBuilder(0, statement.Out());
  if (!statement) return result;
  statement->Begin(object.Rep(), name.Rep());

  const std::vector<std::u16string> tokens =
      SplitParameterText(parameters, kOpenMarker, kCloseMarker);
  // With an incomplete triple the parameters are left out, but the statement itself is still
  // written.
  if (tokens.size() % 3 == 0) {
    for (size_t i = 0; i < tokens.size(); i += 3) {
      Parameter parameter = Normalise(tokens[i], tokens[i + 1], tokens[i + 2]);
      if (NeedsVariable(parameter.code)) {
        // Markers can remain here because the splitter keeps them on a group without commas:
        // "{{5}}" becomes "5".
        std::u16string value =
            ReplaceAll(ReplaceAll(parameter.value, kOpenMarker, u""), kCloseMarker, u"");
        // Writes the array's definition now and replaces value with its reference, which the
        // statement then receives. Without an array builder, value stays the literal text.
        WriteArrayVariable(writer, parameter.name, value, flags);
        statement->AddParameter(ToString(parameter.name).Rep(), ToString(value).Rep(),
                                parameter.code);
        continue;
      }
      ComPtr<IAssignmentBuilder> assignment;
      writer->CreateAssignmentBuilder(0, assignment.Out());
      if (!assignment) continue;
      // The variable is named after the part before the first space: "Pos X" gives "Pos". Without
      // a space, find returns npos and the whole name is used.
      const std::u16string variable = parameter.name.substr(0, parameter.name.find(u' '));
      const QMK::String variableText = ToString(variable);
      assignment->SetVariable(0, variableText.Rep());
      assignment->SetValue(0, ToString(parameter.value).Rep(), parameter.code);
      QMK::String text;
      assignment->GetText(0, QMK::StringOutParam(text));
      // Written at once, while the statement is only being collected, so each variable is set
      // before the statement that uses it.
      writer->WriteText(text.Rep(), flags);
      statement->AddParameter(ToString(parameter.name).Rep(), variableText.Rep(),
                              ParameterTypeCode::kVariable);
    }
  }
  QMK::String text;
  statement->GetText(QMK::StringOutParam(text));
  result = writer->WriteText(text.Rep(), flags);
  if (comments) result = WriteLine(writer, u"' End " + ToText(name) + u"\n\n", flags);
  return result;
}

HRESULT WriteArrayVariable(IMessageScriptWriter* writer, std::u16string_view parameterName,
                           std::u16string& value, uint32_t flags) {
  if (!writer) return E_FAIL;
  ComPtr<IArrayBuilder> array;
  writer->CreateArrayBuilder(0, array.Out());
  if (!array) return S_FALSE;
  HRESULT result = array->SetName(ToString(parameterName).Rep());
  // Empty markers make every comma a separator, so "1, 2" gives "1" and " 2", with the blank from
  // the group join kept. An empty value adds no elements.
  for (const std::u16string& element : SplitParameterText(value, u"", u""))
    result = array->AddElement(ToString(element).Rep());
  QMK::String definition;
  array->GetDefinition(QMK::StringOutParam(definition));
  result = writer->WriteText(definition.Rep(), flags);
  QMK::String reference;
  result = array->GetReference(QMK::StringOutParam(reference));
  value = ToText(reference);
  return result;
}

HRESULT WriteMessageDescription(const QMK::String& name, const QMK::String& description,
                                std::u16string_view parameters, IMessageDescriptionSink* sink,
                                uint32_t flags) {
  if (name.IsEmpty() || !sink) return 0;
  auto line = [&](std::u16string text) { return sink->WriteLine(ToString(text).Rep(), flags); };
  HRESULT result = line(u"Name:        " + ToText(name));
  if (!description.IsEmpty()) result = line(u"Description: " + ToText(description));
  if (!parameters.empty()) {
    const std::vector<std::u16string> tokens =
        SplitParameterText(parameters, kOpenMarker, kCloseMarker);
    if (tokens.size() % 3 == 0) {
      for (size_t i = 0; i < tokens.size(); i += 3) {
        std::u16string parameterName = tokens[i + 1];
        std::replace(parameterName.begin(), parameterName.end(), u';', u',');
        // Both prefixes are 13 characters wide, so the names line up. For the names "X" and "A;B"
        // the lines end in "X," and "A,B": the comma follows only where another triple comes.
        std::u16string text = (i == 0 ? u"Parameters:  " : u"             ") + parameterName;
        if (i + 3 < tokens.size()) text += u",";
        result = line(std::move(text));
      }
    }
  }
  return result;
}
