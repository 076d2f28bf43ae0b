// The channel calculation's settings stream (SpikeChannelCalculation::Settings): the bytes of
// version 1, what a saved stream gives back, a later version refused after its version word,
// damaged streams changing nothing, and the settings class rebuilding settings from streams.
#include <gtest/gtest.h>

#include <vector>

#include "tests/module/channel_calc_fixture.h"

namespace {

using module_test::SettingsBytes;
using module_test::SettingsFrom;
using Settings = Neuvane::SpikeChannelCalculation::Settings;

// Gives the concrete settings behind the interface. The result is a plain pointer, so the caller's
// ComPtr has to stay alive for as long as it is used.
Settings* Of(const ComPtr<IPersistObject>& object) { return Settings::FromUnknown(object.Get()); }

// Asks the settings class for an object without a stream and without an outer object, which yields
// the default field values. A failure is recorded but does not stop the test, so the result can be
// null.
ComPtr<IPersistObject> Defaults() {
  ComPtr<IPersistObject> made;
  EXPECT_EQ(module_test::TestCalcClass().Settings()->CreateInstance(nullptr, IPersistObject::kIid,
                                                                    made.OutVoid()),
            S_OK);
  return made;
}

// Floats are compared exactly. That works because they are stored and loaded as raw 32-bit values
// and the expected literals round the same way, even -0.1f and 1.1f, which have no exact binary
// form.
void ExpectFields(const Settings& s, int32_t unit, int32_t mode, float minimum, float maximum) {
  EXPECT_EQ(s.unitId, unit);
  EXPECT_EQ(s.mode, mode);
  EXPECT_EQ(s.minimum, minimum);
  EXPECT_EQ(s.maximum, maximum);
}

TEST(CalcSettings, SaveWritesVersionOneAndTheFourFieldsLittleEndian) {
  const ComPtr<IPersistObject> object = Defaults();
  Settings& s = *Of(object);
  // The name and channel reference are set to something other than their defaults, so that if Save
  // wrote them the stream would grow beyond the expected 20 bytes.
  s.SetUnit(2, QMK::String(u"Neuvane (Unit 3)"), ChannelRef{7, kChannelKindCalculated});
  s.mode = 1;
  s.minimum = 0.5f;
  s.maximum = 80.0f;
  ComPtr<Kymora::HostBinStream> out = Kymora::HostBinStream::Make();
  ASSERT_EQ(object->Save(out.Get()), S_OK);
  // Five 32-bit words, low byte first. For the last one, 80 is 1.25 times 2 to the 6th, which is
  // 0x42A00000 as a float and therefore ends in A0 42.
  const std::vector<uint8_t> golden = {
      0x01, 0x00, 0x00, 0x00,  // version 1
      0x02, 0x00, 0x00, 0x00,  // unit id
      0x01, 0x00, 0x00, 0x00,  // mode: instantaneous frequency
      0x00, 0x00, 0x00, 0x3F,  // minimum 0.5f
      0x00, 0x00, 0xA0, 0x42,  // maximum 80.0f
  };
  EXPECT_EQ(out->Bytes(), golden) << "the selector's name and reference are not stored";

  // Loaded back: the four fields; the rest is looked up again at the next set-up.
  HRESULT answer = E_FAIL;
  const ComPtr<IPersistObject> back = SettingsFrom(golden, &answer);
  EXPECT_EQ(answer, S_OK);
  ExpectFields(*Of(back), 2, 1, 0.5f, 80.0f);
  // The source channel and the selector are not in the stream, so after loading they hold their
  // "none" values although the saved object had a selector.
  EXPECT_EQ(Of(back)->sourceChannel, -1);
  EXPECT_EQ(Of(back)->unitSelector, kNoChannel);
  EXPECT_TRUE(Of(back)->unitSelectorName.IsEmpty());
  uint32_t classId = 0;
  ASSERT_EQ(back->GetClassId(&classId), S_OK);
  uint32_t settingsType = 0;
  module_test::TestCalcClass().Settings()->GetTypeId(&settingsType);
  EXPECT_EQ(classId, settingsType);
  // The result of GetTypeId above is not checked, and two failed lookups could both leave zero and
  // compare equal. This rules that out.
  EXPECT_NE(classId, 0u);
}

TEST(CalcSettings, ALaterVersionIsRefusedAfterItsVersionWord) {
  const ComPtr<IPersistObject> object = SettingsFrom(SettingsBytes(1, 4, 1, 1.0f, 2.0f));
  // The second version is -1 when read as signed. It would then pass as older than 1, so the
  // version has to be compared as unsigned.
  for (const uint32_t version : {2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(version);
    ComPtr<Kymora::HostBinStream> in = Kymora::HostBinStream::Make(SettingsBytes(version, 9, 0, 0, 0));
    EXPECT_EQ(object->Load(in.Get()), kSettingsFromLaterVersion);
    int position = -1;
    in->GetPosition(&position);
    // Four bytes are the version word alone. The stream carries unit 9 behind it, and the object
    // must still show unit 4.
    EXPECT_EQ(position, 4) << "nothing after the version word is read";
    ExpectFields(*Of(object), 4, 1, 1.0f, 2.0f);
    // Rebuilt from it: a default object comes with the answer.
    HRESULT answer = S_OK;
    const ComPtr<IPersistObject> rebuilt = SettingsFrom(SettingsBytes(version, 9, 1, 3, 4), &answer);
    EXPECT_EQ(answer, kSettingsFromLaterVersion);
    ASSERT_TRUE(rebuilt);
    ExpectFields(*Of(rebuilt), 0, 0, -0.1f, 1.1f);
  }
  // Version 0 is read as version 1 is.
  HRESULT answer = E_FAIL;
  // The temporary ComPtr lives until the end of this full expression, so the reference passed to
  // ExpectFields stays valid during the call.
  ExpectFields(*Of(SettingsFrom(SettingsBytes(0, 5, 1, 2, 3), &answer)), 5, 1, 2.0f, 3.0f);
  EXPECT_EQ(answer, S_OK);
}

TEST(CalcSettings, ATruncatedStreamChangesNothingAndAnswersTheStreamsError) {
  const std::vector<uint8_t> whole = SettingsBytes(1, 6, 1, 10.0f, 20.0f);
  // The cuts run from 0 to 19 bytes: an empty stream, cuts inside a word and cuts between words.
  // The full 20 bytes are left out because that stream loads.
  for (size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    const ComPtr<IPersistObject> object = SettingsFrom(SettingsBytes(1, 4, 0, 1.0f, 2.0f));
    ComPtr<Kymora::HostBinStream> in = Kymora::HostBinStream::Make(
        std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length)));
    EXPECT_EQ(object->Load(in.Get()), E_FAIL);
    // With 12 bytes the version, unit 6 and mode 1 are all readable, yet the object must keep unit
    // 4 and mode 0. Load may therefore assign its fields only after every read has succeeded.
    ExpectFields(*Of(object), 4, 0, 1.0f, 2.0f);
    HRESULT answer = S_OK;
    // Bytes gives the whole content wherever the failed Load stopped reading, so this second
    // attempt starts at the beginning again.
    const ComPtr<IPersistObject> rebuilt = SettingsFrom(in->Bytes(), &answer);
    EXPECT_EQ(answer, E_FAIL);
    ASSERT_TRUE(rebuilt) << "the host gets an object to keep";
    ExpectFields(*Of(rebuilt), 0, 0, -0.1f, 1.1f);
  }
}

TEST(CalcSettings, TheSettingsClassMakesDefaultsAndNeverAggregates) {
  Neuvane::CalcClass<Neuvane::SpikeChannelCalculation>::SettingsClass& settingsClass =
      *module_test::TestCalcClass().Settings();
  ComPtr<IPersistObject> made = Defaults();
  ASSERT_TRUE(made);
  ExpectFields(*Of(made), 0, 0, -0.1f, 1.1f);
  EXPECT_EQ(Of(made)->sourceChannel, -1);
  ComPtr<IUnknown> outer = made.As<IUnknown>();
  // The output starts as a non-null address, so the null expected afterwards must have been
  // written by the refusing call.
  void* aggregated = &outer;
  EXPECT_EQ(settingsClass.CreateInstance(outer.Get(), IUnknown::kIid, &aggregated),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(aggregated, nullptr);
  void* other = &outer;
  // The object made here is a settings object, not a class object, so this interface is refused
  // and no half-made result is handed out.
  EXPECT_EQ(settingsClass.CreateInstance(nullptr, IZEBClassObject::kIid, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  // This raw pointer holds no reference of its own. Overwriting it with null loses nothing, and
  // made still owns the object.
  IPersistObject* none = made.Get();
  EXPECT_EQ(settingsClass.CreateFromStream(nullptr, &none), E_POINTER);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
