/*
 * Drives the class objects of the spike detector and the unit selector through their COM
 * interfaces and compares the answers with literal tables. Two helpers walk the parameter and
 * alias tables, valid indices first and then those outside; the tests go on to source flags,
 * interface identity, aggregation and the type id. The class objects live on the stack, while the
 * enumerators they create are reference counted and are given back by ComPtr or by hand. The type
 * id depends on a registered framework, so its test registers a fake one first, in a process of
 * its own.
 */
#include "analysis/detection/calc_enum_framework.h"

#include <gtest/gtest.h>

#include "analysis/detection/detector_enumerator.h"
#include "analysis/detection/unit_selector.h"
#include "framework/msg_id.h"
#include "tests/framework/fake_framework.h"
#include "tests/support/fake_unknown.h"

namespace {

using Neuvane::SpikeDetClass;
using Neuvane::UnitSelectorClass;

constexpr double kMax = 1.7976931348623157e308;
// The value does not fit a signed 32-bit integer, hence the cast. It is the same bit that
// SourceChecks finds the detector to accept.
constexpr int32_t kDetFlags = static_cast<int32_t>(0x80000000u);

// Takes over the string that a getter handed out, so callers do not release it. The characters are
// copied because the view ends with s.
std::u16string Text(IQMKString* rep) {
  QMK::String s;
  s.Attach(rep);
  return std::u16string(s.View());
}

struct ParamCase {
  int32_t index;
  const char16_t* name;
  double lower, upper;
  int32_t flags;
};

// Compares the count first, so a parameter missing from the cases fails too, then each entry. Its
// ASSERTs leave just this function; the calling test goes on.
void ExpectParams(ICalcNumericParamsFuncClass* numeric, std::initializer_list<ParamCase> cases) {
  int32_t count = 0;
  ASSERT_EQ(numeric->GetFunctionInfo(nullptr, nullptr, &count, nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(count, static_cast<int32_t>(cases.size()));
  for (const ParamCase& c : cases) {
    double upper = 0, lower = 0;
    int32_t flags = 0;
    IQMKString* name = nullptr;
    ASSERT_EQ(numeric->GetParamInfo(c.index, &upper, &lower, &flags, &name), S_OK) << c.index;
    EXPECT_EQ(Text(name), c.name);
    EXPECT_EQ(lower, c.lower) << c.index;
    EXPECT_EQ(upper, c.upper) << c.index;
    EXPECT_EQ(flags, c.flags) << c.index;
  }
  // Every out pointer may be null; no index past the table, not even its closing entry.
  EXPECT_EQ(numeric->GetParamInfo(0, nullptr, nullptr, nullptr, nullptr), S_OK);
  // The first bad index is the count itself, 11 for the detector and 2 for the selector. The junk
  // pointer 0x1 gives the null check its meaning: the failing call must have written the null.
  for (const int32_t bad : {count, count + 1, -1, INT32_MIN}) {
    IQMKString* name = reinterpret_cast<IQMKString*>(0x1);
    EXPECT_EQ(numeric->GetParamInfo(bad, nullptr, nullptr, nullptr, &name), E_INVALIDARG) << bad;
    EXPECT_EQ(name, nullptr);
  }
}

void ExpectAliases(ICalcNumericParamsFuncClass* numeric, const char16_t* alias) {
  int32_t count = 0;
  ASSERT_EQ(numeric->GetAliasCount(&count), S_OK);
  EXPECT_EQ(count, 1);
  IQMKString* text = nullptr;
  ASSERT_EQ(numeric->GetAlias(0, &text), S_OK);
  EXPECT_EQ(Text(text), alias);
  // Beyond the table: not the parameter names that follow it, not its closing entry.
  for (const int32_t bad : {1, 2, -1}) {
    text = nullptr;
    EXPECT_EQ(numeric->GetAlias(bad, &text), E_INVALIDARG) << bad;
    EXPECT_EQ(text, nullptr);
  }
}

TEST(CalcEnumClass, DetectorTables) {
  SpikeDetClass cls(&Neuvane::spikeDetDescriptor);
  // Wrapping a stack object in ComPtr works because releasing a class object does not delete it,
  // as IdentityAndInterfaces shows.
  ComPtr<ICalcNumericParamsFuncClass> numeric =
      ComPtr<ICalcEnumClass2>(&cls).As<ICalcNumericParamsFuncClass>();
  ASSERT_TRUE(numeric);
  // The order is that of the arguments in the SpikeDet(...) expression text, and the lower limit
  // of -1 on the last four admits the -1 written for an open-ended range.
  ExpectParams(numeric.Get(), {{0, u"Tick Source", 0, 0, kDetFlags},
                               {1, u"Height", -kMax, kMax, kDetFlags},
                               {2, u"Pretrigger time [s]", 0, kMax, kDetFlags},
                               {3, u"Total trigger time [s]", 0, kMax, kDetFlags},
                               {4, u"Source channel index", 0, 2147483647, kDetFlags},
                               {5, u"Discrimination mode", 0, 1, kDetFlags},
                               {6, u"Signal mode", 0, 1, kDetFlags},
                               {7, u"LimitStart Record", -1, kMax, kDetFlags},
                               {8, u"LimitStart Tick", -1, kMax, kDetFlags},
                               {9, u"LimitEnd Record", -1, kMax, kDetFlags},
                               {10, u"LimitEnd Tick", -1, kMax, kDetFlags}});
  ExpectAliases(numeric.Get(), u"SpikeDetector");
  IQMKString* name = nullptr;
  int32_t values[3] = {};
  ASSERT_EQ(numeric->GetFunctionInfo(&name, nullptr, nullptr, &values[0], &values[1], &values[2]),
            S_OK);
  EXPECT_EQ(Text(name), u"SpikeDet");
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], static_cast<int32_t>(0xA0000000u));
  EXPECT_EQ(values[2], 0x40000000);
}

TEST(CalcEnumClass, SelectorTables) {
  UnitSelectorClass cls(&Neuvane::unitSelectorDescriptor);
  ComPtr<ICalcNumericParamsFuncClass> numeric =
      ComPtr<ICalcEnumClass2>(&cls).As<ICalcNumericParamsFuncClass>();
  ASSERT_TRUE(numeric);
  ExpectParams(numeric.Get(), {{0, u"Event Source", 0, 0, 0x40000000},
                               {1, u"Calc Index", 0, 2147483647, 0x40000000}});
  ExpectAliases(numeric.Get(), u"UnitSelector");
  int32_t values[3] = {};
  ASSERT_EQ(numeric->GetFunctionInfo(nullptr, nullptr, nullptr, &values[0], &values[1], &values[2]),
            S_OK);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 0);
  EXPECT_EQ(values[2], 0x40000000);
}

TEST(CalcEnumClass, SourceChecks) {
  SpikeDetClass det(&Neuvane::spikeDetDescriptor);
  UnitSelectorClass sel(&Neuvane::unitSelectorDescriptor);
  struct Case {
    ICalcNumericParamsFuncClass* numeric;
    int32_t which;
    uint32_t flags;
    HRESULT answer;
  };
  // 0 is S_OK and 1 is S_FALSE. Each class accepts the flag its own parameter 0 carries in the
  // table, 0x80000000 for the detector and 0x40000000 for the selector, and answers 1 to the
  // other's. A wrong index is an error instead.
  const Case kCases[] = {
      {&det, 0, 0, 1},           {&det, 0, 0x40000000u, 1},
      {&det, 0, 0x80000000u, 0}, {&det, 1, 0, E_INVALIDARG},
      {&sel, 0, 0, 1},           {&sel, 0, 0x80000000u, 1},
      {&sel, 0, 0x40000000u, 0}, {&sel, -1, 0, E_INVALIDARG},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(c.numeric->CheckSourceFlags(c.which, static_cast<int32_t>(c.flags)), c.answer)
        << std::hex << c.flags;
}

TEST(CalcEnumClass, IdentityAndInterfaces) {
  SpikeDetClass cls(&Neuvane::spikeDetDescriptor);
  // Both calls answer 1, so the count does not govern the object's life: it may stand on the
  // stack, and the interfaces queried below need no Release.
  EXPECT_EQ(cls.AddRef(), 1u);
  EXPECT_EQ(cls.Release(), 1u);
  void* p = nullptr;
  // All three must give one address, since COM tells objects apart by their IUnknown pointer; the
  // numeric interface must lead back to it as well.
  for (const IID& iid : {IUnknown::kIid, IZEBClassObject::kIid, ICalcEnumClass2::kIid}) {
    ASSERT_EQ(cls.QueryInterface(iid, &p), S_OK);
    EXPECT_EQ(p, static_cast<ICalcEnumClass2*>(&cls));
  }
  ASSERT_EQ(cls.QueryInterface(ICalcNumericParamsFuncClass::kIid, &p), S_OK);
  auto* numeric = static_cast<ICalcNumericParamsFuncClass*>(p);
  ASSERT_EQ(numeric->QueryInterface(ICalcEnumClass2::kIid, &p), S_OK);
  EXPECT_EQ(p, static_cast<ICalcEnumClass2*>(&cls));
  EXPECT_EQ(cls.QueryInterface(ICalcEnum::kIid, &p), E_NOINTERFACE);

  const GUID* category = nullptr;
  ASSERT_EQ(cls.GetCategory(&category), S_OK);
  EXPECT_EQ(*category, kCalcEnumCategory);
  // A copy at another address shows that GUIDs are compared by value.
  const GUID copy = kCalcEnumCategory;
  EXPECT_EQ(cls.IsCategory(&copy), S_OK);
  EXPECT_EQ(cls.IsCategory(&IUnknown::kIid), S_FALSE);
  EXPECT_EQ(cls.IsCategory(nullptr), S_FALSE);

  // A BSTR already in the out-value is freed (the sanitizer build sees a leak otherwise).
  BSTR name = SysAllocString(u"old");
  ASSERT_EQ(cls.GetName(&name), S_OK);
  EXPECT_EQ(std::u16string(name, SysStringLen(name)), u"SpikeDet");
  SysFreeString(name);
  IQMKString* text = nullptr;
  ASSERT_EQ(cls.GetDescription(&text), S_OK);
  EXPECT_EQ(Text(text), u"Detect spikes using a simple threshold.");
  int32_t flags = -1;
  ASSERT_EQ(cls.GetClassFlags(&flags), S_OK);
  EXPECT_EQ(flags, 0);
  int32_t out = -1;
  EXPECT_EQ(cls.Unused10(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &out), E_NOTIMPL);
  EXPECT_EQ(out, 0);

  ComPtr<ICalcEnum> e;
  ASSERT_EQ(cls.CreateInstance(nullptr, e.Out()), S_OK);
  ComPtr<ICalcEnumClass2> back;
  ASSERT_EQ(e->GetClass(back.Out()), S_OK);
  EXPECT_EQ(back.Get(), static_cast<ICalcEnumClass2*>(&cls));
  const struct { int32_t which, flags; } kFlags[] = {{0, 0}, {1, 0x40000000}, {-5, 0x40000000}};
  for (const auto& c : kFlags) {
    ASSERT_EQ(e->GetFlags(nullptr, c.which, &out), S_OK);
    EXPECT_EQ(out, c.flags);
  }
  ASSERT_EQ(e->GetOutputFlags(&out), S_OK);
  EXPECT_EQ(out, 0x10000000);
  ASSERT_EQ(e->GetOutputTypeId(&out), S_OK);
  EXPECT_EQ(out, static_cast<int32_t>(0x801B0002u));
  ComPtr<IEnumEventEx> events = e.As<IEnumEventEx>();
  ASSERT_EQ(events->GetEventSize(&out), S_OK);
  EXPECT_EQ(out, 48);
  // out still holds 48 from the call before, so the 0 shows that the failing call clears it.
  EXPECT_EQ(events->QueryValue6(3, &out), E_NOTIMPL);
  EXPECT_EQ(out, 0);
  EXPECT_FALSE(e.As<IZEBClassObject>());
}

// An outer object that keeps the inner unknown and counts what reaches it: it answers
// IUnknown itself and asks the inner object for everything else.
class CountingOuter final : public test_support::FakeUnknown<IUnknown> {
 public:
  // One reference stands for the test's own, so refs reads 2 once an interface of the inner object
  // is held.
  CountingOuter() : FakeUnknown(1) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    ++queries;
    // IUnknown has to come from the outer object, or the pair would show two identities. The null
    // test covers queries that arrive before CreateAggregated has filled inner.
    if (iid == IUnknown::kIid || !inner) return QueryListedInterface(iid, out);
    return inner->QueryInterface(iid, out);
  }
  IUnknown* inner = nullptr;
  int queries = 0;
};

TEST(CalcEnumClass, AggregatedEnumeratorDelegatesToTheOuterObject) {
  SpikeDetClass cls(&Neuvane::spikeDetDescriptor);
  CountingOuter outer;
  ASSERT_EQ(cls.CreateAggregated(&outer, nullptr, &outer.inner), S_OK);
  void* p = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(IUnknown::kIid, &p), S_OK);
  EXPECT_EQ(p, outer.inner);
  outer.inner->Release();
  ICalcEnum* e = nullptr;
  ASSERT_EQ(outer.inner->QueryInterface(ICalcEnum::kIid, reinterpret_cast<void**>(&e)), S_OK);
  EXPECT_EQ(outer.refs, 2u) << "the interface's reference counts on the outer object";
  ASSERT_EQ(e->QueryInterface(IUnknown::kIid, &p), S_OK);
  EXPECT_EQ(p, &outer);
  // Only e passes its query outwards; the two made directly on the inner unknown do not count.
  EXPECT_EQ(outer.queries, 1);
  // Two references are given back, one for ICalcEnum and one for the IUnknown that e's query
  // returned. Both were counted on the outer object, which goes from 3 to 1.
  e->Release();
  e->Release();

  // Clone with an outer object answers the copy's own inner unknown.
  CountingOuter second;
  ASSERT_EQ(outer.inner->QueryInterface(ICalcEnum::kIid, reinterpret_cast<void**>(&e)), S_OK);
  ICalcEnum* copy = nullptr;
  ASSERT_EQ(e->Clone(&second, &copy), S_OK);
  e->Release();
  // With an outer object the ICalcEnum slot carries the inner IUnknown, so the pointer is
  // reinterpreted and must not be called as an ICalcEnum.
  second.inner = reinterpret_cast<IUnknown*>(copy);
  ASSERT_EQ(second.inner->QueryInterface(IUnknown::kIid, &p), S_OK);
  EXPECT_EQ(p, second.inner);
  second.inner->Release();
  EXPECT_EQ(second.inner->Release(), 0u);
  EXPECT_EQ(outer.inner->Release(), 0u);

  // Without an outer object it is a plain enumerator.
  IUnknown* plain = nullptr;
  ASSERT_EQ(cls.CreateAggregated(nullptr, nullptr, &plain), S_OK);
  ASSERT_EQ(plain->QueryInterface(IEnumEventEx::kIid, &p), S_OK);
  static_cast<IEnumEventEx*>(p)->Release();
  EXPECT_EQ(plain->Release(), 0u);
}

// The fake must be registered before the first GetTypeId, in a process where the class number has
// not been fetched yet; otherwise the request count would not be 1.
TEST(CalcEnumClass, TypeIdIsComputedOnceFromTheClassNumber) {
  framework_test::RunInFreshProcess([] {
    // Static, because the registration is not revoked and must not outlive the object it points
    // to.
    static framework_test::FakeFramework fake;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_ZEBFrameWork, static_cast<IZEBObjectFactory*>(&fake),
                                    CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    SpikeDetClass cls(&Neuvane::spikeDetDescriptor);
    uint32_t id = 0;
    ASSERT_EQ(cls.GetTypeId(&id), S_OK);
    uint32_t again = 0;
    ASSERT_EQ(cls.GetTypeId(&again), S_OK);
    EXPECT_EQ(again, id);
    // Counted before the test calls ClassNumber itself. Two GetTypeId calls make one request, so
    // the id is kept after the first. The class number fills the upper 16 bits: number 5 would
    // give 0x50000.
    EXPECT_EQ(fake.ClassNumberRequests(Neuvane::kSpikeDetClassGuid), 1);
    EXPECT_EQ(id, uint32_t{ClassNumber<Neuvane::kSpikeDetClassGuid>()} << 16);
    int32_t fromInfo = 0;
    ASSERT_EQ(static_cast<ICalcNumericParamsFuncClass&>(cls).GetFunctionInfo(
                  nullptr, &fromInfo, nullptr, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(static_cast<uint32_t>(fromInfo), id);
    ComPtr<ICalcEnum> e;
    ASSERT_EQ(cls.CreateInstance(nullptr, e.Out()), S_OK);
    int32_t fromEnum = 0;
    ASSERT_EQ(e->GetTypeId(&fromEnum), S_OK);
    EXPECT_EQ(static_cast<uint32_t>(fromEnum), id);
    // No calculation-function class object: the sample info has no units.
    double secondsPerTick = -1;
    IUnknown* units = reinterpret_cast<IUnknown*>(0x1);
    ASSERT_EQ(e->GetSampleInfo(&secondsPerTick, &units), S_OK);
    EXPECT_EQ(units, nullptr);
    EXPECT_EQ(secondsPerTick, 0.0);
  });
}

}  // namespace
