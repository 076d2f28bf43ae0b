/*
 * Exercises the bit set handle BitsetPtr, its representation BitsetRep and the IQMKBitset slots. A
 * set is a run of 32-bit words plus a fill word that answers for the indices past them. The tests
 * build handles, many from a ForeignBitset with chosen words and fill, then check membership, word
 * count and reference count. Copying one handle to another shares the representation until a
 * write, while building a handle from an interface pointer makes a private copy.
 */
#include "foundation/bitset.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tests/support/fake_unknown.h"

namespace QMK {
namespace {

// A bit set of another module: its own layout, read only through its slots, which it records.
class ForeignBitset final : public test_support::FakeUnknown<IQMKBitset> {
 public:
  // The count of 1 stands for the test's own hold on this stack object, so a refs value other than
  // 1 after a copy would mean an unbalanced reference.
  ForeignBitset(std::vector<uint32_t> w, uint32_t f, int native = 0)
      : FakeUnknown(1), words(std::move(w)), fill(f), native_(native) {}

  int IsNative() override { return native_; }
  HRESULT DestroyIfUnreferenced() override { return E_FAIL; }
  HRESULT GetWordCount(int* out) override {
    // Logged before the refusal check, so a refused call is recorded too.
    calls.push_back(5);
    if (refuseCount) return E_FAIL;
    *out = static_cast<int>(words.size());
    return S_OK;
  }
  // Returns 1 while stored words remain uncopied and 0 once all were delivered. Entries of dst
  // past the stored words stay untouched: with one stored word and maxWords 2, only out[0] is
  // written and the result is 0.
  int GetWords(int maxWords, void* dst, unsigned* f) override {
    calls.push_back(6);
    auto* out = static_cast<uint32_t*>(dst);
    int i = 0;
    for (; i < maxWords && i < static_cast<int>(words.size()); ++i) out[i] = words[i];
    *f = fill;
    return i < static_cast<int>(words.size()) ? 1 : 0;
  }
  HRESULT Clone(IQMKBitset** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }

  std::vector<uint32_t> words;
  uint32_t fill;
  bool refuseCount = false;
  std::vector<int> calls;

 private:
  int native_;
};

// Probes the indices 0 to below - 1 only, so a member at or past the bound goes unreported.
std::vector<unsigned> Members(const BitsetPtr& set, unsigned below) {
  std::vector<unsigned> out;
  for (unsigned n = 0; n < below; ++n)
    if (set.Contains(n)) out.push_back(n);
  return out;
}

TEST(Bitset, NewSetIsTwoClearWords) {
  BitsetPtr set;
  ASSERT_FALSE(set.IsNull());
  EXPECT_EQ(set.Rep()->WordCount(), 2u);
  EXPECT_EQ(set.Rep()->FillWord(), 0u);
  EXPECT_EQ(set.Rep()->RefCount(), 1);
  EXPECT_TRUE(Members(set, 200).empty());
  // This index lies far past the two words, so the zero fill answers.
  EXPECT_FALSE(set.Contains(UINT_MAX));
}

TEST(Bitset, WordsAndFillDecideMembership) {
  ForeignBitset cleared({0x5, 0}, 0);
  BitsetPtr set(&cleared);
  // 0x5 is binary 101, hence members 0 and 2.
  EXPECT_EQ(Members(set, 200), (std::vector<unsigned>{0, 2}));

  ForeignBitset filled({0x5, 0}, 0xFFFFFFFFu);
  BitsetPtr all(&filled);
  // Indices 0 to 63 come from the two words and 64 upwards from the all-ones fill.
  for (unsigned n : {0u, 2u, 64u, 65u, 95u, 96u, 1000u, UINT_MAX}) EXPECT_TRUE(all.Contains(n)) << n;
  for (unsigned n : {1u, 3u, 31u, 32u, 63u}) EXPECT_FALSE(all.Contains(n)) << n;
}

TEST(Bitset, SetGrowsOnlyWhenTheFillDisagrees) {
  BitsetPtr set;
  set.Set(0);
  set.Set(2);
  EXPECT_EQ(set.Rep()->Word(0), 0x5u);
  // 100 / 32 is 3, so word 3 must exist and the set grows to four words.
  set.Set(100);
  EXPECT_EQ(set.Rep()->WordCount(), 4u);
  EXPECT_EQ(Members(set, 200), (std::vector<unsigned>{0, 2, 100}));
  set.Set(2, false);
  // The zero fill already says that 5000 is clear, so nothing needs storing.
  set.Set(5000, false);
  EXPECT_EQ(set.Rep()->WordCount(), 4u);
  EXPECT_EQ(Members(set, 200), (std::vector<unsigned>{0, 100}));

  ForeignBitset filled({0, 0}, 0xFFFFFFFFu);
  BitsetPtr all(&filled);
  // Bit 70 belongs to word 2, which is not stored, and the fill already reports it set. Clearing
  // it does need that word, and the new word has to start as a copy of the fill or 69 and 71 would
  // be lost.
  all.Set(70);
  EXPECT_EQ(all.Rep()->WordCount(), 2u);
  all.Set(70, false);
  EXPECT_EQ(all.Rep()->WordCount(), 3u);
  EXPECT_FALSE(all.Contains(70));
  EXPECT_TRUE(all.Contains(69));
  EXPECT_TRUE(all.Contains(71));
  EXPECT_TRUE(all.Contains(96));
}

TEST(Bitset, ForeignCopyGoesThroughItsSlotsAndIsIndependent) {
  // Claiming our layout is not enough to be read directly.
  for (int native : {0, 1}) {
    SCOPED_TRACE(native);
    ForeignBitset foreign({0x80000001u, 0x2u, 0x10u}, 0, native);
    BitsetPtr copy(&foreign);
    // The count is asked for first, then the words.
    EXPECT_EQ(foreign.calls, (std::vector<int>{5, 6}));
    EXPECT_EQ(foreign.refs, 1u);
    EXPECT_EQ(copy.Rep()->WordCount(), 3u);
    // Word 0 gives 0 and 31, word 1 gives 32 + 1 = 33, word 2 gives 64 + 4 = 68.
    EXPECT_EQ(Members(copy, 200), (std::vector<unsigned>{0, 31, 33, 68}));

    foreign.words[0] = 0;
    EXPECT_TRUE(copy.Contains(0));
    copy.Set(1);
    EXPECT_EQ(foreign.words[0], 0u);
  }
}

TEST(Bitset, ForeignWordsItDoesNotStoreTakeItsFill) {
  ForeignBitset foreign({0x1u}, 0xFFFFFFFFu);
  BitsetPtr copy(&foreign);
  // The copy has two words although the source stores one; word 1 takes the fill, so 32 to 63 are
  // set.
  EXPECT_EQ(copy.Rep()->WordCount(), 2u);
  EXPECT_TRUE(copy.Contains(0));
  EXPECT_FALSE(copy.Contains(1));
  EXPECT_TRUE(copy.Contains(32));
  EXPECT_TRUE(copy.Contains(63));
}

TEST(Bitset, ForeignThatRefusesItsCountIsAnError) {
  ForeignBitset foreign({0x1u}, 0);
  foreign.refuseCount = true;
  EXPECT_THROW(BitsetPtr copy(&foreign), std::runtime_error);
  BitsetPtr set;
  set.Set(3);
  // A failed assignment must leave the target's earlier bits in place.
  EXPECT_THROW(set = &foreign, std::runtime_error);
  EXPECT_TRUE(set.Contains(3));
}

TEST(Bitset, NativeCopiesArePrivate) {
  BitsetPtr original;
  original.Set(5);
  BitsetPtr copy(original.Get());
  EXPECT_NE(copy.Get(), original.Get());
  // Still 1: a copy made from the raw pointer holds no reference to its source.
  EXPECT_EQ(original.Rep()->RefCount(), 1);
  copy.Set(6);
  EXPECT_FALSE(original.Contains(6));
  EXPECT_TRUE(copy.Contains(5));

  BitsetPtr fromNull(nullptr);
  EXPECT_EQ(fromNull.Rep()->WordCount(), 2u);
  EXPECT_TRUE(Members(fromNull, 100).empty());

  // Assigning a set its own representation keeps its bits.
  copy = copy.Get();
  EXPECT_EQ(Members(copy, 100), (std::vector<unsigned>{5, 6}));
  EXPECT_EQ(copy.Rep()->RefCount(), 1);
}

TEST(Bitset, SharedHandlesCopyOnWrite) {
  BitsetPtr a;
  a.Set(1);
  BitsetPtr b = a;
  EXPECT_EQ(a.Get(), b.Get());
  EXPECT_EQ(a.Rep()->RefCount(), 2);
  // The write moves b to its own representation first, which also brings a's count back to 1.
  b.Set(2);
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(Members(a, 64), (std::vector<unsigned>{1}));
  EXPECT_EQ(Members(b, 64), (std::vector<unsigned>{1, 2}));
  EXPECT_EQ(a.Rep()->RefCount(), 1);

  // A reference taken through the interface counts as sharing too.
  IQMKBitset* held = a.Get();
  held->AddRef();
  // The count is 2 here, so the handle moves to a clone and held keeps the old bits. After that,
  // held is the last reference and must be read before its Release.
  a.Set(3);
  EXPECT_FALSE(static_cast<BitsetRep*>(held)->Contains(3));
  held->Release();
}

TEST(Bitset, GetWordsCopiesAtMostMaxWords) {
  ForeignBitset source({0x11u, 0x22u, 0x33u}, 0xFFFFFFFFu);
  BitsetPtr set(&source);
  IQMKBitset* rep = set.Get();
  int count = 0;
  ASSERT_EQ(rep->GetWordCount(&count), S_OK);
  EXPECT_EQ(count, 3);

  const struct {
    int maxWords;
    int result;
    std::vector<uint32_t> dst;
  } kCases[] = {
      {1, 1, {0x11u, 0xABu, 0xABu, 0xABu}},
      {3, 0, {0x11u, 0x22u, 0x33u, 0xABu}},
      {4, 0, {0x11u, 0x22u, 0x33u, 0xABu}},
      {0, 1, {0xABu, 0xABu, 0xABu, 0xABu}},
      {-5, 1, {0xABu, 0xABu, 0xABu, 0xABu}},
  };
  for (const auto& c : kCases) {
    // 0xAB marks entries that GetWords must not write. With three stored words, even maxWords 4
    // leaves the fourth entry alone rather than padding it with the fill.
    std::vector<uint32_t> dst(4, 0xABu);
    unsigned fill = 0;
    EXPECT_EQ(rep->GetWords(c.maxWords, dst.data(), &fill), c.result) << c.maxWords;
    EXPECT_EQ(dst, c.dst) << c.maxWords;
    // The fill is delivered even when no word is copied.
    EXPECT_EQ(fill, 0xFFFFFFFFu);
  }
}

TEST(Bitset, ReleaseTwiceIsSafe) {
  BitsetPtr set;
  IQMKBitset* rep = set.Get();
  // Keeps the representation alive after the handle lets go, so its count can still be inspected.
  rep->AddRef();
  set.Release();
  EXPECT_TRUE(set.IsNull());
  EXPECT_EQ(set.Get(), nullptr);
  set.Release();
  EXPECT_FALSE(set.Contains(0));
  // Only the handle's reference went: the extra one is still there.
  EXPECT_EQ(rep->AddRef(), 2u);
  rep->Release();
  EXPECT_EQ(rep->Release(), 0u);

  // A released handle can be used again.
  set.Set(4);
  EXPECT_TRUE(set.Contains(4));
}

TEST(Bitset, DestroyIfUnreferencedRefusesWhileReferenced) {
  BitsetPtr set;
  EXPECT_EQ(set.Get()->DestroyIfUnreferenced(), E_FAIL);
  EXPECT_TRUE(set.Contains(0) == false);

  // CloneWithSize hands back a representation with no references, so it is disposed of through
  // DestroyIfUnreferenced, not Release.
  BitsetRep* unreferenced = set.Rep()->CloneWithSize(0);
  EXPECT_EQ(unreferenced->RefCount(), 0);
  EXPECT_EQ(unreferenced->DestroyIfUnreferenced(), S_OK);
}

TEST(Bitset, CloneWithSizePadsWithTheFillWord) {
  ForeignBitset source({0x7u, 0x0u}, 0xFFFFFFFFu);
  BitsetPtr set(&source);
  BitsetRep* clone = set.Rep()->CloneWithSize(5);
  EXPECT_EQ(clone->WordCount(), 5u);
  EXPECT_EQ(clone->Word(0), 0x7u);
  EXPECT_EQ(clone->Word(1), 0x0u);
  EXPECT_EQ(clone->Word(2), 0xFFFFFFFFu);
  EXPECT_EQ(clone->Word(4), 0xFFFFFFFFu);
  EXPECT_EQ(clone->FillWord(), 0xFFFFFFFFu);
  EXPECT_EQ(clone->RefCount(), 0);
  EXPECT_EQ(clone->DestroyIfUnreferenced(), S_OK);
}

TEST(Bitset, InterfaceSlots) {
  BitsetPtr set;
  set.Set(9);
  IQMKBitset* rep = set.Get();
  EXPECT_EQ(rep->IsNative(), 1);

  // A non-null start value shows that the failing query clears the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(rep->QueryInterface(MakeGuid("{00000000-0000-0000-0000-000000000001}"), &out),
            E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  for (const IID& iid : {IUnknown::kIid, IQMKBitset::kIid}) {
    ASSERT_EQ(rep->QueryInterface(iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(rep));
    EXPECT_EQ(set.Rep()->RefCount(), 2);
    // Balances the reference that the successful query added, so the next pass again expects 2.
    rep->Release();
  }
  EXPECT_EQ(rep->QueryInterface(IQMKBitset::kIid, nullptr), E_POINTER);
  EXPECT_EQ(rep->GetWordCount(nullptr), E_POINTER);

  IQMKBitset* clone = nullptr;
  ASSERT_EQ(rep->Clone(&clone), S_OK);
  ASSERT_NE(clone, rep);
  // The handle takes a private copy, so the reference that Clone returned is still the caller's
  // and its Release reaches 0.
  BitsetPtr fromClone(clone);
  EXPECT_TRUE(fromClone.Contains(9));
  EXPECT_EQ(clone->Release(), 0u);
  EXPECT_EQ(rep->Clone(nullptr), E_POINTER);
}

}  // namespace
}  // namespace QMK
