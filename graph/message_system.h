// MessSys: the graph library's synchronous publish-subscribe. A publisher owns a
// MessageSender; subscribers implement MessageReceiver; a message is an object derived from
// Message, built on the sender's stack for one Send, whose dynamic type says what happened.
//
//   struct Moved : MessSys::Message { int x; };
//   Moved moved{{}, 5};
//   sender.Send(&moved);   // every receiver's OnMessage, in the order they were added
#pragma once

#include <vector>

#include "platform/com/sync.h"

namespace MessSys {

// Message: the base of every message; receivers tell kinds apart by dynamic_cast.
class Message {
 public:
  virtual ~Message() = default;
};

// MessageReceiver: a subscriber. It keeps no list of the senders it joined: its owner removes
// it from every sender before it is destroyed.
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  // OnMessage(): whether the receiver handled the message; the default knows none.
  virtual bool OnMessage(const Message* message);
};

// MessageSender: a publisher with an ordered list of receivers it does not own.
class MessageSender {
 public:
  MessageSender();
  virtual ~MessageSender();
  MessageSender(const MessageSender&) = delete;
  MessageSender& operator=(const MessageSender&) = delete;

  // AddReceiver(): appends the receiver (null is ignored); one added twice is called twice.
  void AddReceiver(MessageReceiver* receiver);
  // RemoveReceiver(): removes the first entry of the receiver; the others keep their order.
  void RemoveReceiver(MessageReceiver* receiver);
  // Send(): calls every receiver in list order, whatever each answers. A receiver may send on
  // this or another sender; one that changes this sender's list from inside its OnMessage
  // ends nothing badly: the walk goes on over the list as it then stands.
  void Send(const Message* message);

  size_t ReceiverCount();

 private:
  std::vector<MessageReceiver*> receivers_;
  CRITICAL_SECTION section_;
};

}  // namespace MessSys
