/*
 * Checks a growable pointer array and its typed wrappers: how capacity grows, and what happens to
 * an element when it leaves. Fake COM objects log each Release and Tracked objects log each
 * destruction, so order is checked as well as number. A fake starts with one reference and Add
 * takes a second, so a count back at one means the array let go once. Where the effects of
 * destroying an array matter, it sits in an inner scope and the log is read after it.
 */
#include "foundation/pointer_array.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <vector>

#include "tests/support/fake_unknown.h"

namespace {

// A COM object on the stack that records every Release by its id.
class RecordingUnknown final : public test_support::FakeUnknown<IUnknown> {
 public:
  // Needed so that FiveUnknowns can declare a plain array of these. The log pointer is null until
  // a logging object is assigned over it, so Release must not be called before that.
  RecordingUnknown() : FakeUnknown(1) {}
  RecordingUnknown(int id, std::vector<int>* released)
      : FakeUnknown(1), id_(id), released_(released) {}

  ULONG Release() override {
    released_->push_back(id_);
    return FakeUnknown::Release();
  }

 private:
  int id_ = 0;
  std::vector<int>* released_ = nullptr;
};

// Five recording objects, each added to the array (which takes a second reference).
struct FiveUnknowns {
  FiveUnknowns() {
    for (int i = 0; i < 5; ++i) {
      // The id and log have to be in place before Add, because the array later releases through
      // this same object.
      objects[i] = RecordingUnknown(i, &released);
      array.Add(&objects[i]);
    }
  }
  std::vector<int> released;
  RecordingUnknown objects[5];
  // Declared last so that it's destroyed first, while the objects and the log it releases into
  // still exist.
  IUnknownArray array;
};

std::vector<IUnknown*> Elements(const IUnknownArray& array) {
  std::vector<IUnknown*> out;
  for (unsigned i = 0; i < array.Count(); ++i) out.push_back(array.Get(i));
  return out;
}

TEST(PointerArray, NewIUnknownArrayHasItsBlockAlready) {
  IUnknownArray array;
  EXPECT_EQ(array.Capacity(), 8u);
  EXPECT_EQ(array.Count(), 0u);
}

TEST(PointerArray, GrowthRule) {
  // ElementAt grows to the larger of index + 8 and one and a half times the capacity: index 8
  // gives max(16, 12) = 16, index 40 gives max(48, 60) = 60. EnsureSize compares the same
  // half-again figure with the multiple of 8 strictly above n, so 9 gives 16 and 16 gives 24.
  struct Case {
    const char* name;
    unsigned startCapacity;
    std::function<void(CArrayVoidP&)> op;
    unsigned capacity;
    unsigned count;
  };
  const Case kCases[] = {
      {"ElementAt past the capacity takes index + step", 8, [](CArrayVoidP& a) { a.ElementAt(8); },
       16, 9},
      {"ElementAt grows by half when that is at least index + step", 40,
       [](CArrayVoidP& a) { a.ElementAt(40); }, 60, 41},
      {"ElementAt inside the capacity only extends the count", 8,
       [](CArrayVoidP& a) { a.ElementAt(5); }, 8, 6},
      {"ElementAt on an empty block", 0, [](CArrayVoidP& a) { a.ElementAt(0); }, 8, 1},
      {"EnsureSize takes the next multiple of the step above n", 8,
       [](CArrayVoidP& a) { a.EnsureSize(9); }, 16, 9},
      {"EnsureSize on a multiple of the step still adds a step", 8,
       [](CArrayVoidP& a) { a.EnsureSize(16); }, 24, 16},
      {"EnsureSize grows by half when that is more", 40, [](CArrayVoidP& a) { a.EnsureSize(41); },
       60, 41},
      {"EnsureSize within the capacity only extends the count", 8,
       [](CArrayVoidP& a) { a.EnsureSize(8); }, 8, 8},
      {"EnsureSize never shrinks", 8,
       [](CArrayVoidP& a) {
         a.ElementAt(4);
         a.EnsureSize(2);
       },
       8, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    IUnknownArray array;
    array.SetCapacity(c.startCapacity);
    c.op(array);
    EXPECT_EQ(array.Capacity(), c.capacity);
    EXPECT_EQ(array.Count(), c.count);
    // Slots that growth or a larger count brings into use must read null, since destruction walks
    // over them.
    for (unsigned i = 0; i < array.Count(); ++i) EXPECT_EQ(array.Get(i), nullptr) << i;
  }
}

TEST(PointerArray, GrowthKeepsElementsAndReturnsTheirSlot) {
  std::vector<int> released;
  RecordingUnknown a(1, &released), b(2, &released);
  IUnknownArray array;
  array.Add(&a);
  void** slot = array.ElementAt(20);
  // Writing through the slot bypasses Add, so the reference that the array will release has to be
  // taken by hand.
  b.AddRef();
  *slot = static_cast<IUnknown*>(&b);
  // Index 20 plus the step of 8 gives 28, more than half again of 8.
  EXPECT_EQ(array.Capacity(), 28u);
  EXPECT_EQ(array.Get(0), &a);
  EXPECT_EQ(array.Get(20), &b);
  EXPECT_EQ(array.Get(21), nullptr);
  EXPECT_EQ(*array.ElementAt(0), static_cast<IUnknown*>(&a));
  EXPECT_EQ(array.Count(), 21u);
}

TEST(PointerArray, GrowthNeverWraps) {
  IUnknownArray array;
  // The highest index would need a count of UINT_MAX + 1. The call throws before changing
  // anything, as the next two checks show.
  EXPECT_THROW(array.ElementAt(UINT_MAX), std::length_error);
  EXPECT_EQ(array.Count(), 0u);
  EXPECT_EQ(array.Capacity(), 8u);
  // Index or size plus the step beyond UINT_MAX is capped there, not wrapped to a small block.
  EXPECT_EQ(CArrayVoidP::CapacityForIndex(8, UINT_MAX - 3, 8, true), UINT_MAX);
  EXPECT_EQ(CArrayVoidP::CapacityForSize(8, UINT_MAX - 3, 8, true), UINT_MAX);
  // Here half again of the capacity would overflow as well, not just the size plus the step.
  EXPECT_EQ(CArrayVoidP::CapacityForSize(UINT_MAX - 1, UINT_MAX, 8, true), UINT_MAX);
  // A step below 1 counts as 1.
  EXPECT_EQ(CArrayVoidP::CapacityForIndex(0, 5, 0, false), 6u);
  EXPECT_EQ(CArrayVoidP::CapacityForSize(0, 5, -3, false), 6u);
}

TEST(PointerArray, RemoveRangeReleasesExactlyTheRemovedLastFirst) {
  struct Case {
    // The range is half open and last is cut to the count, so (2, 100) on five elements removes 2,
    // 3 and 4. An empty or reversed range, or a first at or past the count, returns false and
    // changes nothing.
    unsigned first, last;
    bool removed;
    std::vector<int> kept;
    std::vector<int> released;
  };
  const Case kCases[] = {
      {2, 100, true, {0, 1}, {4, 3, 2}},
      {5, 7, false, {0, 1, 2, 3, 4}, {}},
      {1, 3, true, {0, 3, 4}, {2, 1}},
      {3, 3, false, {0, 1, 2, 3, 4}, {}},
      {4, 2, false, {0, 1, 2, 3, 4}, {}},
      {0, 5, true, {}, {4, 3, 2, 1, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "RemoveRange(" << c.first << ", " << c.last << ")");
    FiveUnknowns f;
    EXPECT_EQ(f.array.RemoveRange(c.first, c.last), c.removed);
    std::vector<IUnknown*> kept;
    for (int id : c.kept) kept.push_back(&f.objects[id]);
    EXPECT_EQ(Elements(f.array), kept);
    EXPECT_EQ(f.released, c.released);
    // Slots freed at the end read null when the array grows back over them.
    f.array.EnsureSize(5);
    // EnsureSize(5) stays within the block of 8, so these are the very slots the removed elements
    // occupied.
    for (unsigned i = static_cast<unsigned>(c.kept.size()); i < 5; ++i)
      EXPECT_EQ(f.array.Get(i), nullptr) << i;
  }
}

TEST(PointerArray, DestructionReleasesEveryElementLastFirstSkippingNulls) {
  std::vector<int> released;
  RecordingUnknown objects[3] = {{0, &released}, {1, &released}, {2, &released}};
  {
    IUnknownArray array;
    array.Add(&objects[0]);
    array.Add(nullptr);
    array.Add(&objects[1]);
    array.Add(&objects[2]);
    // One reference is the object's own and one is the array's.
    EXPECT_EQ(objects[1].refs, 2u);
  }
  EXPECT_EQ(released, (std::vector<int>{2, 1, 0}));
  for (const auto& o : objects) EXPECT_EQ(o.refs, 1u);
}

TEST(PointerArray, SetCapacityBelowTheCountReleasesTheDropped) {
  FiveUnknowns f;
  f.array.SetCapacity(2);
  EXPECT_EQ(f.array.Capacity(), 2u);
  EXPECT_EQ(f.array.Count(), 2u);
  EXPECT_EQ(Elements(f.array), (std::vector<IUnknown*>{&f.objects[0], &f.objects[1]}));
  EXPECT_EQ(f.released, (std::vector<int>{4, 3, 2}));
  for (int i = 2; i < 5; ++i) EXPECT_EQ(f.objects[i].refs, 1u);

  f.array.SetCapacity(0);
  EXPECT_EQ(f.array.Count(), 0u);
  EXPECT_EQ(f.released, (std::vector<int>{4, 3, 2, 1, 0}));
  // Capacity 0 leaves an array that can still be used: the next Add allocates a block of 8 again.
  f.array.Add(&f.objects[0]);
  EXPECT_EQ(f.array.Capacity(), 8u);
}

struct Tracked {
  Tracked(int i, std::vector<int>* log) : id(i), deleted(log) {}
  ~Tracked() { deleted->push_back(id); }
  int id;
  std::vector<int>* deleted;
};

TEST(PointerArray, CallDeletePolicyDeletesWhatLeaves) {
  std::vector<int> deleted;
  {
    CIArray<Tracked, CIArray_CallDelete> array;
    for (int i = 0; i < 6; ++i) array.Add(new Tracked(i, &deleted));
    // Removing [1, 3) leaves 0, 3, 4, 5. Cutting the capacity to 3 then drops 5, and the
    // destructor deletes 4, 3, 0.
    EXPECT_TRUE(array.RemoveRange(1, 3));
    EXPECT_EQ(deleted, (std::vector<int>{2, 1}));
    EXPECT_EQ(array[1]->id, 3);
    array.SetCapacity(3);
    EXPECT_EQ(deleted, (std::vector<int>{2, 1, 5}));
  }
  EXPECT_EQ(deleted, (std::vector<int>{2, 1, 5, 4, 3, 0}));
}

TEST(PointerArray, NeverDeletePolicyOnlyClears) {
  std::vector<int> deleted;
  Tracked a(0, &deleted), b(1, &deleted), c(2, &deleted);
  {
    CIArray<Tracked, CIArray_NeverCallDeleteAtRuntime> array;
    array.Add(&a);
    array.Add(&b);
    array.Add(&c);
    EXPECT_TRUE(array.RemoveRange(0, 1));
    EXPECT_EQ(array.Get(0), &b);
  }
  // Read while a, b and c are still alive, because their own destructors write to the same log at
  // the end of the test.
  EXPECT_TRUE(deleted.empty());
}

TEST(PointerArray, FindGivesTheFirstIndexOrMinusOne) {
  std::vector<int> deleted;
  Tracked a(0, &deleted), b(1, &deleted), absent(2, &deleted);
  CIArray<Tracked, CIArray_NeverCallDeleteAtRuntime> array;
  array.Add(&a);
  array.Add(&b);
  array.Add(&b);
  EXPECT_EQ(array.Find(&a), 0);
  EXPECT_EQ(array.Find(&b), 1);
  EXPECT_EQ(array.Find(&absent), -1);
  // The block has unused slots, but the search covers only the counted elements, so null isn't
  // found yet.
  EXPECT_EQ(array.Find(nullptr), -1);
  array.EnsureSize(5);
  // Growing the count from 3 to 5 adds null elements at 3 and 4, and the first one is reported.
  EXPECT_EQ(array.Find(nullptr), 3);
}

// Two interfaces on one object, the second at a non-zero offset from IUnknown's first base.
struct IFirst : IUnknown {
  virtual int First() = 0;
};
struct ISecond : IUnknown {
  virtual int Second() = 0;
};
class TwoFaced final : public test_support::FakeUnknown<IFirst, ISecond> {
 public:
  TwoFaced() : FakeUnknown(1) {}
  int First() override { return 1; }
  int Second() override { return 2; }
};

TEST(PointerArray, InterfaceArrayHandsBackTheInterfaceItWasGiven) {
  TwoFaced object;
  {
    InterfaceArray<ISecond> array;
    array.Add(static_cast<ISecond*>(&object));
    EXPECT_EQ(object.refs, 2u);
    // The object has two IUnknown bases at different addresses. Handing back a pointer to the
    // other one would make the next call go through the wrong vtable.
    EXPECT_EQ(array[0], static_cast<ISecond*>(&object));
    EXPECT_EQ(array[0]->Second(), 2);
  }
  EXPECT_EQ(object.refs, 1u);
}

}  // namespace
