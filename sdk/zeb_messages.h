// The framework's message interfaces as far as the router needs them: the handler tree a
// message travels through. The message itself and its value layout join with the message code.
#pragma once

#include "platform/unknown.h"

struct IMessage;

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
