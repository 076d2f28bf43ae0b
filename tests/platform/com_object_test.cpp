/*
 * Checks the reference counting, identity and aggregation of platform::ComObject through small
 * test interfaces. Duo implements its interfaces itself, while Aggregate creates a Member in its
 * constructor, owns it and passes queries for IBeta on to it. The tests take over new objects with
 * ComPtr::Adopt, obtain further interfaces through Query, and compare the object counts with the
 * module's lock count, which must be back at its starting value once the last reference is gone.
 */
#include "platform/com/com_object.h"

#include <gtest/gtest.h>

namespace {

struct IAlpha : IUnknown {
  static constexpr IID kIid = MakeGuid("{A1000000-0000-4000-8000-000000000001}");
  virtual int32_t Alpha() = 0;
};
struct IBeta : IUnknown {
  static constexpr IID kIid = MakeGuid("{A1000000-0000-4000-8000-000000000002}");
  using Base = IUnknown;
  virtual int32_t Beta() = 0;
};
struct IGamma : IBeta {
  static constexpr IID kIid = MakeGuid("{A1000000-0000-4000-8000-000000000003}");
  using Base = IBeta;
  virtual int32_t Gamma() = 0;
};
constexpr IID kUnknownIid = MakeGuid("{A1000000-0000-4000-8000-0000000000FF}");

// IBeta is not listed here. It is answered as the base of IGamma, so a query for either one counts
// on the same object.
class Duo : public platform::ComObject<Duo, IAlpha, IGamma> {
 public:
  int32_t Alpha() override { return 1; }
  int32_t Beta() override { return 2; }
  int32_t Gamma() override { return 3; }
};

// The inner member of an aggregate: its IBeta delegates to whichever object holds it.
class Member : public platform::ComObject<Member, IBeta> {
 public:
  explicit Member(IUnknown* outer) : ComObject(outer) {}
  int32_t Beta() override { return 20; }
};

// The outer object: answers IBeta through the aggregated Member.
class Aggregate : public platform::ComObject<Aggregate, IAlpha> {
 public:
  // The reference that CreateAggregated returns is kept in inner_ and given back in the
  // destructor. The cast names the IUnknown base that Member receives as its outer object.
  Aggregate() : inner_(Member::CreateAggregated<Member>(static_cast<IAlpha*>(this))) {}
  ~Aggregate() override { inner_->Release(); }
  int32_t Alpha() override { return 10; }
  // Member does the lookup. On success the interface handed out is counted on this outer object,
  // not on Member.
  bool QueryExtraInterface(REFIID iid, void** out) {
    return SUCCEEDED(inner_->QueryInterface(iid, out));
  }
  IUnknown* InnerMember() const { return inner_; }

 private:
  IUnknown* inner_;
};

template <class I>
ComPtr<I> Query(IUnknown* object) {
  ComPtr<I> result;
  // EXPECT_EQ does not stop the test, so callers that go on to use the interface check the result
  // with ASSERT_TRUE first.
  EXPECT_EQ(object->QueryInterface(I::kIid, result.OutVoid()), S_OK);
  return result;
}

TEST(ComObject, AnswersEveryInterfaceOfTheChainWithOneIdentity) {
  const ULONG live = platform::ComModule::LockCount();
  auto alpha = ComPtr<IAlpha>::Adopt(Duo::Create<Duo>());
  auto* duo = static_cast<Duo*>(alpha.Get());
  EXPECT_EQ(duo->RefCount(), 1u);
  EXPECT_EQ(platform::ComModule::LockCount(), live + 1);
  {
    ComPtr<IGamma> gamma = Query<IGamma>(alpha.Get());
    ComPtr<IBeta> beta = Query<IBeta>(alpha.Get());
    ASSERT_TRUE(gamma && beta);
    EXPECT_EQ(gamma->Gamma(), 3);
    EXPECT_EQ(beta->Beta(), 2);
    // Three references on one object: alpha, gamma and beta.
    EXPECT_EQ(duo->RefCount(), 3u);
    // Every path to IUnknown gives the same pointer.
    ComPtr<IUnknown> fromAlpha = Query<IUnknown>(alpha.Get());
    ComPtr<IUnknown> fromGamma = Query<IUnknown>(gamma.Get());
    EXPECT_EQ(fromAlpha.Get(), fromGamma.Get());
    EXPECT_EQ(Query<IAlpha>(beta.Get()).Get(), alpha.Get());
  }
  EXPECT_EQ(duo->RefCount(), 1u);
  alpha.Reset();
  EXPECT_EQ(platform::ComModule::LockCount(), live);
}

TEST(ComObject, RefusesUnknownInterfaceAndNullOut) {
  auto alpha = ComPtr<IAlpha>::Adopt(Duo::Create<Duo>());
  // Starting from a non-null value proves that the refused query itself clears the pointer.
  void* out = &out;
  EXPECT_EQ(alpha->QueryInterface(kUnknownIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(alpha->QueryInterface(IAlpha::kIid, nullptr), E_POINTER);
  EXPECT_EQ(static_cast<Duo*>(alpha.Get())->RefCount(), 1u);
}

TEST(ComObject, AggregatedInterfacesCountOnTheOuterObject) {
  const ULONG live = platform::ComModule::LockCount();
  auto alpha = ComPtr<IAlpha>::Adopt(Aggregate::Create<Aggregate>());
  auto* aggregate = static_cast<Aggregate*>(alpha.Get());
  // One lock for the outer object and one for the Member it created.
  EXPECT_EQ(platform::ComModule::LockCount(), live + 2);
  {
    ComPtr<IBeta> beta = Query<IBeta>(alpha.Get());
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->Beta(), 20);
    // The reference handed out is the outer object's: released through IBeta, it comes back.
    EXPECT_EQ(aggregate->RefCount(), 2u);
    // Member's own count stays at the creation reference held in inner_, even while beta points to
    // it.
    EXPECT_EQ(static_cast<Member*>(beta.Get())->RefCount(), 1u);
    // The inner member's interfaces delegate identity and queries to the outer object.
    EXPECT_EQ(Query<IUnknown>(beta.Get()).Get(), Query<IUnknown>(alpha.Get()).Get());
    EXPECT_EQ(Query<IAlpha>(beta.Get()).Get(), alpha.Get());
  }
  EXPECT_EQ(aggregate->RefCount(), 1u);
  alpha.Reset();
  EXPECT_EQ(platform::ComModule::LockCount(), live);
}

TEST(ComObject, InnerUnknownDoesNotDelegate) {
  auto alpha = ComPtr<IAlpha>::Adopt(Aggregate::Create<Aggregate>());
  auto* aggregate = static_cast<Aggregate*>(alpha.Get());
  IUnknown* inner = aggregate->InnerMember();
  // Its IUnknown is itself, not the outer identity, and counts on the inner object.
  ComPtr<IUnknown> self = Query<IUnknown>(inner);
  EXPECT_EQ(self.Get(), inner);
  EXPECT_NE(self.Get(), Query<IUnknown>(alpha.Get()).Get());
  // self is still held here, so its reference did not go to the outer object.
  EXPECT_EQ(aggregate->RefCount(), 1u);
  self.Reset();
  // Its other interfaces are the delegating ones: the outer object carries their reference.
  ComPtr<IBeta> beta = Query<IBeta>(inner);
  EXPECT_EQ(aggregate->RefCount(), 2u);
  void* out = &out;
  // A query through beta would reach the outer object and find IAlpha. The inner IUnknown answers
  // for Member alone, so it refuses.
  EXPECT_EQ(inner->QueryInterface(IAlpha::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
