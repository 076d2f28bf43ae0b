/*
 * Checks the container's rules with small COM fakes: one object per type id, a counted reference
 * to each, and refusal of what cannot give a type id. The tests read the fakes' reference counts,
 * so a reference taken by a lookup has to be released before the next count is read.
 */
#include "host/child_data_container.h"

#include <gtest/gtest.h>

namespace {

class FakeChildData : public platform::ComObject<FakeChildData, IKymoDataChildData> {
 public:
  explicit FakeChildData(uint32_t typeId) : typeId_(typeId) {}
  HRESULT GetTypeId(uint32_t* out) override {
    *out = typeId_;
    // An id of 0 makes the call fail, which lets the same fake also play an object without a
    // usable type id.
    return typeId_ ? S_OK : E_FAIL;
  }
  HRESULT Clone(void*, void*, void*, void*, IKymoDataChildData** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT HostOperation5() override { return 0; }
  HRESULT HostOperation6() override { return 0; }
  HRESULT HostOperation7() override { return 0; }

 private:
  uint32_t typeId_;
};

// A working COM object that offers IClassFactory and not the child data interface, so the
// container has to refuse it by its interface.
class NotChildData : public platform::ComObject<NotChildData, IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

template <class T, class... Args>
ComPtr<T> Made(Args... args) {
  return ComPtr<T>(new T(args...));
}

TEST(ChildDataContainer, KeepsOneObjectPerTypeId) {
  ComPtr<Kymora::ChildDataContainer> container = Kymora::ChildDataContainer::Make();
  auto a = Made<FakeChildData>(0x01000000u);
  auto b = Made<FakeChildData>(0x02000000u);
  auto replacement = Made<FakeChildData>(0x01000000u);
  EXPECT_FALSE(container->HasChildData());
  ASSERT_EQ(container->AttachChildData(0, static_cast<IKymoDataChildData*>(a.Get())), S_OK);
  ASSERT_EQ(container->AttachChildData(0, static_cast<IKymoDataChildData*>(b.Get())), S_OK);
  EXPECT_EQ(a->RefCount(), 2u) << "the container holds a reference";

  IUnknown* found = nullptr;
  ASSERT_EQ(container->GetChildData(0, 0x02000000u, &found), S_OK);
  EXPECT_EQ(found, static_cast<IUnknown*>(static_cast<IKymoDataChildData*>(b.Get())));
  // The lookup hands out a reference of its own; were it kept, b's count would be 2 and not 1
  // after the detach below.
  found->Release();
  // found still holds the pointer from the lookup before, so the null checked next must have been
  // written by this call.
  EXPECT_EQ(container->GetChildData(0, 0x03000000u, &found), S_FALSE);
  EXPECT_EQ(found, nullptr);

  // Attaching again under a type id replaces the object and lets go of the old one.
  ASSERT_EQ(container->AttachChildData(0, static_cast<IKymoDataChildData*>(replacement.Get())),
            S_OK);
  EXPECT_EQ(a->RefCount(), 1u);
  ASSERT_EQ(container->GetChildData(0, 0x01000000u, &found), S_OK);
  EXPECT_EQ(found, static_cast<IUnknown*>(static_cast<IKymoDataChildData*>(replacement.Get())));
  found->Release();

  EXPECT_TRUE(container->DetachChildData(0x02000000u));
  EXPECT_FALSE(container->DetachChildData(0x02000000u));
  EXPECT_EQ(b->RefCount(), 1u);
  container->Clear();
  EXPECT_EQ(replacement->RefCount(), 1u);
  // Nothing is held under this id after Clear, yet the null out pointer is answered with E_POINTER
  // and not with S_FALSE.
  EXPECT_EQ(container->GetChildData(0, 0x01000000u, nullptr), E_POINTER);
}

TEST(ChildDataContainer, RefusesWhatIsNoChildData) {
  ComPtr<Kymora::ChildDataContainer> container = Kymora::ChildDataContainer::Make();
  auto other = Made<NotChildData>();
  auto noType = Made<FakeChildData>(0u);
  EXPECT_EQ(container->AttachChildData(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(container->AttachChildData(0, other.Get()), E_INVALIDARG);
  EXPECT_EQ(container->AttachChildData(0, static_cast<IKymoDataChildData*>(noType.Get())),
            E_INVALIDARG);
  EXPECT_FALSE(container->HasChildData());
}

}  // namespace
