// Message-class objects: one static COM object per message the module defines, telling the
// host the message's id, name, group and description, creating the message from automation
// arguments and writing its text form. Each links itself into messageClassList while it is
// constructed; the module's registration hands the list to the framework.
//
//   QMK::MsgIdMessageClassObject<MsgIdClass<kFamily, 1>> analyze(
//       u"NV_Analyze", u"Neuvane", u"Analyze channel or selection", 0, u"");
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/qmk_string.h"
#include "framework/com_object_root.h"
#include "sdk/zeb_framework.h"

namespace QMK {

// MsgIdMessageClassObjectRootImpl: the class's data.
class MsgIdMessageClassObjectRootImpl {
 public:
  using IdGetter = uint32_t& (*)(uint32_t& cell);

  virtual ~MsgIdMessageClassObjectRootImpl() = default;

  // The message id; asked of its getter on first use, and again while the framework cannot
  // give it (0), so that no framework call is made while the module is being loaded.
  uint32_t Id() const;

  const String name;
  const String group;
  const String description;
  const uint32_t messageFlags;
  // When not empty, the message's whole text form.
  const String fixedText;

 protected:
  MsgIdMessageClassObjectRootImpl(IdGetter idGetter, const String& name, const String& group,
                                  const String& description, uint32_t messageFlags,
                                  const String& fixedText);

 private:
  IdGetter idGetter_;
  mutable std::atomic<uint32_t> id_{0};
};

// LinkedClassObject: a node of messageClassList; pushed at the head when constructed and
// never unlinked (the nodes are statics that live until the module is unloaded).
class LinkedClassObject {
 public:
  // The node's message class, without an added reference.
  virtual IMsgIdMessageClassObject* GetClassObject() = 0;  // 0

  LinkedClassObject* next;

 protected:
  LinkedClassObject();
  ~LinkedClassObject() = default;
  LinkedClassObject(const LinkedClassObject&) = delete;
  LinkedClassObject& operator=(const LinkedClassObject&) = delete;
};

// MessageClassListHead(): the newest node of messageClassList, or null.
LinkedClassObject* MessageClassListHead();

template <int Variant>
class MsgIdMessageClassObjectRoot;

// MsgIdMessageClassObjectRoot<0>: IUnknown on a static object (Release never deletes) and
// the naming slots.
template <>
class MsgIdMessageClassObjectRoot<0> : public MsgIdMessageClassObjectRootImpl,
                                       public LinkedClassObject,
                                       public IMsgIdMessageClassObject,
                                       public CComObjectRoot {
 public:
  IMsgIdMessageClassObject* GetClassObject() override { return this; }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return InternalAddRef(); }
  ULONG Release() override { return InternalReleaseStatic(); }

  HRESULT GetId(uint32_t reserved, uint32_t* out) override;
  HRESULT GetName(uint32_t reserved, BSTR* inOut) override;
  HRESULT GetGroup(uint32_t reserved, BSTR* inOut) override;
  HRESULT GetDescription(uint32_t reserved, IQMKString** out) override;
  HRESULT QueryOption7(uint32_t reserved, VARIANT_BOOL* out) override;

 protected:
  using MsgIdMessageClassObjectRootImpl::MsgIdMessageClassObjectRootImpl;
};

// The slots every message class answers alike, with the class's data.
HRESULT CreateMessageOfClass(const MsgIdMessageClassObjectRootImpl& messageClass, DISPPARAMS* args,
                             IMessage** out);
HRESULT WriteTextOfClass(const MsgIdMessageClassObjectRootImpl& messageClass, IScriptTarget* target,
                         IMessageScriptWriter* writer, uint32_t flags);
HRESULT WriteDefaultTextOfClass(const MsgIdMessageClassObjectRootImpl& messageClass,
                                IMessageScriptWriter* writer, uint32_t flags);
HRESULT WriteDescriptionOfClass(const MsgIdMessageClassObjectRootImpl& messageClass,
                                IMessageDescriptionSink* sink, uint32_t flags);

// MsgIdMessageClassObject<IdClass>: the message class of IdClass's id (a MsgIdClass).
template <class IdClass>
class MsgIdMessageClassObject final : public MsgIdMessageClassObjectRoot<0> {
 public:
  MsgIdMessageClassObject(const String& name, const String& group, const String& description,
                          uint32_t messageFlags, const String& fixedText)
      : MsgIdMessageClassObjectRoot<0>(&IdClass::GetId, name, group, description, messageFlags,
                                       fixedText) {}

  HRESULT QueryOption8(uint32_t, VARIANT_BOOL* out) override {
    if (!out) return E_POINTER;
    *out = VARIANT_FALSE;
    return S_OK;
  }
  // No argument: target 0; one argument: the target {id of that name, 1}. The message comes
  // with the creator's one reference, or the call fails with the creator's answer.
  HRESULT CreateMessage(uint32_t, DISPPARAMS* args, IMessage** out) override {
    return CreateMessageOfClass(*this, args, out);
  }
  HRESULT WriteText(uint32_t, IScriptTarget* target, IMessageScriptWriter* writer,
                    uint32_t flags) override {
    return WriteTextOfClass(*this, target, writer, flags);
  }
  HRESULT WriteDefaultText(uint32_t, IMessageScriptWriter* writer, uint32_t flags) override {
    return WriteDefaultTextOfClass(*this, writer, flags);
  }
  HRESULT WriteDescription(uint32_t, IMessageDescriptionSink* sink, uint32_t flags) override {
    return WriteDescriptionOfClass(*this, sink, flags);
  }
};

}  // namespace QMK

// RegisterMessageClassObjects(): hands every node's message class, newest first, to the
// message factory (reserved 0); the answers are not looked at. Nothing is asked of the
// framework for an empty list. False when the list has nodes and the framework answers no
// message factory: then none is registered.
bool RegisterMessageClassObjects();
