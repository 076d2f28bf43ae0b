// The framework's subjects (host/framework/host_subject.h, inside the library): observers
// attached and subscribed through the subject, notified with packed payloads, and gone from
// every subject when the registry lets them go.
#include <gtest/gtest.h>

#include <vector>

#include "host/framework/zeb_registry.h"
#include "sdk/notification_payload.h"
#include "tests/support/fake_unknown.h"

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);

namespace {

// An observer that subscribes the ids it is given when asked to observe.
class FakeObserver final : public test_support::FakeUnknown<IObserver> {
 public:
  explicit FakeObserver(std::vector<uint32_t> ids) : ids_(std::move(ids)) {}
  // AttachObserver calls this, and the ids subscribed here decide which notifications arrive
  // later.
  HRESULT ObserveSubject(ISubject* subject) override {
    for (uint32_t id : ids_) subject->Subscribe(this, id, 0);
    return S_OK;
  }
  // Only the first integer of the payload is unpacked: a payload of -1 and 9 is logged with size 8
  // and value -1.
  HRESULT Notify(ISubject* subject, uint32_t id, uint32_t size, const void* data) override {
    int32_t value = 0;
    UnpackPayload(data, size, value);
    received.push_back({subject, id, size, value});
    return S_OK;
  }
  struct Received {
    ISubject* subject;
    uint32_t id, size;
    int32_t value;
  };
  std::vector<Received> received;

 private:
  std::vector<uint32_t> ids_;
};

// Subscriptions and observers are kept for the whole process, so they are dropped around each
// test; the counts below rely on starting from zero.
class HostSubject : public ::testing::Test {
 protected:
  void SetUp() override { zeb::DropRegistrations(); }
  void TearDown() override { zeb::DropRegistrations(); }
};

TEST_F(HostSubject, SubscribedObserversGetTheNotificationsOfTheirIds) {
  ComPtr<ISubject> subject = zeb::CreateSubject();
  FakeObserver a({6, 19});
  FakeObserver b({19});
  EXPECT_EQ(subject->AttachObserver(&a), S_OK);
  EXPECT_EQ(subject->AttachObserver(&b), S_OK);
  // The subject takes no reference, so an observer must be detached or removed before it is
  // destroyed.
  EXPECT_EQ(a.refs + b.refs, 0u) << "observers are not held";
  // Two ids for a and one for b make three subscriptions.
  ASSERT_EQ(zeb::Subscriptions().size(), 3u);

  // The result counts the observers reached: id 19 reaches a and b, id 6 only a, and id 7 no one.
  EXPECT_EQ(zeb::NotifySubject(subject.Get(), 19, PackPayload(int32_t{4})), 2u);
  EXPECT_EQ(zeb::NotifySubject(subject.Get(), 6, PackPayload(int32_t{-1}, int32_t{9})), 1u);
  EXPECT_EQ(zeb::NotifySubject(subject.Get(), 7, {}), 0u);
  ASSERT_EQ(a.received.size(), 2u);
  EXPECT_EQ(a.received[0].subject, subject.Get());
  EXPECT_EQ(a.received[0].value, 4);
  EXPECT_EQ(a.received[1].id, 6u);
  EXPECT_EQ(a.received[1].size, 8u);
  EXPECT_EQ(a.received[1].value, -1);
  EXPECT_EQ(b.received.size(), 1u);

  // Detached from one subject, or let go by the registry from all of them.
  EXPECT_EQ(subject->DetachObserver(&b), S_OK);
  // A second detach finds nothing to remove and says so with S_FALSE, not with an error.
  EXPECT_EQ(subject->DetachObserver(&b), S_FALSE);
  ComPtr<ISubject> second = zeb::CreateSubject();
  // Now a is attached to both subjects, so one RemoveObserver call has to clear it from each; the
  // two notifications at the end then reach no one.
  second->AttachObserver(&a);
  ComPtr<IObserverRegistry> registry;
  ASSERT_EQ(DllGetClassObject(CLSID_ZEBFrameWork, IObserverRegistry::kIid, registry.OutVoid()),
            S_OK);
  EXPECT_EQ(registry->RemoveObserver(&a), S_OK);
  EXPECT_TRUE(zeb::Subscriptions().empty());
  EXPECT_EQ(zeb::NotifySubject(subject.Get(), 19, PackPayload(int32_t{4})), 0u);
  EXPECT_EQ(zeb::NotifySubject(second.Get(), 6, PackPayload(int32_t{4})), 0u);
}

// The observer outlives the subject here, so it is the subject's last release that must remove the
// observation and its subscription.
TEST_F(HostSubject, ASubjectThatEndsForgetsItsObservers) {
  FakeObserver a({1});
  {
    ComPtr<ISubject> subject = zeb::CreateSubject();
    subject->AttachObserver(&a);
    EXPECT_EQ(zeb::ObservationCount(), 1u);
  }
  EXPECT_EQ(zeb::ObservationCount(), 0u);
  EXPECT_TRUE(zeb::Subscriptions().empty());
  // A null subject is accepted and reaches no observers.
  EXPECT_EQ(zeb::NotifySubject(nullptr, 1, {}), 0u);
}

}  // namespace
