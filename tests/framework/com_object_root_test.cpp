/*
 * Exercises the reference count of CComObjectRoot through a subclass whose destructor copies the
 * count into a variable owned by the test. That variable outlives the object, so a test can tell
 * whether a release ran the destructor and which count the object carried at that moment.
 */
#include "framework/com_object_root.h"

#include <gtest/gtest.h>

namespace {

// Records the count it sees while it is destroyed.
class Probe final : public QMK::CComObjectRoot {
 public:
  explicit Probe(LONG* countAtDeath, bool withLock = false) : countAtDeath_(countAtDeath) {
    if (withLock) InitializeLock();
  }
  ~Probe() override { *countAtDeath_ = RefCount(); }

 private:
  LONG* countAtDeath_;
};

TEST(CComObjectRoot, ReleaseToZeroStampsTheCountAndDeletes) {
  LONG countAtDeath = 0;
  auto* probe = new Probe(&countAtDeath, /*withLock=*/true);
  EXPECT_EQ(probe->RefCount(), 0);
  EXPECT_EQ(probe->InternalAddRef(), 1u);
  EXPECT_EQ(probe->InternalAddRef(), 2u);
  probe->Lock();
  probe->Unlock();
  EXPECT_EQ(probe->InternalRelease(), 1u);
  EXPECT_EQ(countAtDeath, 0);
  EXPECT_EQ(probe->InternalRelease(), 0u);
  EXPECT_EQ(countAtDeath, QMK::CComObjectRoot::kDestroyedCount);
  EXPECT_EQ(static_cast<uint32_t>(countAtDeath), 0xC0000001u);
}

TEST(CComObjectRoot, StaticReleaseNeverDeletes) {
  // Starts at 1 because the destructor of a stack object that was not stamped writes 0. An
  // unchanged 1 after the static release therefore shows that no destructor has run yet.
  LONG countAtDeath = 1;
  {
    Probe probe(&countAtDeath);
    EXPECT_EQ(probe.InternalAddRef(), 1u);
    EXPECT_EQ(probe.InternalReleaseStatic(), 0u);
    EXPECT_EQ(countAtDeath, 1);
    // Without an initialised lock, Lock and Unlock do nothing.
    probe.Lock();
    probe.Unlock();
  }
  EXPECT_EQ(countAtDeath, 0);
}

}  // namespace
