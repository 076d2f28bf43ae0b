// The channel calculation's class objects (module/calc_class.h) as the host meets them: type
// ids asked of the host once per class and kept, categories by value, names, the interfaces
// each answers, how they are counted, and their nodes at the head of the class-object list.
#include <gtest/gtest.h>

#include "tests/module/channel_calc_fixture.h"

namespace {

using CalcClass = Neuvane::CalcClass<Neuvane::SpikeChannelCalculation>;

// A class hands its name out as a BSTR the caller owns, so the text is copied out before
// SysFreeString. The copy takes its length from SysStringLen, not from a terminator. A null BSTR
// counts as an empty name, and SysFreeString accepts null.
std::u16string NameOf(IZEBClassObject& object) {
  BSTR name = nullptr;
  EXPECT_EQ(object.GetName(&name), S_OK);
  std::u16string text = name ? std::u16string(name, SysStringLen(name)) : std::u16string();
  SysFreeString(name);
  return text;
}

// The class gets a GUID used by no other test here, so the counting service starts from zero for
// it. Guid, descriptor and class are all static: the class works through their addresses and its
// nodes stay in the process-wide class-object list after the test returns.
TEST(CalcClasses, TypeIdsAreAskedOnceAndKept) {
  static const GUID guid = MakeGuid("{0C1D5E2A-77B4-4C39-9F60-2B8E41D7A3C5}");
  static Neuvane::CalcClassDescriptor descriptor{QMK::String(u"Neuvane"), QMK::String(u"Neuvane"),
                                                 0, &guid, 0, 1};
  static CalcClass calcClass(&descriptor);
  // Construction alone must not ask for a number; the first GetTypeId does.
  EXPECT_EQ(module_test::Ids().TimesAsked(guid), 0u);
  uint32_t first = 0;
  uint32_t again = 0;
  ASSERT_EQ(calcClass.GetTypeId(&first), S_OK);
  ASSERT_EQ(calcClass.GetTypeId(&again), S_OK);
  EXPECT_EQ(again, first);
  EXPECT_EQ(module_test::Ids().TimesAsked(guid), 1u);
  // This question goes straight to the framework library, past the counting service, so it leaves
  // the tally at one.
  const uint32_t number = zeb::ClassNumberOf(guid);
  ASSERT_NE(number, 0u);
  // The class number fills the high 16 bits and the low bits tell the two classes apart. Number
  // 0x12 would give 0x00120000 for the calculation class and 0x00120001 for its settings class.
  EXPECT_EQ(first, number << 16);

  IPersistClassObject& settingsClass = *calcClass.Settings();
  ASSERT_EQ(settingsClass.GetTypeId(&first), S_OK);
  ASSERT_EQ(settingsClass.GetTypeId(&again), S_OK);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first, number << 16 | 1);
  // Both classes ask with the same GUID, so the tally runs on: one from the calculation class
  // above, one from the settings class, and none from either repeated call.
  EXPECT_EQ(module_test::Ids().TimesAsked(guid), 2u) << "one question for each class";
}

TEST(CalcClasses, CategoriesAnswerByValue) {
  CalcClass& calcClass = module_test::TestCalcClass();
  const GUID* category = nullptr;
  ASSERT_EQ(calcClass.GetCategory(&category), S_OK);
  EXPECT_EQ(*category, kCalculationClassCategory);
  // The copy has the same value at another address, so an IsCategory that compared pointers would
  // fail on it. The call after it passes the class's own pointer, which has to match too.
  const GUID copy = *category;
  EXPECT_EQ(calcClass.IsCategory(&copy), S_OK);
  EXPECT_EQ(calcClass.IsCategory(category), S_OK);
  EXPECT_EQ(calcClass.IsCategory(&kCalculationSettingsCategory), S_FALSE);
  // A null category is answered as "not this one", not as an error.
  EXPECT_EQ(calcClass.IsCategory(nullptr), S_FALSE);

  IPersistClassObject& settingsClass = *calcClass.Settings();
  ASSERT_EQ(settingsClass.GetCategory(&category), S_OK);
  EXPECT_EQ(*category, kCalculationSettingsCategory);
  const GUID settingsCopy = kCalculationSettingsCategory;
  EXPECT_EQ(settingsClass.IsCategory(&settingsCopy), S_OK);
  // Here copy still holds the calculation category, so this is the reverse of the mismatch tested
  // above.
  EXPECT_EQ(settingsClass.IsCategory(&copy), S_FALSE);
}

TEST(CalcClasses, NamesAndTexts) {
  CalcClass& calcClass = module_test::TestCalcClass();
  EXPECT_EQ(NameOf(calcClass), u"Neuvane");
  EXPECT_EQ(NameOf(*calcClass.Settings()), u"NeuvaneSettings");
  // A BSTR already there is freed and replaced; no place to write is no failure.
  BSTR name = SysAllocString(u"old");
  ASSERT_EQ(calcClass.GetName(&name), S_OK);
  // Building the string from the bare pointer relies on the BSTR's terminating zero, and it is
  // compared before the free.
  EXPECT_EQ(std::u16string(name), u"Neuvane");
  SysFreeString(name);
  EXPECT_EQ(calcClass.GetName(nullptr), S_OK);

  IQMKString* text = nullptr;
  ASSERT_EQ(calcClass.GetNameString(&text), S_OK);
  // Wrapping both sides in QMK::String compares the texts. The wrapper does not use up the
  // reference that came with text, hence the separate Release before the variable is used again.
  EXPECT_EQ(QMK::String(text), QMK::String(u"Neuvane"));
  text->Release();
  ASSERT_EQ(calcClass.GetDescription(&text), S_OK);
  EXPECT_EQ(QMK::String(text), QMK::String(u"Neuvane"));
  text->Release();
  // Starting from -1 shows that the zero was written by GetFlags and was not there before.
  int32_t flags = -1;
  EXPECT_EQ(calcClass.GetFlags(&flags), S_OK);
  EXPECT_EQ(flags, 0);
}

TEST(CalcClasses, AnEmptyNameLeavesNoString) {
  static const GUID guid = MakeGuid("{4E7A90C3-1B2D-4F58-A6E1-9C03B7D25F84}");
  static Neuvane::CalcClassDescriptor descriptor{QMK::String(), QMK::String(), 0, &guid, 0, 1};
  static CalcClass unnamed(&descriptor);
  BSTR name = SysAllocString(u"old");
  EXPECT_EQ(unnamed.GetName(&name), S_OK);
  // An empty name comes out as a null BSTR, not as an allocated one of length zero. The old string
  // has been replaced, so nothing is left to free.
  EXPECT_EQ(name, nullptr);
  // The settings class appends "Settings" to the name of its calculation class, so an empty name
  // leaves the suffix alone.
  EXPECT_EQ(NameOf(*unnamed.Settings()), u"Settings");
}

TEST(CalcClasses, InterfacesAndCounts) {
  CalcClass& calcClass = module_test::TestCalcClass();
  for (const IID& iid : {IUnknown::kIid, IZEBClassObject::kIid, ICalculationClass::kIid}) {
    void* out = nullptr;
    EXPECT_EQ(calcClass.QueryInterface(iid, &out), S_OK);
    // All three ids must lead to one and the same pointer, that of the ICalculationClass base. The
    // result is not released because this object does not count references.
    EXPECT_EQ(out, static_cast<ICalculationClass*>(&calcClass));
  }
  // A non-null start value makes the clearing visible: a refused QueryInterface has to null the
  // output as well as fail.
  void* out = &calcClass;
  EXPECT_EQ(calcClass.QueryInterface(IPersistClassObject::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // A static of the process: never counted.
  EXPECT_EQ(calcClass.AddRef(), 1u);
  EXPECT_EQ(calcClass.Release(), 1u);

  IPersistClassObject& settingsClass = *calcClass.Settings();
  for (const IID& iid : {IUnknown::kIid, IPersistClassObject::kIid, IGenericClassObject::kIid}) {
    // Unlike the calculation class, the settings class counts its references. The ComPtr lets each
    // answer go at the end of its pass, so the loop leaves the count as it found it.
    ComPtr<IUnknown> answered;
    EXPECT_EQ(settingsClass.QueryInterface(iid, answered.OutVoid()), S_OK);
    EXPECT_EQ(answered.Get(), static_cast<IUnknown*>(&settingsClass));
  }
  // Made with one reference, which its calculation class holds.
  const ULONG held = settingsClass.AddRef();
  // One reference belongs to the calculation class and one was just taken. The check is a lower
  // bound, so it still holds if something else keeps the object as well.
  EXPECT_GE(held, 2u);
  EXPECT_EQ(settingsClass.Release(), held - 1);

  ComPtr<IUnknown> none;
  // Without a data object there is nothing to build the calculation on: the call fails and the
  // output stays null.
  EXPECT_EQ(calcClass.CreateInstance(ChannelRef{0, kChannelKindDocument}, nullptr, none.Out()),
            E_FAIL);
  EXPECT_FALSE(none);
}

TEST(CalcClasses, BothNodesGoAtTheHeadOfTheListSettingsFirst) {
  // Classes made by other tests in the same process may already be listed, so the old head is
  // noted before construction and positions are checked relative to it.
  ZEBClassObject* before = ClassObjectListHead();
  static const GUID guid = MakeGuid("{9D0F2B61-3C48-4E7A-8B15-D6A2E0F4C937}");
  static Neuvane::CalcClassDescriptor descriptor{QMK::String(u"Neuvane"), QMK::String(u"Neuvane"),
                                                 0, &guid, 0, 1};
  static CalcClass listed(&descriptor);
  ZEBClassObject* head = ClassObjectListHead();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetClassObject(), static_cast<IZEBClassObject*>(listed.Settings()));
  ASSERT_NE(head->next, nullptr);
  EXPECT_EQ(head->next->GetClassObject(), static_cast<IZEBClassObject*>(&listed));
  // Reaching the old head after two steps proves that exactly two nodes were added and that the
  // earlier list still hangs behind them.
  EXPECT_EQ(head->next->next, before);
}

}  // namespace
