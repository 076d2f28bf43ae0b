/*
 * Checks the thread primitives behind the Win32 names: critical sections, the Interlocked
 * operations, and the last error and id kept per thread. Checks on one thread settle return values
 * and wrapping; checks with several show exclusion, updates that are not lost and state that is
 * not shared. The threads work on locals of the test by reference, so they are joined before the
 * results are read.
 */
#include "platform/com/sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <set>
#include <thread>
#include <vector>

namespace {

class CriticalSectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section_, 4000)); }
  void TearDown() override { DeleteCriticalSection(&section_); }
  CRITICAL_SECTION section_{};
};

TEST_F(CriticalSectionTest, OwnerMayEnterAgainOthersMayNot) {
  EnterCriticalSection(&section_);
  EXPECT_TRUE(TryEnterCriticalSection(&section_)) << "recursive for the owner";
  BOOL otherGotIt = TRUE;
  // The attempt needs another thread, because the owner is let in again. Should it succeed, it
  // leaves at once, so that a failed check does not keep the section locked.
  std::thread([&] {
    otherGotIt = TryEnterCriticalSection(&section_);
    if (otherGotIt) LeaveCriticalSection(&section_);
  }).join();
  EXPECT_FALSE(otherGotIt);

  // One leave still holds the section; the second frees it.
  LeaveCriticalSection(&section_);
  std::thread([&] { otherGotIt = TryEnterCriticalSection(&section_); }).join();
  EXPECT_FALSE(otherGotIt);
  LeaveCriticalSection(&section_);
  std::thread([&] {
    otherGotIt = TryEnterCriticalSection(&section_);
    if (otherGotIt) LeaveCriticalSection(&section_);
  }).join();
  EXPECT_TRUE(otherGotIt);
}

TEST_F(CriticalSectionTest, ExcludesOtherThreads) {
  // A non-atomic read-modify-write with a yield in the middle loses updates without the lock.
  int counter = 0;
  int inside = 0;
  int maxInside = 0;
  auto work = [&] {
    for (int i = 0; i < 2000; ++i) {
      platform::CriticalSectionLock lock(section_);
      // Counts the threads between taking the lock and leaving it; a highest value of 1 means that
      // two were never inside together.
      maxInside = std::max(maxInside, ++inside);
      const int seen = counter;
      std::this_thread::yield();
      counter = seen + 1;
      --inside;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 4000);
  EXPECT_EQ(maxInside, 1);
}

TEST(CriticalSectionInitTest, ExFormAndDeleteTwiceAreSafe) {
  CRITICAL_SECTION section{};
  ASSERT_TRUE(InitializeCriticalSectionEx(&section, 4000, 0));
  EXPECT_EQ(section.spinCount, 4000u);
  EnterCriticalSection(&section);
  LeaveCriticalSection(&section);
  DeleteCriticalSection(&section);
  // The second delete has to cope with a section that is already gone, and impl is null
  // afterwards.
  DeleteCriticalSection(&section);
  EXPECT_EQ(section.impl, nullptr);
}

TEST(InterlockedTest, CountsFromSeveralThreads) {
  volatile LONG count = 0;
  volatile LONG sum = 0;
  constexpr int kThreads = 8;
  constexpr int kRounds = 10000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        // Each round adds 2 and takes 1 away, so 8 threads with 10000 rounds give 80000, and the
        // sum reaches 240000.
        InterlockedIncrement(&count);
        InterlockedIncrement(&count);
        InterlockedDecrement(&count);
        InterlockedExchangeAdd(&sum, 3);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(count, kThreads * kRounds);
  EXPECT_EQ(sum, 3 * kThreads * kRounds);
}

TEST(InterlockedTest, CompareExchangeClaimsOnce) {
  // Every thread tries to claim the slot; exactly one sees it free.
  volatile LONG slot = 0;
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (LONG t = 1; t <= 8; ++t) {
    threads.emplace_back([&, t] {
      // The call returns the old value, so 0 means this thread stored its number. The numbers
      // start at 1, so a claimed slot no longer looks free.
      if (InterlockedCompareExchange(&slot, t, 0) == 0) ++winners;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(winners, 1);
  EXPECT_NE(slot, 0);
}

TEST(InterlockedTest, ReturnValues) {
  volatile LONG v = 5;
  // Increment and decrement return the new value, the exchange forms the old one:
  // InterlockedExchangeAdd answers 9 while v becomes 11.
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 2), 9);
  EXPECT_EQ(v, 11);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 11) << "no match: unchanged";
  EXPECT_EQ(v, 11);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 11), 11);
  EXPECT_EQ(v, 1);

  volatile LONG top = INT32_MAX;
  EXPECT_EQ(InterlockedIncrement(&top), INT32_MIN) << "wraps";
  EXPECT_EQ(InterlockedDecrement(&top), INT32_MAX);

  int a = 0, b = 0;
  void* volatile pointer = &a;
  // The comparand comes last. Null does not match &a, so the pointer stays; the second call
  // matches and swaps in &b.
  EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, nullptr), &a);
  EXPECT_EQ(pointer, &a);
  EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, &a), &a);
  EXPECT_EQ(pointer, &b);
}

TEST(ThreadStateTest, LastErrorAndIdArePerThread) {
  // Set before the threads start, so a shared or inherited error would show up in them.
  SetLastError(ERROR_ACCESS_DENIED);
  const DWORD mainId = GetCurrentThreadId();
  EXPECT_NE(mainId, 0u);
  EXPECT_EQ(GetCurrentThreadId(), mainId) << "stable";

  std::vector<DWORD> ids(4);
  std::vector<DWORD> errorsSeen(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < ids.size(); ++t) {
    // Each thread writes only its own element of vectors sized beforehand, so no lock is needed.
    // The index is captured by value because the loop goes on changing it.
    threads.emplace_back([&, t] {
      errorsSeen[t] = GetLastError();
      SetLastError(ERROR_INVALID_PARAMETER);
      ids[t] = GetCurrentThreadId();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  std::set<DWORD> distinct(ids.begin(), ids.end());
  distinct.insert(mainId);
  // Four threads and the main one.
  EXPECT_EQ(distinct.size(), 5u);
  for (DWORD e : errorsSeen) EXPECT_EQ(e, ERROR_SUCCESS) << "a new thread starts clear";
}

}  // namespace
