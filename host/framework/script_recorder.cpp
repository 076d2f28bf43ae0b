/*
 * Turns recorded messages into script text. HostScriptWriter hands out builders for statements,
 * arrays and assignments; each gathers its parts as plain strings and returns the finished text on
 * request. The builders do not pass their text back to the writer: it gets there only through
 * WriteText, which stores it with its flags for Writes to return. Allocation failures become
 * E_OUTOFMEMORY, so no bad_alloc crosses an interface call.
 */
#include "host/framework/script_recorder.h"

#include <new>

#include "host/strings/host_string.h"

namespace zeb {

namespace {

using Kymora::TextOf;

HRESULT HandOut(const std::u16string& text, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    *out = Kymora::MakeString(text);
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// Guarded(): the body's answer; a failed allocation answers E_OUTOFMEMORY instead of
// leaving the slot.
template <class Body>
HRESULT Guarded(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

class StatementBuilder final : public platform::ComObject<StatementBuilder, IStatementBuilder> {
 public:
  HRESULT Begin(IQMKString* object, IQMKString* messageName) override {
    return Guarded([&] {
      // Replaces the earlier text, and the parameter count restarts with it, so one builder can
      // write several statements in turn.
      text_ = TextOf(object) + u"." + TextOf(messageName);
      parameters_ = 0;
      return S_OK;
    });
  }
  HRESULT AddParameter(IQMKString* name, IQMKString* value, uint32_t code) override {
    return Guarded([&] {
      // A space precedes the first parameter and a comma each later one: Chart.Print with Copies 2
      // and the string Title A becomes Chart.Print Copies:=2, Title:="A".
      text_ += parameters_++ == 0 ? u" " : u", ";
      text_ += TextOf(name) + u":=" + ScriptValue(TextOf(value), code);
      return S_OK;
    });
  }
  HRESULT GetText(IQMKString** out) override {
    // The line end goes into the copy only, so parameters can still be added after a call. Guarded
    // is needed because the concatenation runs before HandOut's own try block.
    return Guarded([&] { return HandOut(text_ + u"\n", out); });
  }

 private:
  std::u16string text_;
  int parameters_ = 0;
};

class ArrayBuilder final : public platform::ComObject<ArrayBuilder, IArrayBuilder> {
 public:
  HRESULT SetName(IQMKString* name) override {
    return Guarded([&] {
      name_ = TextOf(name);
      return S_OK;
    });
  }
  HRESULT AddElement(IQMKString* element) override {
    return Guarded([&] {
      // Elements are written as given, without the quoting ScriptValue does for parameters, and
      // they add up for the builder's whole life.
      elements_.push_back(TextOf(element));
      return S_OK;
    });
  }
  HRESULT GetDefinition(IQMKString** out) override {
    return Guarded([&] {
      std::u16string text = name_ + u" = Array(";
      // Elements a and b give name = Array(a,b), and no elements at all give name = Array().
      for (size_t i = 0; i < elements_.size(); ++i) text += (i ? u"," : u"") + elements_[i];
      return HandOut(text + u")\n", out);
    });
  }
  HRESULT GetReference(IQMKString** out) override { return HandOut(name_, out); }

 private:
  std::u16string name_;
  std::vector<std::u16string> elements_;
};

class AssignmentBuilder final : public platform::ComObject<AssignmentBuilder, IAssignmentBuilder> {
 public:
  HRESULT SetVariable(uint32_t, IQMKString* name) override {
    return Guarded([&] {
      variable_ = TextOf(name);
      return S_OK;
    });
  }
  HRESULT SetValue(uint32_t, IQMKString* value, uint32_t code) override {
    return Guarded([&] {
      value_ = ScriptValue(TextOf(value), code);
      return S_OK;
    });
  }
  HRESULT GetText(uint32_t, IQMKString** out) override {
    // The line is put together only here, so SetVariable and SetValue may come in either order,
    // and the last call of each counts.
    return Guarded([&] { return HandOut(variable_ + u" = " + value_ + u"\n", out); });
  }

 private:
  std::u16string variable_;
  std::u16string value_;
};

template <class Builder, class I>
HRESULT MakeBuilder(I** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    *out = Builder::Create();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

std::u16string ScriptValue(const std::u16string& value, uint32_t code) {
  if (code != ParameterTypeCode::kString) return value;
  // The length test keeps a lone quote from passing as a quoted text: it goes through the loop and
  // comes out as four quotes. An empty string becomes a pair of quotes.
  if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') return value;
  std::u16string quoted = u"\"";
  for (char16_t unit : value) {
    if (unit == u'"') quoted += u'"';
    quoted += unit;
  }
  return quoted + u"\"";
}

HRESULT HostScriptWriter::WriteText(IQMKString* text, uint32_t flags) {
  try {
    // Converted before the lock is taken, so the lock covers only the append.
    std::u16string value = TextOf(text);
    std::lock_guard lock(mutex_);
    writes_.push_back(ScriptWrite{std::move(value), flags});
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT HostScriptWriter::CreateStatementBuilder(uint32_t, IStatementBuilder** out) {
  return MakeBuilder<StatementBuilder>(out);
}

HRESULT HostScriptWriter::CreateArrayBuilder(uint32_t, IArrayBuilder** out) {
  return MakeBuilder<ArrayBuilder>(out);
}

HRESULT HostScriptWriter::CreateAssignmentBuilder(uint32_t, IAssignmentBuilder** out) {
  return MakeBuilder<AssignmentBuilder>(out);
}

HRESULT HostScriptWriter::GetObjectExpression(uint32_t, IQMKString** out) {
  return HandOut(object_, out);
}

std::vector<ScriptWrite> HostScriptWriter::Writes() const {
  // Returns a copy made under the lock, so the caller can walk it while more text is being
  // written.
  std::lock_guard lock(mutex_);
  return writes_;
}

HRESULT HostDescriptionSink::WriteLine(IQMKString* text, uint32_t /*flags*/) {
  try {
    std::u16string line = TextOf(text);
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

std::vector<std::u16string> HostDescriptionSink::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

HRESULT HostViewTarget::GetTargetFlags(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = kScriptTargetIsView;
  return S_OK;
}

HRESULT HostViewTarget::GetViewTypeId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = viewTypeId_;
  return S_OK;
}

}  // namespace zeb
