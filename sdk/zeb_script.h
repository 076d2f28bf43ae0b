// The host's script writers, through which a message-class object writes a message's text
// form when the host records a script, and its description for help; and the two interfaces
// of the object a message is recorded for. The host supplies all of them.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "sdk/qmk_string_interface.h"

// Type codes of a message parameter as the builders take them.
namespace ParameterTypeCode {
inline constexpr uint32_t kPlain = 0;
inline constexpr uint32_t kVariable = 1;  // the value is a variable's name
inline constexpr uint32_t kString = 2;
inline constexpr uint32_t kSafeArray = 3;
inline constexpr uint32_t kRect = 4;
inline constexpr uint32_t kBool = 5;
}  // namespace ParameterTypeCode

// Writer flags: the block writer writes no Begin and End comment lines.
inline constexpr uint32_t kScriptNoBlockComments = 0x10000000;
// Writer flags: added by the block writer to its Begin line only.
inline constexpr uint32_t kScriptBlockBegin = 0x20000000;

// IStatementBuilder: builds one statement that sends a message.
struct IStatementBuilder : IUnknown {
  static constexpr IID kIid = MakeGuid("{4E1DC72F-F649-4D90-B3F1-2B80C505F37F}");
  using Base = IUnknown;
  virtual HRESULT Begin(IQMKString* object, IQMKString* messageName) = 0;                // 4
  virtual HRESULT AddParameter(IQMKString* name, IQMKString* value, uint32_t code) = 0;  // 5
  virtual HRESULT GetText(IQMKString** out) = 0;                                         // 6
};

// IArrayBuilder: defines an array variable.
struct IArrayBuilder : IUnknown {
  static constexpr IID kIid = MakeGuid("{1964D57D-0C91-4C4A-B74C-00D6E3DF8420}");
  using Base = IUnknown;
  virtual HRESULT SetName(IQMKString* name) = 0;        // 3
  virtual HRESULT AddElement(IQMKString* element) = 0;  // 4
  virtual HRESULT GetDefinition(IQMKString** out) = 0;  // 5
  // The expression a statement uses to refer to the array.
  virtual HRESULT GetReference(IQMKString** out) = 0;  // 6
};

// IAssignmentBuilder: assigns a value to a variable.
struct IAssignmentBuilder : IUnknown {
  static constexpr IID kIid = MakeGuid("{675C50A6-11B5-481C-87FA-E54893ABF260}");
  using Base = IUnknown;
  virtual HRESULT SetVariable(uint32_t reserved, IQMKString* name) = 0;               // 3
  virtual HRESULT SetValue(uint32_t reserved, IQMKString* value, uint32_t code) = 0;  // 5
  virtual HRESULT GetText(uint32_t reserved, IQMKString** out) = 0;                   // 6
};

// IMessageScriptWriter: the recorded script; knows the script language.
struct IMessageScriptWriter : IUnknown {
  static constexpr IID kIid = MakeGuid("{4AEF9FEE-4426-491E-9E66-0BD618315DDF}");
  using Base = IUnknown;
  // Appends a text to the script; flags as the caller was given them.
  virtual HRESULT WriteText(IQMKString* text, uint32_t flags) = 0;  // 3
  // New builders, one reference each (reserved 0).
  virtual HRESULT CreateStatementBuilder(uint32_t reserved, IStatementBuilder** out) = 0;    // 20
  virtual HRESULT CreateArrayBuilder(uint32_t reserved, IArrayBuilder** out) = 0;            // 21
  virtual HRESULT CreateAssignmentBuilder(uint32_t reserved, IAssignmentBuilder** out) = 0;  // 22
  // The object expression the statement is addressed to.
  virtual HRESULT GetObjectExpression(uint32_t reserved, IQMKString** out) = 0;  // 23
};

// IMessageDescriptionSink: receives the lines of a message's description.
struct IMessageDescriptionSink : IUnknown {
  static constexpr IID kIid = MakeGuid("{874ED783-3594-4680-83CE-DD4594565895}");
  using Base = IUnknown;
  virtual HRESULT WriteLine(IQMKString* text, uint32_t flags) = 0;  // 5
};

// Target flag: the target is a view (it offers IViewTypeInfo).
inline constexpr uint32_t kScriptTargetIsView = 0x40;

// IScriptTarget: the object a message is recorded for.
struct IScriptTarget : IUnknown {
  static constexpr IID kIid = MakeGuid("{0C6A6B29-4A92-4608-ADD1-11BF785B8B6D}");
  using Base = IUnknown;
  virtual HRESULT GetTargetFlags(uint32_t* out) = 0;  // 7
};

// IViewTypeInfo: the view type of a view target.
struct IViewTypeInfo : IUnknown {
  static constexpr IID kIid = MakeGuid("{D24434F0-6C8A-11D3-80B4-005004AD3C53}");
  using Base = IUnknown;
  virtual HRESULT GetViewTypeId(uint32_t* out) = 0;  // 3
};
