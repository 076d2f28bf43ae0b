// The framework's message, command and notification interfaces: the message and its value,
// the handler tree a message travels through, subjects and their observers, and the command
// handler with its command-state object. The framework library implements the host's side;
// the module's event tables and handlers (framework/) implement the rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/unknown.h"
#include "sdk/qmk_string_interface.h"

struct IMessage;
struct IObserver;
struct ISubject;

// Value types of a message value.
namespace MsgValueType {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kInt32 = 1;
inline constexpr uint32_t kInt32Alt = 2;  // a second 32-bit integer type, read like kInt32
inline constexpr uint32_t kDouble = 3;
inline constexpr uint32_t kId = 4;  // an unsigned 32-bit id
}  // namespace MsgValueType

// MsgValue: a message's value as it crosses the interfaces, the packed 12 bytes {32-bit value
// type, 8-byte value}. The value bytes are little-endian; a 32-bit value fills the first four
// and leaves the rest 0. The struct has no padding, so a pointer to it is the packed piece.
struct MsgValue {
  uint32_t valueType;
  uint8_t value[8];
};
static_assert(sizeof(MsgValue) == 12 && offsetof(MsgValue, value) == 4,
              "the value part is 12 packed bytes");

// Message flag bit: do not hand the message back to the handler whose sender sent it.
inline constexpr uint32_t kMsgFlagSkipSender = 0x08;
// Message flag bit: a setting; the host keeps the value under the message's id, and its
// settings reader answers it from then on (sdk/zeb_document.h).
inline constexpr uint32_t kMsgFlagKeepSetting = 0x20;

// IMessage: one message: id, flags, target, value, and the sender that is sending it.
struct IMessage : IUnknown {
  static constexpr IID kIid = MakeGuid("{D0C7F633-2902-11CF-8E78-00C0DF48DF77}");
  using Base = IUnknown;
  // The target: 8 bytes {32-bit id, 32-bit kind} (id in the low half), 0 for none.
  virtual HRESULT GetTarget(uint64_t* out) = 0;                               // 3
  // Replaces the value; how a pull source answers a query message. Null clears it.
  virtual HRESULT SetValue(const MsgValue* value) = 0;                        // 4
  virtual HRESULT GetId(uint32_t* out) = 0;                                   // 6
  virtual HRESULT GetFlags(uint32_t* out) = 0;                                // 7
  // The value, owned by the message and valid while it lives; never null on S_OK.
  virtual HRESULT GetValue(const MsgValue** out) = 0;                         // 9
  // The sender sending the message right now (an opaque address), or null when none is.
  virtual HRESULT SetSender(const void* sender) = 0;                          // 10
  // *out VARIANT_TRUE when sender is the one sending the message.
  virtual HRESULT IsSender(const void* sender, VARIANT_BOOL* out) = 0;        // 11
};

// IMessageHandler: one node of a handler tree; the router hands messages to it.
struct IMessageHandler : IUnknown {
  static constexpr IID kIid = MakeGuid("{35D41FE2-B563-11D2-B801-008048C36FE8}");
  using Base = IUnknown;
  // 1 when the message was handled here, 0 when not.
  virtual HRESULT HandleMessage(IMessage* message) = 0;            // 3
  virtual HRESULT AddChild(IMessageHandler* child) = 0;            // 4
  virtual HRESULT RemoveChild(IMessageHandler* child) = 0;         // 5
  virtual HRESULT SetParent(IMessageHandler* parent) = 0;          // 6
  // The handler in whose name this node's messages go out, with a reference.
  virtual HRESULT GetOrigin(IMessageHandler** out) = 0;            // 7
  virtual bool ShouldHandle(IMessage* message) = 0;                // 8
};

// IObserver: receives the notifications of the subjects it is subscribed to.
struct IObserver : IUnknown {
  static constexpr IID kIid = MakeGuid("{F7D6C0D2-331F-11D1-8CEC-00C0D1570D74}");
  using Base = IUnknown;
  // The subject attached this observer; the observer subscribes the ids it wants.
  virtual HRESULT ObserveSubject(ISubject* subject) = 0;                       // 3
  // One notification. data holds dataSize bytes laid out as the notification id defines
  // (packed, see sdk/notification_payload.h); data may be null when dataSize is 0.
  virtual HRESULT Notify(ISubject* subject, uint32_t id, uint32_t dataSize,
                         const void* data) = 0;                                // 4
};

// ISubject: a source of notifications. It keeps its observers in the framework's observer
// registry without references; an observer going away removes itself there.
struct ISubject : IUnknown {
  static constexpr IID kIid = MakeGuid("{F7D6C0D1-331F-11D1-8CEC-00C0D1570D74}");
  using Base = IUnknown;
  // Hands a notification of 8 data bytes (a ChannelRef, two ids...) to every observer
  // subscribed to id. E_POINTER without data.
  virtual HRESULT FireNotification(uint32_t id, const void* data) = 0;         // 3
  // Attaches the observer and asks it (its slot 3) to subscribe.
  virtual HRESULT AttachObserver(IObserver* observer) = 0;                     // 4
  // Drops the observer and its subscriptions; S_FALSE when it was not attached.
  virtual HRESULT DetachObserver(IObserver* observer) = 0;                     // 5
  // Subscribes the observer to one notification id (reserved 0).
  virtual HRESULT Subscribe(IObserver* observer, uint32_t id, uint32_t reserved) = 0;  // 6
};

// ICommandUI: the state of one command's menu item or button, set by update handlers.
struct ICommandUI : IUnknown {
  static constexpr IID kIid = MakeGuid("{59CEA4AB-D2B4-486C-9F38-10AD64315860}");
  using Base = IUnknown;
  virtual HRESULT SetText(IQMKString* text) = 0;                      // 3
  // 0xFFFF (VARIANT_TRUE) enables, 0 disables.
  virtual HRESULT Enable(VARIANT_BOOL enable) = 0;                    // 4
  // The check state; mask says which bits of state count (3 for a plain check mark).
  virtual HRESULT SetCheck(int32_t state, int32_t mask) = 0;          // 5
};

// IZEBCommandHandler: where the host sends chosen commands and asks for their state.
struct IZEBCommandHandler : IUnknown {
  static constexpr IID kIid = MakeGuid("{812082B5-B7F0-11D3-80C8-005004AD3C53}");
  using Base = IUnknown;
  // S_FALSE: no handler for this command here.
  virtual HRESULT ExecuteCommand(uint32_t id) = 0;                                 // 3
  virtual HRESULT UpdateCommandUI(uint32_t id, ICommandUI* ui) = 0;                // 4
  // Drop-down requests: kind 6 builds a submenu (object: the host's menu object, value its
  // argument), kind 7 chooses an item (value: the 32-bit item index).
  virtual HRESULT HandleCommand(uint32_t id, uint32_t kind, void* object,
                                uint64_t value) = 0;                               // 5
};

// IMessageValueSource: a host object that answers query messages with the current value.
struct IMessageValueSource : IUnknown {
  static constexpr IID kIid = MakeGuid("{66905FB3-7637-47E1-8105-DF6DCCAA927C}");
  using Base = IUnknown;
  // *answer: an object offering IMessage with the value, one reference; null (S_FALSE) when
  // the source has no value for the query's id.
  virtual HRESULT AnswerMessage(IMessage* query, IUnknown** answer) = 0;          // 4
};
