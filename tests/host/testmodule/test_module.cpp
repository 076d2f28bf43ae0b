// Test class objects for a module built from the module's own code: three process-lifetime
// class objects that link themselves into the class-object list, constructed A, B, C.
#include "framework/msg_id.h"
#include "module/class_object_list.h"
#include "tests/support/fake_unknown.h"

namespace {

inline constexpr GUID kFamilyOne = MakeGuid("{5B0F3A52-7C1E-4C3B-9A61-2F7D0C8E4A11}");
inline constexpr GUID kFamilyTwo = MakeGuid("{5B0F3A52-7C1E-4C3B-9A61-2F7D0C8E4A12}");
inline constexpr GUID kTestCategory = MakeGuid("{5B0F3A52-7C1E-4C3B-9A61-2F7D0C8E4A13}");

// The class object and its list entry are one object, so GetClassObject answers this and takes no
// reference. Family and Index give the type id, which makes each instantiation a type of its own.
template <const GUID& Family, unsigned Index>
class TestClassObject final : public test_support::FakeUnknown<IZEBClassObject>,
                              public ZEBClassObject {
 public:
  TestClassObject(const char16_t* name, const GUID* category)
      : name_(name), category_(category) {}

  IZEBClassObject* GetClassObject() override { return this; }

  HRESULT GetTypeId(uint32_t* out) override {
    if (!out) return E_POINTER;
    *out = MsgIdClass<Family, Index>::Id();
    // An id of zero is answered with E_FAIL, although it has already been written to out.
    return *out ? S_OK : E_FAIL;
  }
  HRESULT GetCategory(const GUID** out) override {
    if (!out) return E_POINTER;
    *out = category_;
    return S_OK;
  }
  HRESULT GetName(BSTR* out) override {
    if (!out) return E_POINTER;
    // Frees the caller's old string first, so *out must be null or a BSTR the caller owns, never
    // uninitialised.
    SysFreeString(*out);
    *out = SysAllocString(name_);
    return *out ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT IsCategory(const GUID* category) override {
    // Equal pointers or equal GUID values match; a null on either side gives S_FALSE, so classB
    // belongs to no category.
    if (category && category_ && (category == category_ || *category == *category_)) return S_OK;
    return S_FALSE;
  }

 private:
  const char16_t* name_;
  const GUID* category_;
};

TestClassObject<kFamilyOne, 1> classA(u"Test class A", &kTestCategory);
TestClassObject<kFamilyTwo, 2> classB(u"Test class B", nullptr);
TestClassObject<kFamilyOne, 3> classC(u"Test class C", &kTestCategory);

}  // namespace
