// A message's text form, as message-class objects write it when the host records a script,
// and its description for help: the parameter notation ("type,name,value" triples with
// "{{...}}" groups), and the writers that drive the host's script and description objects.
//
//   WriteMessageStatement(u"NV_Analyze", DescribeViewTarget(target), writer, flags);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/qmk_string.h"
#include "sdk/zeb_script.h"

// SplitParameterText(): the comma-separated tokens of text; a token opened by `open` that
// holds commas before `close` is one token, its commas written ", " and its markers dropped.
// A group still open at the end is not emitted. Empty markers: a plain split.
std::vector<std::u16string> SplitParameterText(std::u16string_view text, std::u16string_view open,
                                               std::u16string_view close);

// ReplaceAll(): text with every occurrence of find replaced, searching on after each
// replaced occurrence.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view find,
                          std::u16string_view replacement);

// ClassifyParameterType(): the ParameterTypeCode of a lower-case type name.
uint32_t ClassifyParameterType(std::u16string_view lowerTypeName);

// QuoteIdName(): the name the message-id service gives the id, in double quotes, its commas
// written ";;" so that the parameter text keeps the name as one value.
std::u16string QuoteIdName(uint32_t id);

// DescribeViewTarget(): "ZEBId,ViewType,<quoted name of the view type>" for a view target,
// empty for any other target and for none.
std::u16string DescribeViewTarget(IScriptTarget* target);

// WriteMessageStatement(): writes one statement sending the named message with the
// parameters; switches to WriteMessageBlock when a parameter needs a variable. The answer is
// the last HRESULT obtained; nothing is written for an empty name or object expression, a
// missing statement builder or a token count that is not a multiple of three.
HRESULT WriteMessageStatement(const QMK::String& name, std::u16string_view parameters,
                              IMessageScriptWriter* writer, uint32_t flags);

// WriteMessageBlock(): writes the variables the parameters need, then the statement, framed
// by Begin and End comment lines unless flags has kScriptNoBlockComments.
HRESULT WriteMessageBlock(const QMK::String& name, std::u16string_view parameters,
                          IMessageScriptWriter* writer, uint32_t flags);

// WriteArrayVariable(): defines an array variable named parameterName from the elements of
// value and replaces value by the array's reference.
HRESULT WriteArrayVariable(IMessageScriptWriter* writer, std::u16string_view parameterName,
                           std::u16string& value, uint32_t flags);

// WriteMessageDescription(): the "Name:", "Description:" and "Parameters:" lines. 0 and
// nothing written without a sink or a name; else the last sink result.
HRESULT WriteMessageDescription(const QMK::String& name, const QMK::String& description,
                                std::u16string_view parameters, IMessageDescriptionSink* sink,
                                uint32_t flags);
