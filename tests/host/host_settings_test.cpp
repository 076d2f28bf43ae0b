// The host's settings (host/framework/host_settings.h): what the settings reader of a
// recording document (its service 21) answers for the display preferences and for settings
// the router kept from messages sent with the keep-setting flag, the pulls it answers, and
// the display-preference call that tells the views attached to its subject.
#include "host/framework/host_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "host/recording/synthetic_recording.h"
#include "host/recording_document.h"
#include "sdk/recording_notifications.h"
#include "tests/support/fake_unknown.h"

namespace {

using namespace FixedMessageId;

// A setting id of some view's message class, as the module's views send them.
constexpr uint32_t kBinWidthId = 0x01230002;

// Gives each test a new document and the two faces of its service 21: reader for typed reads and
// source for pulls. The kept settings belong to the process and not to a document, so they are
// forgotten before and after each test; otherwise a value kept by one test would replace a default
// in the next.
class HostSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    zeb::ForgetKeptSettings();
    document = Kymora::RecordingDocument::Make(
        std::move(Kymora::MakeSyntheticRecording({.records = 1, .recordSeconds = 0.5}).recording));
    IUnknown* service = nullptr;
    ASSERT_EQ(document->GetService21(&service), S_OK);
    // GetService21 gives a reference that the caller owns. Adopt takes it over, the two As calls
    // add their own, and held drops the first one when SetUp ends.
    ComPtr<IUnknown> held = ComPtr<IUnknown>::Adopt(service);
    reader = held.As<IDocumentService21>();
    source = held.As<IMessageValueSource>();
    ASSERT_TRUE(reader && source);
  }
  void TearDown() override { zeb::ForgetKeptSettings(); }

  // Makes a message without a value part: the id alone says which setting is asked for.
  static ComPtr<IMessage> Query(uint32_t id, uint32_t flags = 0) {
    return zeb::CreateMessage(id, flags, 0, nullptr);
  }
  // Routes a message as a view's sender does.
  static void Route(uint32_t id, uint32_t flags, const MsgValue& value) {
    // The router is another interface of the framework's class object. ASSERT_TRUE returns from
    // this function only, so a test goes on after a failure here.
    ComPtr<IMessageRouter> router;
    zeb::FrameworkClassObject()->QueryInterface(IMessageRouter::kIid, router.OutVoid());
    ASSERT_TRUE(router);
    ComPtr<IMessage> message = zeb::CreateMessage(id, flags, 0, &value);
    router->RouteMessage(message.Get(), nullptr);
  }

  // Declared before reader and source, so it is destroyed after them.
  ComPtr<Kymora::RecordingDocument> document;
  ComPtr<IDocumentService21> reader;
  ComPtr<IMessageValueSource> source;
};

// Reads each preference in three ways with nothing kept. A switch is 1 for a value other than 0:
// the graticule colour 7 reads as integer 7, word 7 and switch 1.
TEST_F(HostSettings, TheDisplayPreferencesHaveTheirDefaults) {
  struct Case {
    uint32_t id;
    int32_t integer, on;
  };
  const Case kCases[] = {
      {kDisplayGraticuleShown, 1, 1}, {kDisplayGraticuleColour, 7, 1},
      {kDisplayValueB, 0, 0},         {kDisplayCount, 1, 1},
      {kDisplayIndexColour, 0, 0},    {kDisplayGraticuleDots, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    // None of the starting values is an expected result, so a read that wrote nothing would fail
    // the test.
    int32_t integer = -5, on = -5;
    uint32_t word = 99;
    EXPECT_EQ(reader->ReadInteger(Query(c.id).Get(), &integer), S_OK);
    EXPECT_EQ(reader->ReadSwitch(Query(c.id).Get(), &on), S_OK);
    EXPECT_EQ(reader->ReadWord(Query(c.id).Get(), &word), S_OK);
    EXPECT_EQ(integer, c.integer);
    EXPECT_EQ(on, c.on);
    EXPECT_EQ(word, static_cast<uint32_t>(c.integer));
  }
}

// kBinWidthId has no default and nothing is kept for it, so the caller's own default, 42 here,
// survives the read.
TEST_F(HostSettings, AnIdWithoutAValueLeavesTheResultAlone) {
  int32_t value = 42;
  EXPECT_EQ(reader->ReadInteger(Query(kBinWidthId).Get(), &value), S_FALSE);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(reader->ReadInteger(nullptr, &value), E_POINTER);
  EXPECT_EQ(reader->ReadInteger(Query(kDisplayCount).Get(), nullptr), E_POINTER);
  // The pointer only has to be non-null and is not followed. Unlike ReadInteger, which leaves its
  // result as it was, AnswerMessage sets the result to null when it has no answer.
  IUnknown* answer = reinterpret_cast<IUnknown*>(&value);
  EXPECT_EQ(source->AnswerMessage(Query(kBinWidthId).Get(), &answer), S_FALSE);
  EXPECT_EQ(answer, nullptr);
}

TEST_F(HostSettings, TheRouterKeepsWhatIsSentWithTheKeepFlagAndPullsAnswerIt) {
  Route(kBinWidthId, 0, zeb::MakeDoubleValue(0.5));
  EXPECT_FALSE(zeb::KeptSetting(kBinWidthId)) << "without the flag nothing is kept";

  Route(kBinWidthId, kMsgFlagKeepSetting, zeb::MakeDoubleValue(0.25));
  // Neighbouring ids are kept apart: this one holds the integer 3 while kBinWidthId holds a
  // double.
  Route(kBinWidthId + 1, kMsgFlagKeepSetting, zeb::MakeInt32Value(3));
  Route(kBinWidthId + 2, kMsgFlagKeepSetting, MsgValue{MsgValueType::kNone, {}});
  EXPECT_FALSE(zeb::KeptSetting(kBinWidthId + 2)) << "a message without a value keeps nothing";

  // The pull comes back with the query's id and flags and the last value kept.
  Route(kBinWidthId, kMsgFlagKeepSetting, zeb::MakeDoubleValue(0.125));
  IUnknown* raw = nullptr;
  ASSERT_EQ(source->AnswerMessage(Query(kBinWidthId, 4).Get(), &raw), S_OK);
  // The answer comes with a reference that the caller owns, so it is adopted and not copied.
  ComPtr<IUnknown> answer = ComPtr<IUnknown>::Adopt(raw);
  ComPtr<IMessage> message = answer.As<IMessage>();
  ASSERT_TRUE(message);
  const std::optional<zeb::MessageInfo> info = zeb::ReadMessage(message.Get());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->id, kBinWidthId);
  EXPECT_EQ(info->flags, 4u);
  EXPECT_EQ(info->value.valueType, MsgValueType::kDouble);
  double width = 0;
  std::memcpy(&width, info->value.value, sizeof width);
  EXPECT_EQ(width, 0.125);

  int32_t mode = 0;
  EXPECT_EQ(reader->ReadInteger(Query(kBinWidthId + 1).Get(), &mode), S_OK);
  EXPECT_EQ(mode, 3);

  // Another recording document's reader sees the same settings: they are the host's.
  ComPtr<Kymora::RecordingDocument> other = Kymora::RecordingDocument::Make(
      std::move(Kymora::MakeSyntheticRecording({.records = 1, .recordSeconds = 0.5}).recording));
  IUnknown* service = nullptr;
  ASSERT_EQ(other->GetService21(&service), S_OK);
  ComPtr<IDocumentService21> second = ComPtr<IUnknown>::Adopt(service).As<IDocumentService21>();
  // Set back to 0, so that the 3 expected below cannot be left over from the first reader.
  mode = 0;
  EXPECT_EQ(second->ReadInteger(Query(kBinWidthId + 1).Get(), &mode), S_OK);
  EXPECT_EQ(mode, 3);
}

// A kept double is read as an integer only if nothing is lost: -7.0 gives -7, while 2.5 has a
// fraction and 1e12 is beyond the largest int32_t, 2147483647. A refused read leaves the 11 in
// place.
TEST_F(HostSettings, AnIntegerIsReadFromARealOnlyWhenItIsAWholeNumberInRange) {
  struct Case {
    double kept;
    HRESULT result;
    int32_t read;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case kCases[] = {
      {2.0, S_OK, 2},          {-7.0, S_OK, -7},         {2.5, E_INVALIDARG, 11},
      {nan, E_INVALIDARG, 11}, {1e12, E_INVALIDARG, 11}, {-INFINITY, E_INVALIDARG, 11},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kept);
    // Keeps the value without the router. Each turn replaces the value of the turn before under
    // the same id.
    zeb::KeepSetting(kDisplayCount, zeb::MakeDoubleValue(c.kept));
    int32_t value = 11;
    EXPECT_EQ(reader->ReadInteger(Query(kDisplayCount).Get(), &value), c.result);
    EXPECT_EQ(value, c.read);
  }
  // The switch asks only whether the value differs from 0, so it accepts the NaN that the integer
  // read refuses.
  zeb::KeepSetting(kDisplayCount, zeb::MakeDoubleValue(nan));
  int32_t on = -1;
  EXPECT_EQ(reader->ReadSwitch(Query(kDisplayCount).Get(), &on), S_OK);
  EXPECT_EQ(on, 1) << "NaN is not 0";
}

// Subscribes the display-preference notification when attached.
class PreferenceObserver final : public test_support::FakeUnknown<IObserver> {
 public:
  // Runs while the subject attaches the observer. Attaching alone delivers nothing; the
  // subscription made here names the notification to be delivered.
  HRESULT ObserveSubject(ISubject* subject) override {
    return subject->Subscribe(this, zeb::DisplayPreferenceNotification(), 0);
  }
  // Each call is logged by id, but only an 8-byte payload is taken apart: first the preference's
  // id, then its value. The words are copied out because data is an untyped pointer with no stated
  // alignment.
  HRESULT Notify(ISubject*, uint32_t id, uint32_t size, const void* data) override {
    ids.push_back(id);
    if (size == 8) {
      uint32_t words[2];
      std::memcpy(words, data, 8);
      payloads.push_back({words[0], words[1]});
    }
    return S_OK;
  }
  std::vector<uint32_t> ids;
  std::vector<std::pair<uint32_t, uint32_t>> payloads;
};

TEST_F(HostSettings, ChangingADisplayPreferenceKeepsItAndTellsTheAttachedViews) {
  const uint32_t notification = zeb::DisplayPreferenceNotification();
  ASSERT_NE(notification, 0u);
  // The upper 16 bits hold the class number and the lower 16 the number 8 within the class: class
  // number 0x0123 would give 0x01230008.
  EXPECT_EQ(notification & 0xFFFF, 8u);
  EXPECT_EQ(notification >> 16, zeb::ClassNumberOf(kRecordingNotificationClass));

  PreferenceObserver observer;
  ASSERT_EQ(zeb::DisplayPreferenceSubject()->AttachObserver(&observer), S_OK);
  // The result is the number of observers told.
  EXPECT_EQ(zeb::SetDisplayPreference(kDisplayGraticuleDots, zeb::MakeInt32Value(1)), 1u);
  EXPECT_EQ(zeb::SetDisplayPreference(kBinWidthId, zeb::MakeInt32Value(1)), 0u)
      << "only the six display preferences";
  EXPECT_FALSE(zeb::KeptSetting(kBinWidthId));
  // A single entry shows that the refused id above sent nothing.
  ASSERT_EQ(observer.ids, std::vector<uint32_t>{notification});
  EXPECT_EQ(observer.payloads[0], std::make_pair(kDisplayGraticuleDots, 1u));
  uint32_t dots = 0;
  EXPECT_EQ(reader->ReadWord(Query(kDisplayGraticuleDots).Get(), &dots), S_OK);
  EXPECT_EQ(dots, 1u);

  // The observer lives on the stack, so it has to be detached before the test returns. The next
  // change then reaches no one, and the log stays at one entry.
  ASSERT_EQ(zeb::DisplayPreferenceSubject()->DetachObserver(&observer), S_OK);
  EXPECT_EQ(zeb::SetDisplayPreference(kDisplayGraticuleDots, zeb::MakeInt32Value(0)), 0u);
  EXPECT_EQ(observer.ids.size(), 1u);
}

}  // namespace
