/*
 * Delivers each message on the caller's thread while holding the sender's lock. Windows critical
 * sections can be re-entered by the owning thread, so a receiver may send, join or leave from
 * inside OnMessage, while other threads wait until the whole walk ends.
 */
#include "graph/message_system.h"

#include <algorithm>

namespace MessSys {

bool MessageReceiver::OnMessage(const Message*) { return false; }

MessageSender::MessageSender() { InitializeCriticalSection(&section_); }

MessageSender::~MessageSender() { DeleteCriticalSection(&section_); }

void MessageSender::AddReceiver(MessageReceiver* receiver) {
  if (!receiver) return;
  platform::CriticalSectionLock lock(section_);
  receivers_.push_back(receiver);
}

void MessageSender::RemoveReceiver(MessageReceiver* receiver) {
  platform::CriticalSectionLock lock(section_);
  const auto found = std::find(receivers_.begin(), receivers_.end(), receiver);
  if (found != receivers_.end()) receivers_.erase(found);
}

void MessageSender::Send(const Message* message) {
  platform::CriticalSectionLock lock(section_);
  // By index, read again each time: an iterator would dangle if a receiver changed the list.
  for (size_t i = 0; i < receivers_.size(); ++i) receivers_[i]->OnMessage(message);
}

size_t MessageSender::ReceiverCount() {
  platform::CriticalSectionLock lock(section_);
  return receivers_.size();
}

}  // namespace MessSys
