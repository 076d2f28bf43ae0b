/*
 * Checks how a message sender walks its receivers, with a shared string log as the witness: a
 * receiver appends its name and the message's number, so the order of the entries is the order of
 * the calls. A test declares the log first, then the receivers that hold a reference to it,
 * connects them to a sender and compares what SendOne returns. The later sender tests act from
 * inside a running Send, by forwarding, re-entering or leaving.
 */
#include "graph/message_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Ping : MessSys::Message {
  explicit Ping(int n_) : n(n_) {}
  int n;
};
struct Unknown : MessSys::Message {};

// Writes its name and the message's number into a shared log; answers `answer`.
class LoggingReceiver : public MessSys::MessageReceiver {
 public:
  LoggingReceiver(std::string name, std::vector<std::string>& log, bool answer = false)
      : name_(std::move(name)), log_(log), answer_(answer) {}
  // Logs before it forwards, so what the forwarded call logs lands after this receiver's entry and
  // before that of the next one.
  bool OnMessage(const MessSys::Message* message) override {
    const auto* ping = dynamic_cast<const Ping*>(message);
    if (!ping) return false;
    log_.push_back(name_ + std::to_string(ping->n));
    if (forwardTo) forwardTo->Send(message);
    return answer_;
  }
  // Not owned; null, the default, means the message goes no further from here.
  MessSys::MessageSender* forwardTo = nullptr;

 private:
  std::string name_;
  std::vector<std::string>& log_;
  bool answer_;
};

// Clears the log first, so the result holds this one send alone. The message lives on this stack
// frame, so a receiver may use the pointer only until Send returns.
std::vector<std::string> SendOne(MessSys::MessageSender& sender, std::vector<std::string>& log,
                                 int n = 1) {
  log.clear();
  const Ping ping(n);
  sender.Send(&ping);
  return log;
}

using Log = std::vector<std::string>;

TEST(MessageSender, CallsReceiversInTheOrderTheyWereAdded) {
  Log log;
  LoggingReceiver a("A", log);
  LoggingReceiver b("B", log);
  MessSys::MessageSender sender;
  sender.AddReceiver(&a);
  sender.AddReceiver(&b);
  EXPECT_EQ(SendOne(sender, log), (Log{"A1", "B1"}));
  // Adding appends, so leaving and coming back costs A its first place.
  sender.RemoveReceiver(&a);
  sender.AddReceiver(&a);
  EXPECT_EQ(SendOne(sender, log), (Log{"B1", "A1"}));
}

TEST(MessageSender, DuplicatesAreCalledTwiceAndRemovalTakesTheFirst) {
  Log log;
  LoggingReceiver a("A", log);
  LoggingReceiver b("B", log);
  MessSys::MessageSender sender;
  sender.AddReceiver(&a);
  sender.AddReceiver(&b);
  sender.AddReceiver(&a);
  EXPECT_EQ(SendOne(sender, log), (Log{"A1", "B1", "A1"}));
  // Of A, B, A the front entry goes and B, A stays; taking the last would leave A, B.
  sender.RemoveReceiver(&a);
  EXPECT_EQ(SendOne(sender, log), (Log{"B1", "A1"}));
  EXPECT_EQ(sender.ReceiverCount(), 2u);
}

TEST(MessageSender, NullAbsentAndEmptyChangeNothing) {
  Log log;
  LoggingReceiver a("A", log);
  MessSys::MessageSender sender;
  EXPECT_EQ(SendOne(sender, log), Log{});
  sender.AddReceiver(nullptr);
  sender.RemoveReceiver(&a);
  EXPECT_EQ(sender.ReceiverCount(), 0u);
  sender.AddReceiver(&a);
  sender.RemoveReceiver(nullptr);
  EXPECT_EQ(SendOne(sender, log), (Log{"A1"}));
}

TEST(MessageSender, AHandledAnswerStopsNobody) {
  Log log;
  LoggingReceiver a("A", log, true);
  LoggingReceiver b("B", log, true);
  MessSys::MessageSender sender;
  sender.AddReceiver(&a);
  sender.AddReceiver(&b);
  EXPECT_EQ(SendOne(sender, log), (Log{"A1", "B1"}));
}

TEST(MessageSender, AReceiverMaySendOnAnotherSenderAndOnItsOwn) {
  Log log;
  LoggingReceiver a("A", log);
  LoggingReceiver b("B", log);
  LoggingReceiver c("C", log);
  MessSys::MessageSender first;
  MessSys::MessageSender second;
  first.AddReceiver(&a);
  first.AddReceiver(&b);
  second.AddReceiver(&c);
  a.forwardTo = &second;
  EXPECT_EQ(SendOne(first, log), (Log{"A1", "C1", "B1"}));

  // Re-entering the same sender from its own receiver: the critical section lets the thread
  // that holds it in again.
  class Echo : public MessSys::MessageReceiver {
   public:
    Echo(MessSys::MessageSender& sender, Log& log) : sender_(sender), log_(log) {}
    bool OnMessage(const MessSys::Message* message) override {
      const auto* ping = dynamic_cast<const Ping*>(message);
      if (!ping) return false;
      log_.push_back("E" + std::to_string(ping->n));
      // Ends the recursion: 2 sends 1, 1 sends 0, and 0 sends nothing.
      if (ping->n > 0) {
        const Ping next(ping->n - 1);
        sender_.Send(&next);
      }
      return true;
    }

   private:
    MessSys::MessageSender& sender_;
    Log& log_;
  };
  MessSys::MessageSender own;
  Echo echo(own, log);
  own.AddReceiver(&echo);
  EXPECT_EQ(SendOne(own, log, 2), (Log{"E2", "E1", "E0"}));
}

TEST(MessageReceiver, UnknownMessagesAreNotHandled) {
  Log log;
  // Answers true to a Ping, so the false below comes from the failed cast.
  LoggingReceiver a("A", log, true);
  const Unknown unknown;
  EXPECT_FALSE(a.OnMessage(&unknown));
  MessSys::MessageReceiver plain;
  const Ping ping(1);
  EXPECT_FALSE(plain.OnMessage(&ping));
}

// A receiver that removes itself while being called does not leave the walk on freed memory.
TEST(MessageSender, AReceiverThatLeavesDuringSendEndsNothingBadly) {
  Log log;
  class Leaver : public MessSys::MessageReceiver {
   public:
    Leaver(MessSys::MessageSender& sender, Log& log) : sender_(sender), log_(log) {}
    bool OnMessage(const MessSys::Message*) override {
      log_.push_back("L");
      sender_.RemoveReceiver(this);
      return false;
    }

   private:
    MessSys::MessageSender& sender_;
    Log& log_;
  };
  MessSys::MessageSender sender;
  Leaver leaver(sender, log);
  LoggingReceiver b("B", log);
  sender.AddReceiver(&leaver);
  sender.AddReceiver(&b);
  // B is added twice so that two entries remain once the leaver is gone. Whether B is called
  // during this same Send is left open: only the first log entry and the final count are checked.
  sender.AddReceiver(&b);
  SendOne(sender, log);
  EXPECT_EQ(log.front(), "L");
  EXPECT_EQ(sender.ReceiverCount(), 2u);
}

}  // namespace
