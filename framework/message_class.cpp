/*
 * Holds what the message-class objects share: the list they link themselves into, their COM
 * answers, and the functions that create a message and write its text forms. Static objects push
 * themselves onto the list while they are constructed, and RegisterMessageClassObjects later walks
 * it and hands each class to the framework's factory. The id is not fetched during construction
 * but on the first call of Id(), which naming and message creation both go through. Exceptions in
 * the create and write functions are turned into HRESULTs, because their callers are COM methods.
 */
#include "framework/message_class.h"

#include "framework/framework_access.h"
#include "framework/message_text.h"

namespace QMK {

namespace {

// Set before any dynamic initialisation, so that the objects of every source file find it.
constinit LinkedClassObject* messageClassList = nullptr;

// US English: automation arguments are turned into text as the recorded scripts write them.
constexpr LCID kArgumentLocale = 0x0409;

// Replaces an in/out string: the old one is freed first, so *inOut must be null or a valid BSTR on
// entry. Empty text is stored as null, which BSTR users read as an empty string, and a null inOut
// is accepted as nothing to do.
HRESULT StoreText(const String& text, BSTR* inOut) {
  if (!inOut) return S_OK;
  SysFreeString(*inOut);
  *inOut = nullptr;
  if (text.IsEmpty()) return S_OK;
  *inOut = SysAllocStringLen(text.CStr(), text.Length());
  return *inOut ? S_OK : E_OUTOFMEMORY;
}

// The id that the message-id service gives the argument's text, 0 when it knows none.
HRESULT TargetIdOfArgument(const VARIANT& argument, uint32_t& id) {
  VARIANT text;
  VariantInit(&text);
  // Works on a copy, so that the conversion to text leaves the caller's argument as it was. A
  // number 5, for instance, is looked up as the name "5".
  HRESULT hr = VariantCopy(&text, &argument);
  if (SUCCEEDED(hr) && text.vt != VT_BSTR)
    hr = VariantChangeTypeEx(&text, &text, kArgumentLocale, 0, VT_BSTR);
  if (FAILED(hr)) {
    VariantClear(&text);
    return hr;
  }
  const UINT length = SysStringLen(text.bstrVal);
  const String name = length ? String(text.bstrVal, length) : String();
  VariantClear(&text);
  // Set beforehand because an absent service or an unknown name is no error here: the function
  // still answers S_OK, with id 0.
  id = 0;
  if (IMsgIdService* ids = MsgIdService()) ids->GetIdOfName(0, name.Rep(), &id);
  return S_OK;
}

}  // namespace

MsgIdMessageClassObjectRootImpl::MsgIdMessageClassObjectRootImpl(
    IdGetter idGetter, const String& name, const String& group, const String& description,
    uint32_t messageFlags, const String& fixedText)
    : name(name),
      group(group),
      description(description),
      messageFlags(messageFlags),
      fixedText(fixedText),
      idGetter_(idGetter) {}

uint32_t MsgIdMessageClassObjectRootImpl::Id() const {
  uint32_t id = id_.load(std::memory_order_acquire);
  if (id == 0 && idGetter_) {
    uint32_t cell = 0;
    // The getter answers by reference, possibly to cell itself, so the value is copied out while
    // cell still exists. Zero is not stored, which is what makes the next call ask again; two
    // threads may both ask at first.
    id = idGetter_(cell);
    if (id != 0) id_.store(id, std::memory_order_release);
  }
  return id;
}

// After A and then B are constructed, the head is B, B.next is A and A.next is null. The old head
// must be saved in next before the head is replaced, or the earlier nodes would be lost.
LinkedClassObject::LinkedClassObject() : next(messageClassList) { messageClassList = this; }

LinkedClassObject* MessageClassListHead() { return messageClassList; }

HRESULT MsgIdMessageClassObjectRoot<0>::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Both ids get the same pointer below, since COM compares objects by their IUnknown pointer.
  if (iid != IUnknown::kIid && iid != IMsgIdMessageClassObject::kIid) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  *out = static_cast<IMsgIdMessageClassObject*>(this);
  AddRef();
  return S_OK;
}

HRESULT MsgIdMessageClassObjectRoot<0>::GetId(uint32_t, uint32_t* out) {
  if (!out) return E_POINTER;
  *out = Id();
  return S_OK;
}

HRESULT MsgIdMessageClassObjectRoot<0>::GetName(uint32_t, BSTR* inOut) {
  return StoreText(name, inOut);
}

HRESULT MsgIdMessageClassObjectRoot<0>::GetGroup(uint32_t, BSTR* inOut) {
  return StoreText(group, inOut);
}

HRESULT MsgIdMessageClassObjectRoot<0>::GetDescription(uint32_t, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = description.AddRefRep();
  return S_OK;
}

HRESULT MsgIdMessageClassObjectRoot<0>::QueryOption7(uint32_t, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = VARIANT_TRUE;
  return S_OK;
}

HRESULT CreateMessageOfClass(const MsgIdMessageClassObjectRootImpl& messageClass, DISPPARAMS* args,
                             IMessage** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Cleared before this test, so the caller finds null in *out after any failure from here on.
  if (!args || args->cNamedArgs != 0 || args->cArgs > 1) return DISP_E_BADPARAMCOUNT;
  try {
    uint64_t target = 0;
    if (args->cArgs == 1) {
      if (!args->rgvarg) return E_INVALIDARG;
      uint32_t targetId = 0;
      const HRESULT hr = TargetIdOfArgument(args->rgvarg[0], targetId);
      if (FAILED(hr)) return hr;
      // Bit 32 marks that an argument was given. Id 0x2A gives 0x10000002A, and an unknown name
      // gives 0x100000000, which still differs from the 0 of a call without arguments.
      target = uint64_t{1} << 32 | targetId;
    }
    IMessageCreator* creator = MessageCreator();
    if (!creator) return E_FAIL;
    const MsgValue noValue{MsgValueType::kNone, {}};
    IMessage* made = nullptr;
    const HRESULT hr = creator->CreateMessage(messageClass.Id(), messageClass.messageFlags, target,
                                              0, &noValue, &made);
    if (FAILED(hr)) {
      // A message delivered along with a failure is released here, because the caller gets only
      // the error.
      if (made) made->Release();
      return hr;
    }
    if (!made) return E_FAIL;
    // The creator's one reference goes to the caller as it is.
    *out = made;
    return S_OK;
  } catch (...) {
    return HResultFromException();
  }
}

HRESULT WriteTextOfClass(const MsgIdMessageClassObjectRootImpl& messageClass, IScriptTarget* target,
                         IMessageScriptWriter* writer, uint32_t flags) {
  if (!writer) return E_FAIL;
  try {
    // Without a view target the statement is written with empty parameters;
    // WriteDefaultTextOfClass relies on this when it passes null.
    const std::u16string parameters = target ? DescribeViewTarget(target) : std::u16string();
    return WriteMessageStatement(messageClass.name, parameters, writer, flags);
  } catch (...) {
    return HResultFromException();
  }
}

HRESULT WriteDefaultTextOfClass(const MsgIdMessageClassObjectRootImpl& messageClass,
                                IMessageScriptWriter* writer, uint32_t flags) {
  // Only a class without fixed text has its statement built from the name; otherwise the fixed
  // text goes to the writer unchanged.
  if (messageClass.fixedText.IsEmpty())
    return WriteTextOfClass(messageClass, nullptr, writer, flags);
  if (!writer) return E_FAIL;
  try {
    return writer->WriteText(messageClass.fixedText.Rep(), flags);
  } catch (...) {
    return HResultFromException();
  }
}

HRESULT WriteDescriptionOfClass(const MsgIdMessageClassObjectRootImpl& messageClass,
                                IMessageDescriptionSink* sink, uint32_t flags) {
  try {
    return WriteMessageDescription(messageClass.name, messageClass.description, u"", sink, flags);
  } catch (...) {
    return HResultFromException();
  }
}

}  // namespace QMK

bool RegisterMessageClassObjects() {
  // Must run after the module's static objects are constructed: a later node goes in front of the
  // head read here and would be missed.
  QMK::LinkedClassObject* node = QMK::MessageClassListHead();
  if (!node) return true;
  IMessageFactory* factory = MessageFactory();
  if (!factory) return false;
  for (; node; node = node->next) {
    if (IMsgIdMessageClassObject* messageClass = node->GetClassObject())
      factory->RegisterMessageClass(0, messageClass);
  }
  return true;
}
