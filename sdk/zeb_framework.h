// The application framework's interfaces, shared by the framework library (libZeb.so, which
// implements them) and the module (framework/, which calls them): the class object of
// CLSID_ZEBFrameWork answers the services, and framework class objects come by type id.
#pragma once

#include "platform/com/oleauto.h"
#include "sdk/qmk_string_interface.h"
#include "sdk/zeb_commands.h"
#include "sdk/zeb_ids.h"
#include "sdk/zeb_messages.h"
#include "sdk/zeb_script.h"

// The framework's class id: its class object answers every service interface below.
inline constexpr CLSID CLSID_ZEBFrameWork = MakeGuid("{818DA440-8037-11D3-80BC-005004AD3C53}");

// IZEBClassObject: what every class object registered with the framework answers.
struct IZEBClassObject : IUnknown {
  static constexpr IID kIid = MakeGuid("{2EC7CEA3-1D34-11D2-B333-008048C36FE8}");
  using Base = IUnknown;
  virtual HRESULT GetTypeId(uint32_t* out) = 0;                    // 3
  // The class's category GUID (owned by the class object), or null for none.
  virtual HRESULT GetCategory(const GUID** out) = 0;               // 4
  // A new BSTR; a BSTR already in *out is freed first.
  virtual HRESULT GetName(BSTR* out) = 0;                          // 5
  // S_OK when category is the class's category (same pointer or equal value), else S_FALSE.
  virtual HRESULT IsCategory(const GUID* category) = 0;            // 6
};

// IGenericClassObject: a class object that makes objects of its class, aggregated in outer
// when the class allows it (CLASS_E_NOAGGREGATION otherwise), as iid with one reference.
struct IGenericClassObject : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{5FCB46F0-0B1D-11D2-B325-008048C36FE8}");
  using Base = IZEBClassObject;
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;  // 7
};

// IZEBObjectFactory: makes framework objects and keeps the registered class objects.
struct IZEBObjectFactory : IUnknown {
  static constexpr IID kIid = MakeGuid("{3CAD4551-2F23-11D1-8CE9-00C0D1570D74}");
  using Base = IUnknown;
  // A new framework object of a type, aggregated in outer when given.
  virtual HRESULT CreateObject(IUnknown* outer, uint32_t typeId, REFIID iid,
                               void** out) = 0;                    // 3
  // The class object of a type id (the framework's own or a registered one), queried for
  // iid; *out is null when there is none.
  virtual HRESULT GetClassObject(uint32_t typeId, REFIID iid, void** out) = 0;  // 5
  // Keeps one reference to the class object, findable by its type id and category.
  virtual HRESULT RegisterClassObject(IZEBClassObject* classObject) = 0;       // 6
};

// IMessageRouter: delivers messages through the handler tree.
struct IMessageRouter : IUnknown {
  static constexpr IID kIid = MakeGuid("{3AEB28D1-CF32-11D1-B2EC-00600894D72A}");
  using Base = IUnknown;
  // The send result: S_OK when a handler took the message, S_FALSE when none did.
  virtual HRESULT RouteMessage(IMessage* message, IMessageHandler* origin) = 0;  // 3
};

// IObserverRegistry: which observer watches which subject.
struct IObserverRegistry : IUnknown {
  static constexpr IID kIid = MakeGuid("{2B389B80-64B6-11D3-80B1-005004AD3C53}");
  using Base = IUnknown;
  // Subjects note their observers here (no references are kept).
  virtual HRESULT AddObservation(IUnknown* subject, IObserver* observer) = 0;     // 3
  virtual HRESULT RemoveObservation(IUnknown* subject, IObserver* observer) = 0;  // 4
  // Removes the observer from every subject; S_FALSE when it watched none.
  virtual HRESULT RemoveObserver(IObserver* observer) = 0;                        // 10
};

// IMsgIdService: the class numbers of id families (GUIDs) and the names of ids.
struct IMsgIdService : IUnknown {
  static constexpr IID kIid = MakeGuid("{E5140871-1524-11D1-8CCE-00C0D1570D74}");
  using Base = IUnknown;
  // The GUID's class number in the low 16 bits of *out, the same for the whole process.
  virtual HRESULT GetClassNumber(const GUID* guid, uint32_t* out) = 0;             // 3
  // The GUID registered under a class number (owned by the service), or null.
  virtual HRESULT GetClassGuid(uint32_t classNumber, const GUID** out) = 0;        // 4
  // Gives an id a name (reserved 0).
  virtual HRESULT SetIdName(uint32_t reserved, uint32_t id, IQMKString* name) = 0;  // 5
  // The name of an id with one reference (reserved 0).
  virtual HRESULT GetIdName(uint32_t reserved, uint32_t id, IQMKString** out) = 0;  // 6
  // The id registered under a name; *out is left alone when there is none (S_FALSE).
  virtual HRESULT GetIdOfName(uint32_t reserved, IQMKString* name, uint32_t* out) = 0;  // 7
};

// IMsgIdMessageClassObject: a message class that a module registers: it names its message,
// creates it from automation arguments and writes its text form and description (every slot
// takes a reserved first argument).
struct IMsgIdMessageClassObject : IUnknown {
  static constexpr IID kIid = MakeGuid("{B08F5EBD-A5F1-428D-8EF6-1543888F973F}");
  using Base = IUnknown;
  virtual HRESULT GetId(uint32_t reserved, uint32_t* out) = 0;                 // 3
  // Name and group: a BSTR already in *inOut is freed; an empty text leaves it null.
  virtual HRESULT GetName(uint32_t reserved, BSTR* inOut) = 0;                 // 4
  virtual HRESULT GetGroup(uint32_t reserved, BSTR* inOut) = 0;                // 5
  virtual HRESULT GetDescription(uint32_t reserved, IQMKString** out) = 0;     // 6
  // Two fixed answers of the class (the module's classes answer yes and no).
  virtual HRESULT QueryOption7(uint32_t reserved, VARIANT_BOOL* out) = 0;      // 7
  virtual HRESULT QueryOption8(uint32_t reserved, VARIANT_BOOL* out) = 0;      // 8
  // A new message from automation arguments (at most one positional argument: the name of
  // the target's id), with one reference.
  virtual HRESULT CreateMessage(uint32_t reserved, DISPPARAMS* args, IMessage** out) = 0;  // 9
  // The message's text form for a recorded script, addressed to target (null for none).
  virtual HRESULT WriteText(uint32_t reserved, IScriptTarget* target,
                            IMessageScriptWriter* writer, uint32_t flags) = 0;  // 10
  virtual HRESULT WriteDefaultText(uint32_t reserved, IMessageScriptWriter* writer,
                                   uint32_t flags) = 0;                         // 11
  virtual HRESULT WriteDescription(uint32_t reserved, IMessageDescriptionSink* sink,
                                   uint32_t flags) = 0;                         // 12
};

// IMessageFactory: the registry of message classes.
struct IMessageFactory : IUnknown {
  static constexpr IID kIid = MakeGuid("{C7482421-F548-4440-909D-C8E9FAFEEA10}");
  using Base = IUnknown;
  // Keeps one reference to the message class (reserved 0).
  virtual HRESULT RegisterMessageClass(uint32_t reserved,
                                       IMsgIdMessageClassObject* messageClass) = 0;  // 3
};

// The framework class objects below come from IZEBObjectFactory slot 5 by their fixed type
// id (FrameworkTypeId); as class objects they begin with IZEBClassObject's slots.

// IMessageCreator (FrameworkTypeId::kMessageCreator): makes messages.
struct IMessageCreator : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{3AEB28D2-CF32-11D1-B2EC-00600894D72A}");
  using Base = IZEBClassObject;
  // target: 8 bytes {32-bit id, 32-bit kind}, 0 for none; value: the packed 12 bytes
  // {32-bit value type, 8-byte value}.
  virtual HRESULT CreateMessage(uint32_t id, uint32_t flags, uint64_t target, uint32_t reserved,
                                const void* value, IMessage** out) = 0;  // 9
};

// IQueryMessageFactory (FrameworkTypeId::kQueryMessageFactory): empty messages that ask the
// host for current values.
struct IQueryMessageFactory : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{9D2010C0-F064-11D1-B370-008048E6CE18}");
  using Base = IZEBClassObject;
  virtual HRESULT CreateQueryMessage(uint32_t id, uint32_t flags, IMessage** out) = 0;  // 10
};

// IHostClipboardHelper (FrameworkTypeId::kClipboardHelper).
struct IHostClipboardHelper : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{9CDD1CAA-22E0-4468-9026-A92EE8B4844E}");
  using Base = IZEBClassObject;
  // Called with 0 right before a view opens the clipboard to copy a picture.
  virtual HRESULT PrepareClipboard(uint32_t reserved) = 0;         // 8
};

// IClassMessageHandlerFactory (FrameworkTypeId::kClassMessageHandlerFactory).
struct IClassMessageHandlerFactory : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{812082B6-B7F0-11D3-80C8-005004AD3C53}");
  using Base = IZEBClassObject;
  // The message handler of a class, with one reference.
  virtual HRESULT CreateClassMessageHandler(const GUID* classGuid, IZEBCommandHandler* handler,
                                            IUnknown* classObject,
                                            IClassMessageHandler** out) = 0;  // 7
};

// ICommandFactory (FrameworkTypeId::kCommandFactory): menu items, tool-bar buttons and
// separators. The positions the module fills with 0 or null are the host's.
struct ICommandFactory : IZEBClassObject {
  static constexpr IID kIid = MakeGuid("{812082B1-B7F0-11D3-80C8-005004AD3C53}");
  using Base = IZEBClassObject;
  // A simple command (fourteen positions).
  virtual HRESULT CreateCommand(uint32_t commandId, IQMKString* text, IQMKString* secondText,
                                uint32_t value4, uint32_t value5, uint32_t value6,
                                IQMKString* key, uint32_t value8, uint32_t value9,
                                uint32_t flags, uint32_t value11, uint32_t value12,
                                uint32_t value13, IZEBCommand** out) = 0;  // 7
  // A full command; the host takes menu text, short name and description from three
  // consecutive string-table entries starting at resourceId.
  virtual HRESULT CreateCommandEx(uint32_t commandId, HINSTANCE module, uint32_t resourceId,
                                  IQMKString* menuPath, uint32_t iconId,
                                  IQMKString* toolBarName, IQMKString* furtherText,
                                  uint32_t flags, uint32_t zero9, uint32_t zero10,
                                  IZEBCommand** out) = 0;  // 8
};
