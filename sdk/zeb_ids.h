// The framework's fixed ids: the type ids of its own class objects and the message, command
// and link ids it defines. Both the framework library and the module's id code use them.
#pragma once

#include <cstdint>

// Every fixed id has bit 31 set: its high half is a framework family number of 0x8000 or
// more, which the message-id service never hands out for a GUID.
inline constexpr uint32_t kFirstFixedFamily = 0x8000;

// IsFixedId(): whether an id belongs to the framework's own families.
constexpr bool IsFixedId(uint32_t id) { return (id >> 16) >= kFirstFixedFamily; }

// Type ids of the framework class objects that the object factory hands out (slot 5) and
// makes objects of (slot 3).
namespace FrameworkTypeId {
inline constexpr uint32_t kMessageCreator = 0x80000007;
inline constexpr uint32_t kQueryMessageFactory = 0x8000000A;
inline constexpr uint32_t kViewClassHelper = 0x8000000F;
inline constexpr uint32_t kDocumentHelper = 0x80000011;
inline constexpr uint32_t kDocumentClassHelper = 0x80000012;
inline constexpr uint32_t kCommandFactory = 0x80000013;
inline constexpr uint32_t kClassMessageHandlerFactory = 0x80000014;
inline constexpr uint32_t kClipboardHelper = 0x8000001A;
}  // namespace FrameworkTypeId

// Message, command and link ids of the framework that the module handles or sends.
namespace FixedMessageId {
// A message of the host document, handled by the analysis document.
inline constexpr uint32_t kHostDocumentMessage = 0x80000000;
// Open a view; the value is the view class's type id.
inline constexpr uint32_t kOpenViewRequest = 0x80010000;
inline constexpr uint32_t kViewCopyRequest = 0x80010008;
inline constexpr uint32_t kViewPrintRequest = 0x8001000B;
inline constexpr uint32_t kViewPrintPreviewRequest = 0x8001000C;
// Handled by every view's base table: invoke the print service.
inline constexpr uint32_t kViewPrintServiceRequest = 0x8001000D;
// Host display settings that views ask for.
inline constexpr uint32_t kDisplayGraticuleShown = 0x800C0009;
inline constexpr uint32_t kDisplayGraticuleColour = 0x800C000A;
inline constexpr uint32_t kDisplayValueB = 0x800C000B;
inline constexpr uint32_t kDisplayCount = 0x800C000C;
inline constexpr uint32_t kDisplayIndexColour = 0x800C000D;
inline constexpr uint32_t kDisplayGraticuleDots = 0x800C000E;
inline constexpr uint32_t kShowComment = 0x800C005A;
// Host commands whose state views set.
inline constexpr uint32_t kPrintCommand = 0x80170000;
inline constexpr uint32_t kSecondPrintCommand = 0x80170001;
inline constexpr uint32_t kCopyCommand = 0x80170004;
// Display-link type of the spike markers.
inline constexpr uint32_t kSpikeMarkerLink = 0x801D0001;
}  // namespace FixedMessageId
