/*
 * Checks how COM class factories are registered, found and revoked, and how COM initialisation is
 * counted on a thread. A factory gives its own serial to the products it creates, so the number
 * read from a new object tells which registration served the request. The factory's reference
 * count shows whether the registry took its reference and gave it back. The registry tests share
 * one class id, so each has to revoke what it registered before it ends.
 */
#include "platform/com/class_registry.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/com_object.h"

namespace {

struct IProduct : IUnknown {
  static constexpr IID kIid = MakeGuid("{B2000000-0000-4000-8000-000000000001}");
  virtual int32_t Serial() = 0;
};
constexpr IID kOtherIid = MakeGuid("{B2000000-0000-4000-8000-0000000000FF}");

class Product : public platform::ComObject<Product, IProduct> {
 public:
  explicit Product(int32_t serial) : serial_(serial) {}
  int32_t Serial() override { return serial_; }

 private:
  int32_t serial_;
};

// A class factory whose reference count the tests read; its products carry its serial.
class Factory : public platform::ComObject<Factory, IClassFactory> {
 public:
  explicit Factory(int32_t serial) : serial_(serial) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    // Adopt takes over the reference the new object starts with and QueryInterface adds the
    // caller's; if the interface is refused, the product is freed on return.
    auto product = ComPtr<IProduct>::Adopt(Product::Create<Product>(serial_));
    return product->QueryInterface(iid, out);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  int32_t serial_;
};

struct Registered : ::testing::Test {
  static constexpr CLSID kClsid = MakeGuid("{B2000000-0000-4000-8000-0000000000C1}");
  ComPtr<IClassFactory> MakeFactory(int32_t serial) {
    return ComPtr<IClassFactory>::Adopt(Factory::Create<Factory>(serial));
  }
  static ULONG Refs(const ComPtr<IClassFactory>& f) {
    // The unchecked cast holds only because the factories passed in come from MakeFactory.
    return static_cast<Factory*>(f.Get())->RefCount();
  }
  static int32_t SerialOf(REFCLSID clsid) {
    // Returns -1 when no object could be created; the serials used in the tests are positive, so
    // the two cannot be confused.
    ComPtr<IProduct> product;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IProduct::kIid,
                                product.OutVoid())))
      return -1;
    return product->Serial();
  }
};

TEST_F(Registered, RegisterGetRevokeKeepsTheCountsStraight) {
  ComPtr<IClassFactory> factory = MakeFactory(7);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                  &cookie),
            S_OK);
  EXPECT_NE(cookie, 0u);
  // One reference is held by the test and one by the registry.
  EXPECT_EQ(Refs(factory), 2u);
  {
    ComPtr<IClassFactory> got;
    ASSERT_EQ(CoGetClassObject(kClsid, CLSCTX_ALL, nullptr, IClassFactory::kIid, got.OutVoid()),
              S_OK);
    EXPECT_EQ(got.Get(), factory.Get());
    // The pointer just fetched holds a third reference, which goes at the end of this scope.
    EXPECT_EQ(Refs(factory), 3u);
    // The pointer starts out non-null so that the check below proves the failed call cleared it.
    void* out = &out;
    EXPECT_EQ(CoGetClassObject(kClsid, CLSCTX_ALL, nullptr, kOtherIid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(SerialOf(kClsid), 7);
  // Creating a product through the factory left no extra reference behind.
  EXPECT_EQ(Refs(factory), 2u);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(Refs(factory), 1u);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  void* out = &out;
  EXPECT_EQ(CoGetClassObject(kClsid, CLSCTX_ALL, nullptr, IUnknown::kIid, &out),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(SerialOf(kClsid), -1);
}

TEST_F(Registered, NewestRegistrationWinsAndCookiesDiffer) {
  ComPtr<IClassFactory> first = MakeFactory(1);
  ComPtr<IClassFactory> second = MakeFactory(2);
  DWORD a = 0, b = 0;
  ASSERT_EQ(CoRegisterClassObject(kClsid, first.Get(), CLSCTX_INPROC_SERVER, 1, &a), S_OK);
  ASSERT_EQ(CoRegisterClassObject(kClsid, second.Get(), CLSCTX_INPROC_SERVER, 1, &b), S_OK);
  EXPECT_NE(a, b);
  // The later registration hides the earlier one without overwriting it: revoking b brings serial
  // 1 back.
  EXPECT_EQ(SerialOf(kClsid), 2);
  EXPECT_EQ(CoRevokeClassObject(b), S_OK);
  EXPECT_EQ(SerialOf(kClsid), 1);
  EXPECT_EQ(CoRevokeClassObject(a), S_OK);
  EXPECT_EQ(Refs(first), 1u);
  EXPECT_EQ(Refs(second), 1u);
}

TEST_F(Registered, ContextMustMatchAndBadArgumentsAreRefused) {
  ComPtr<IClassFactory> factory = MakeFactory(3);
  DWORD cookie = 0;
  EXPECT_EQ(CoRegisterClassObject(kClsid, nullptr, CLSCTX_INPROC_SERVER, 1, &cookie), E_INVALIDARG);
  EXPECT_EQ(CoRegisterClassObject(kClsid, factory.Get(), CLSCTX_INPROC_SERVER, 1, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(CoRegisterClassObject(kClsid, factory.Get(), 0, 1, &cookie), E_INVALIDARG);
  // None of the three refused calls kept a reference to the factory.
  EXPECT_EQ(Refs(factory), 1u);
  EXPECT_EQ(CoRevokeClassObject(0), CO_E_OBJNOTREG);

  ASSERT_EQ(CoRegisterClassObject(kClsid, factory.Get(), CLSCTX_INPROC_SERVER, 1, &cookie), S_OK);
  void* out = nullptr;
  // The factory was registered for in-process use only, so a request for a local server finds
  // nothing.
  EXPECT_EQ(CoGetClassObject(kClsid, CLSCTX_LOCAL_SERVER, nullptr, IUnknown::kIid, &out),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoGetClassObject(kClsid, 23, nullptr, IUnknown::kIid, nullptr), E_INVALIDARG);
  // An aggregate can only be asked for its IUnknown.
  EXPECT_EQ(CoCreateInstance(kClsid, factory.Get(), CLSCTX_INPROC_SERVER, IProduct::kIid, &out),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(Refs(factory), 1u);
}

TEST(OleInitialize, CountsPerThread) {
  ASSERT_EQ(platform::OleInitializeDepth(), 0);
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  // S_FALSE is still a success and raises the depth, so it needs its own uninitialise call.
  // CoInitialize adds to the same count, which makes 3.
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(platform::OleInitializeDepth(), 3);
  // A new thread starts at 0 while this one stands at 3; with a count shared by the process, the
  // first call there would return S_FALSE.
  std::thread([] {
    EXPECT_EQ(platform::OleInitializeDepth(), 0);
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
    OleUninitialize();
  }).join();
  // The depth falls from 3 to 2, 1 and 0 over the first three calls.
  CoUninitialize();
  OleUninitialize();
  OleUninitialize();
  OleUninitialize();  // one too many: stays at 0
  EXPECT_EQ(platform::OleInitializeDepth(), 0);
  // S_OK shows that the surplus call left nothing owing: this counts as a first initialisation
  // again.
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  OleUninitialize();
}

}  // namespace
