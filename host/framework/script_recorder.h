// The host's script language for recorded messages, as writer objects that message-class
// objects drive: statements "Object.Message Name:=Value, ...", assignments "var = value",
// arrays "name = Array(a, b)", and a sink that collects description lines; and a view as a
// recording target. zeb_registry.cpp records through them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "host/framework/zeb_registry.h"
#include "platform/com/com_object.h"

namespace zeb {

class HostScriptWriter final : public platform::ComObject<HostScriptWriter, IMessageScriptWriter> {
 public:
  explicit HostScriptWriter(std::u16string object) : object_(std::move(object)) {}

  HRESULT WriteText(IQMKString* text, uint32_t flags) override;
  HRESULT CreateStatementBuilder(uint32_t reserved, IStatementBuilder** out) override;
  HRESULT CreateArrayBuilder(uint32_t reserved, IArrayBuilder** out) override;
  HRESULT CreateAssignmentBuilder(uint32_t reserved, IAssignmentBuilder** out) override;
  HRESULT GetObjectExpression(uint32_t reserved, IQMKString** out) override;

  std::vector<ScriptWrite> Writes() const;

 private:
  const std::u16string object_;
  mutable std::mutex mutex_;
  std::vector<ScriptWrite> writes_;
};

class HostDescriptionSink final
    : public platform::ComObject<HostDescriptionSink, IMessageDescriptionSink> {
 public:
  HRESULT WriteLine(IQMKString* text, uint32_t flags) override;
  std::vector<std::u16string> Lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::u16string> lines_;
};

// HostViewTarget: a view of one view type, as the target of a recorded message.
class HostViewTarget final
    : public platform::ComObject<HostViewTarget, IScriptTarget, IViewTypeInfo> {
 public:
  explicit HostViewTarget(uint32_t viewTypeId) : viewTypeId_(viewTypeId) {}
  HRESULT GetTargetFlags(uint32_t* out) override;
  HRESULT GetViewTypeId(uint32_t* out) override;

 private:
  const uint32_t viewTypeId_;
};

// ScriptValue(): a parameter value as the script writes it for its type code: texts quoted
// (with inner quotes doubled) unless they already are, everything else as given.
std::u16string ScriptValue(const std::u16string& value, uint32_t code);

}  // namespace zeb
