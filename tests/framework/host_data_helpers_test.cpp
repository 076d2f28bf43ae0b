/*
 * Exercises the helpers that exchange data with the host application: version reports, the
 * visibility setting, channel calculations, channel units and showing a position in all host
 * views. Small COM fakes stand ahead of the tests that use them; they answer as a table row tells
 * them and record what they were asked, and often in which order. Most tests hand the fakes
 * straight to the helper. The visibility test instead registers an application for the whole
 * process and installs global queries, which it takes back at its end. Several tests also compare
 * reference counts or the number of live objects before and after, so a missed Release fails them.
 */
#include "framework/host_data_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/controls/host_ui.h"
#include "platform/com/class_registry.h"
#include "platform/com/com_object.h"
#include "sdk/channel_calculation.h"
#include "sdk/recording_services.h"
#include "sdk/zeb_document.h"

namespace {

// Settings that answer the visibility key from `visible`, or leave the default when unset.
class FakeSettings final : public platform::ComObject<FakeSettings, IApplicationSettings> {
 public:
  int visible = -1;  // -1: the key is not set
  std::u16string lastKey;

  // Answers S_OK even when the key is not set and then leaves the value alone, so the caller's own
  // starting value becomes the result.
  HRESULT GetBoolSetting(IQMKString* key, uint8_t* value) override {
    lastKey = key ? std::u16string(key->Chars()) : u"";
    if (visible >= 0) *value = static_cast<uint8_t>(visible);
    return S_OK;
  }
};

// An application that records the version reports handed to it.
class FakeApplication final : public platform::ComObject<FakeApplication, IHostApplication> {
 public:
  // Not owned; null makes GetSettings fail.
  FakeSettings* settings = nullptr;
  // When false, GetVersionReportState still returns stateResult but writes neither out value.
  bool fillState = true;
  uint16_t uiLanguage = 0x0407;
  HRESULT stateResult = S_OK;
  // The first state value; anything but 0 stands for a host that already has a report.
  int32_t first = 0;
  int reports = 0;
  std::u16string report;

  HRESULT GetUserInterfaceLanguage(uint16_t* language) override {
    *language = uiLanguage;
    return S_OK;
  }
  HRESULT GetSettings(IApplicationSettings** out) override {
    *out = settings;
    if (!settings) return E_FAIL;
    // The caller receives a reference of its own to release.
    settings->AddRef();
    return S_OK;
  }
  HRESULT GetVersionReportState(uint32_t, int32_t* a, int32_t* b) override {
    if (fillState) {
      *a = first;
      *b = 0;
    }
    return stateResult;
  }
  HRESULT ReportModuleVersion(uint32_t, IQMKString* text) override {
    ++reports;
    // Copies the characters, so the check does not depend on how long the caller keeps its string.
    report = text->Chars();
    return S_OK;
  }
};

ModuleVersionInfo Version(const char16_t* text, uint32_t build = 12,
                          const char16_t* description = u"Neuvane") {
  ModuleVersionInfo version;
  // Puts 1 in the high word and 0 in the low word: version 1.0.
  version.fileVersionMs = 1 << 16;
  // The build is the fourth number; a large third one must not count.
  version.fileVersionLs = 2000u << 16 | build;
  // For build 12 the low half becomes 2000 in its high word and 12 in its low word. A helper that
  // read the wrong word would see 2000, beyond the limit of 1023, and report nothing.
  version.fileVersion = text;
  version.description = description;
  return version;
}

// A report needs Alpha, Beta or Final in the version text, no "N/A", and a build below 1024. The
// rows with 1023 and 1024 pin that limit from both sides, and "N/A Beta" shows that "N/A" wins
// over a marker.
TEST(ReportModuleVersion, ReportsPreReleaseAndFinalBuildsOnly) {
  struct Case {
    const char16_t* text;
    uint32_t build;
    bool reported;
  } cases[] = {
      {u"1.0 Beta", 12, true},       {u"1.0 Alpha", 12, true},
      {u"2.0 Final", 12, true},      {u"1.0 Development", 12, false},
      {u"3.0", 12, false},           {u"N/A Beta", 12, false},
      {u"1.0 Beta", 1024, false},    {u"1.0 Beta", 1023, true},
      {u"", 12, false},  // a missing version text counts as "N/A"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(QMK::String(c.text).NarrowText()));
    // A new application for each row, so its report count starts at 0.
    FakeApplication application;
    const ModuleVersionInfo version = Version(c.text, c.build);
    EXPECT_EQ(ReportModuleVersion(&application, &version), c.reported);
    EXPECT_EQ(application.reports, c.reported ? 1 : 0);
    if (c.reported) {
      // The report is the description, a space and the version text, as in "Neuvane 1.0 Beta".
      EXPECT_EQ(application.report, u"Neuvane " + std::u16string(c.text));
    }
  }
}

TEST(ReportModuleVersion, StopsWhenTheHostHasAReportOrDoesNotAnswer) {
  const ModuleVersionInfo version = Version(u"1.0 Beta");
  FakeApplication reported;
  // The host says it already has a report for the module.
  reported.first = 1;
  FakeApplication silent;  // leaves the outs as they were
  // The call succeeds without writing anything, so the helper has to start its own variables at
  // values that mean "do not report".
  silent.fillState = false;
  FakeApplication failing;
  failing.stateResult = E_FAIL;
  for (FakeApplication* application : {&reported, &silent, &failing}) {
    EXPECT_FALSE(ReportModuleVersion(application, &version));
    EXPECT_EQ(application->reports, 0);
  }
  // With either pointer null the answer is false, and nothing is reported.
  EXPECT_FALSE(ReportModuleVersion(nullptr, &version));
  FakeApplication noVersion;
  EXPECT_FALSE(ReportModuleVersion(&noVersion, nullptr));
}

TEST(ReportModuleVersion, LongTextIsCutWithoutSplittingASurrogatePair) {
  // The description fills 254 units, then a pair would straddle the limit.
  std::u16string description(254, u'd');
  description += u"\U0001F600";
  const ModuleVersionInfo version = Version(u"1.0 Beta", 12, description.c_str());
  FakeApplication application;
  ASSERT_TRUE(ReportModuleVersion(&application, &version));
  // The limit is 255 units. Cutting there would keep the first half of the pair at position 255,
  // so the whole pair is dropped and 254 units remain.
  EXPECT_EQ(application.report, std::u16string(254, u'd'));

  const ModuleVersionInfo plain = Version(u"1.0 Beta", 12, std::u16string(300, u'x').c_str());
  ASSERT_TRUE(ReportModuleVersion(&application, &plain));
  // Without a pair at the edge the text is cut exactly at the limit, so the earlier result of 254
  // came from the pair alone.
  EXPECT_EQ(application.report.size(), kMaxVersionReportUnits);
}

TEST(IsApplicationVisible, ReadsTheSettingAnewWithTrueAsDefault) {
  // With no application to ask, the answer is the default, true.
  EXPECT_TRUE(ReadVisibleSetting(nullptr));

  static FakeSettings settings;
  static FakeApplication application;
  // The extra reference keeps the count of each static object above 0 while callers take and
  // release theirs.
  settings.AddRef();
  application.AddRef();
  application.settings = nullptr;  // the first attempt fails and is tried again
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_HostApplication,
                                  static_cast<IHostApplication*>(&application),
                                  CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  // Found through the class registry, which is why the fake was registered first.
  ASSERT_EQ(HostApplication(), &application);
  // GetSettings fails here, and the default true is given. This failure must not be remembered, or
  // the settings added next would go unseen.
  EXPECT_TRUE(IsApplicationVisible());

  application.settings = &settings;
  EXPECT_TRUE(IsApplicationVisible());  // key not set
  EXPECT_EQ(settings.lastKey, u"qmk\\application\\visible");
  // The value changes with no other call in between, so the following answers show that the
  // setting is read again each time.
  settings.visible = 0;
  EXPECT_FALSE(IsApplicationVisible());
  settings.visible = 1;
  EXPECT_TRUE(IsApplicationVisible());

  // The controls reach the same answers through the queries the module installs.
  InstallHostUiQueries();
  LANGID language = 0;
  ASSERT_TRUE(QueryHostUiLanguage(&language));
  EXPECT_EQ(language, 0x0407);
  settings.visible = 0;
  EXPECT_FALSE(IsHostApplicationVisible());
  // Undo the process-wide changes, so that tests running later in this process meet neither the
  // installed queries nor the registration.
  settings.visible = 1;
  SetHostUiQueries(HostUiQueries{});
  CoRevokeClassObject(cookie);
}


// The objects CreateChannelCalculation meets, logging every call in order.
using Log = std::vector<std::string>;

// Has two interfaces: the label takes the name and units, while the persist interface is the one
// handed to Connect.
class FakeCalculation final
    : public platform::ComObject<FakeCalculation, IPersistObject, ICalculationLabel> {
 public:
  explicit FakeCalculation(Log* log) : log_(log) {}
  HRESULT Load(IBinInStream*) override { return E_NOTIMPL; }
  HRESULT Save(IBinOutStream*) override { return E_NOTIMPL; }
  HRESULT GetClassId(uint32_t*) override { return E_NOTIMPL; }
  HRESULT SetNameAndUnits(IQMKString* name, IQMKString* units, uint32_t) override {
    // Writes both texts into one entry, such as "name spikes mV", so swapped arguments show up in
    // the log.
    log_->push_back("name " + std::string(QMK::String(name).NarrowText()) + " " +
                    QMK::String(units).NarrowText());
    return S_OK;
  }

 private:
  Log* log_;
};

class FakeChannelCalculation final
    : public platform::ComObject<FakeChannelCalculation, IChannelCalculation> {
 public:
  FakeChannelCalculation(Log* log, HRESULT answer) : log_(log), answer_(answer) {}
  HRESULT Connect(IPersistObject* calculation, uint32_t flags) override {
    // A null calculation or other flags are logged as "connect?", which no expected log contains,
    // so a wrong argument fails the comparison.
    log_->push_back(calculation && flags == 0xFFFF ? "connect" : "connect?");
    return answer_;
  }

 private:
  Log* log_;
  HRESULT answer_;
};

// The class object that FakeFactory hands out; its CreateInstance makes the channel's calculation
// and passes connectAnswer_ on to it.
class FakeCalculationClass final
    : public platform::ComObject<FakeCalculationClass, IChannelCalculationClass> {
 public:
  FakeCalculationClass(Log* log, HRESULT createAnswer, HRESULT connectAnswer)
      : log_(log), createAnswer_(createAnswer), connectAnswer_(connectAnswer) {}
  HRESULT GetTypeId(uint32_t* out) override { *out = 0x00420001; return S_OK; }
  HRESULT GetCategory(const GUID** out) override { *out = nullptr; return S_OK; }
  HRESULT GetName(BSTR*) override { return E_NOTIMPL; }
  HRESULT IsCategory(const GUID*) override { return S_FALSE; }
  HRESULT GetNameString(IQMKString**) override { return E_NOTIMPL; }
  HRESULT GetDescription(IQMKString**) override { return E_NOTIMPL; }
  HRESULT GetFlags(int32_t*) override { return E_NOTIMPL; }
  HRESULT Edit(IUnknown*, HWND, void*, IKymoDataDocument*, ICalcRangeSource*, int32_t, IUnknown*,
               IUnknown**) override {
    return E_NOTIMPL;
  }
  HRESULT CreateInstance(ChannelRef channel, IUnknown* container, IUnknown** out) override {
    // Expects the recording as container and channel index 3, the one the test passes; anything
    // else is logged as "create?".
    log_->push_back(container && channel.index == 3 ? "create" : "create?");
    *out = nullptr;
    // Logged before failing, so a refused creation still shows in the log, and the out pointer
    // stays null.
    if (FAILED(createAnswer_)) return createAnswer_;
    *out = FakeChannelCalculation::Create(log_, connectAnswer_);
    return S_OK;
  }

 private:
  Log* log_;
  HRESULT createAnswer_;
  HRESULT connectAnswer_;
};

class FakeChannel final : public platform::ComObject<FakeChannel, IChannelCalculationHolder> {
 public:
  explicit FakeChannel(Log* log) : log_(log) {}
  HRESULT RemoveCalculation() override {
    log_->push_back("remove");
    return S_OK;
  }

 private:
  Log* log_;
};

class FakeRecording final : public platform::ComObject<FakeRecording, IHostChannelSource> {
 public:
  // The channel is not owned; the test keeps it alive longer than the recording.
  explicit FakeRecording(IUnknown* channel) : channel_(channel) {}
  HRESULT GetChannelObject(ChannelRef, IUnknown** out) override {
    *out = channel_;
    // Each call gives the caller a reference, which the helper must release for the channel to end
    // at a count of 1.
    channel_->AddRef();
    return S_OK;
  }

 private:
  IUnknown* channel_;
};

class FakeFactory final : public platform::ComObject<FakeFactory, IZEBObjectFactory> {
 public:
  Log* log = nullptr;
  bool withCalculation = true;
  IChannelCalculationClass* calcClass = nullptr;

  HRESULT CreateObject(IUnknown*, uint32_t typeId, REFIID iid, void** out) override {
    *out = nullptr;
    // Answers only the calculation type id the test passes, so a mix-up with the class type id
    // makes creation fail.
    if (!withCalculation || typeId != 0x00170001) return E_FAIL;
    IPersistObject* made = FakeCalculation::Create(log);
    const HRESULT hr = made->QueryInterface(iid, out);
    // The new object starts with one reference and QueryInterface adds the caller's. Releasing the
    // first leaves the caller with exactly one, or frees the object if the interface was refused.
    made->Release();
    return hr;
  }
  HRESULT GetClassObject(uint32_t typeId, REFIID iid, void** out) override {
    *out = nullptr;
    if (!calcClass || typeId != 0x00420001) return E_FAIL;
    return calcClass->QueryInterface(iid, out);
  }
  HRESULT RegisterClassObject(IZEBClassObject*) override { return E_NOTIMPL; }
};

// If creating fails, the log ends before "remove" and the old calculation stays on the channel. A
// refused connection comes after the removal, so by then the old one is gone. S_FALSE from Connect
// counts as refused although it is a COM success code, so a test with FAILED alone would not be
// enough.
TEST(CreateChannelCalculation, CreatesTheNewCalculationBeforeRemovingTheOld) {
  struct Case {
    const char* what;
    bool withCalculation;
    bool withClass;
    HRESULT createAnswer;
    HRESULT connectAnswer;
    bool result;
    // The calls in order, up to the step where the helper gives up.
    Log log;
  } cases[] = {
      {"installs", true, true, S_OK, S_OK, true, {"name spikes mV", "create", "remove", "connect"}},
      {"connect refused", true, true, S_OK, S_FALSE, false,
       {"name spikes mV", "create", "remove", "connect"}},
      {"creation fails", true, true, E_FAIL, S_OK, false, {"name spikes mV", "create"}},
      {"no class", true, false, S_OK, S_OK, false, {"name spikes mV"}},
      {"no calculation object", false, true, S_OK, S_OK, false, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log log;
    ComPtr<IUnknown> channel = ComPtr<IUnknown>::Adopt(FakeChannel::Create(&log));
    ComPtr<IUnknown> recording = ComPtr<IUnknown>::Adopt(FakeRecording::Create(channel.Get()));
    ComPtr<IChannelCalculationClass> calcClass = ComPtr<IChannelCalculationClass>::Adopt(
        FakeCalculationClass::Create(&log, c.createAnswer, c.connectAnswer));
    FakeFactory factory;
    factory.log = &log;
    factory.withCalculation = c.withCalculation;
    factory.calcClass = c.withClass ? calcClass.Get() : nullptr;
    // Taken after the row's own objects were made, so any difference later comes from the helper's
    // call.
    const ULONG liveBefore = platform::ComModule::LockCount();
    EXPECT_EQ(CreateChannelCalculationWith(&factory, 0x00170001, recording.Get(), 0x00420001,
                                           QMK::String(u"spikes"), QMK::String(u"mV"),
                                           ChannelRef{3, kChannelKindDocument}),
              c.result);
    EXPECT_EQ(log, c.log);
    // Every object made on the way is gone again, and every reference taken was released.
    EXPECT_EQ(platform::ComModule::LockCount(), liveBefore);
    // One reference is left on each: the one held by the test's own pointer.
    EXPECT_EQ(static_cast<FakeChannel*>(channel.Get())->RefCount(), 1u);
    EXPECT_EQ(static_cast<FakeRecording*>(recording.Get())->RefCount(), 1u);
    EXPECT_EQ(static_cast<FakeCalculationClass*>(calcClass.Get())->RefCount(), 1u);
  }
  FakeFactory factory;
  // A null recording must be refused before the helper names a calculation: this factory has no
  // log, and the naming call would write through a null pointer.
  EXPECT_FALSE(CreateChannelCalculationWith(&factory, 0x00170001, nullptr, 0x00420001,
                                            QMK::String(), QMK::String(), ChannelRef{0, 0}));
}

// A recording object whose channel properties answer as told: which forms give properties,
// and whether those have a units object.
class UnitsRecording final : public platform::ComObject<UnitsRecording, IRecordingObject> {
 public:
  // One object plays both the properties and their units, so a single count covers the references
  // taken on either.
  class Units final : public platform::ComObject<Units, IChannelUnits, IChannelProperties> {
   public:
    HRESULT GetPrefixIndex(int32_t* out) override {
      *out = QMK::kSIPrefixMicro;
      return S_OK;
    }
    HRESULT GetUnitsText(uint32_t, IQMKString** out) override {
      *out = QMK::String(u"V").AddRefRep();
      return S_OK;
    }
    HRESULT GetPropertyObject(uint32_t property, IChannelUnits** out) override {
      *out = nullptr;
      // Without units the properties themselves are still handed out; only this second step fails.
      if (property != kChannelUnitsProperty || !withUnits) return E_FAIL;
      *out = this;
      AddRef();
      return S_OK;
    }
    bool withUnits = true;
  };

  HRESULT GetChannelCount(int32_t* out) override {
    *out = 4;
    return S_OK;
  }
  HRESULT GetChannelProperties(uint32_t property, int32_t which, uint32_t channel,
                               IChannelProperties** out) override {
    // Recorded ahead of the checks, so refused requests are listed too.
    asked.push_back(which);
    *out = nullptr;
    // Only channel 2 exists here; the flag consulted depends on which form was asked for.
    if (property != kChannelUnitsProperty || channel != 2 ||
        (which == kChannelAsShown ? !shown : !recorded))
      return E_FAIL;
    *out = &units;
    units.AddRef();
    return S_OK;
  }
  HRESULT CheckSpikePosition(const TickPosition*, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetEventIndexPosition(int32_t, TickPosition*) override { return E_NOTIMPL; }
  HRESULT GetChannelContainer(IChannelContainer** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }

  bool shown = true;
  bool recorded = true;
  std::vector<int32_t> asked;
  Units units;  // held by the recording; its count never reaches 0
  // This reference is the 1 that the test expects to find again after each call.
  UnitsRecording() { units.AddRef(); }
};

// The recorded form is a second try for when the shown form gives no properties. If it gives
// properties that lack units, the search ends there, as the row with a single request shows.
// Channel 7 lies beyond the count of 4 but is still asked for in both forms.
TEST(GetChannelUnits, AsksTheChannelAsShownThenAsRecorded) {
  struct Case {
    const char* what;
    bool shown, recorded, withUnits;
    uint32_t channel;
    bool result;
    std::vector<int32_t> asked;
  } cases[] = {
      {"as shown", true, true, true, 2, true, {kChannelAsShown}},
      {"as recorded when shown fails", false, true, true, 2, true,
       {kChannelAsShown, kChannelAsRecorded}},
      {"neither form", false, false, true, 2, false, {kChannelAsShown, kChannelAsRecorded}},
      {"properties without units", true, true, false, 2, false, {kChannelAsShown}},
      {"no such channel", true, true, true, 7, false, {kChannelAsShown, kChannelAsRecorded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<UnitsRecording> recording = ComPtr<UnitsRecording>::Adopt(
        static_cast<UnitsRecording*>(UnitsRecording::Create()));
    recording->shown = c.shown;
    recording->recorded = c.recorded;
    recording->units.withUnits = c.withUnits;
    // Starts with other values, so a failed call has to clear them and not just leave them alone.
    QMK::UnitsAndPrefix units(u"stale", QMK::kSIPrefixKilo);
    EXPECT_EQ(GetChannelUnits(recording.Get(), c.channel, units), c.result);
    EXPECT_EQ(recording->asked, c.asked);
    EXPECT_EQ(units.units, c.result ? u"V" : u"");
    // The expected prefix is read from a value built with the micro prefix, so the check does not
    // rely on how the prefix is stored. On failure it must be 0.
    EXPECT_EQ(units.prefix, c.result ? QMK::UnitsAndPrefix(u"", QMK::kSIPrefixMicro).prefix : 0);
    EXPECT_EQ(recording->units.RefCount(), 1u) << "every reference taken was released";
  }
  QMK::UnitsAndPrefix units;
  EXPECT_FALSE(GetChannelUnits(nullptr, 0, units));
}

// Host view containers for BroadcastToHostViews: each lists views and child containers;
// every view writes its name and what it was handed into one log.
using ShowLog = std::vector<std::string>;

// Walks once through a list of its own, whose pointers keep the items alive even if the
// container's list changes meanwhile.
class ItemEnumerator final : public platform::ComObject<ItemEnumerator, IEnumUnknown> {
 public:
  explicit ItemEnumerator(std::vector<ComPtr<IUnknown>> items) : items_(std::move(items)) {}
  HRESULT Next(uint32_t count, IUnknown** out, uint32_t* fetched) override {
    // Serves one item per call; a caller that asks for more gets an error and no items.
    if (count != 1 || !out) return E_INVALIDARG;
    *out = nullptr;
    if (fetched) *fetched = 0;
    // The end of the list: S_FALSE with a null item and a fetched count of 0.
    if (next_ >= items_.size()) return S_FALSE;
    *out = items_[next_++].Get();
    (*out)->AddRef();
    if (fetched) *fetched = 1;
    return S_OK;
  }

 private:
  std::vector<ComPtr<IUnknown>> items_;
  size_t next_ = 0;
};

class ShowingView final : public platform::ComObject<ShowingView, IHostPositionView> {
 public:
  ShowingView(std::string name, ShowLog* log) : name_(std::move(name)), log_(log) {}
  HRESULT ShowPosition(const HostViewPosition* record, HostViewWords wordsB,
                       uint32_t wordA) override {
    // The entry holds the name, the tick, the first of the words and the separate word, such as "a
    // 1234 2149449728 0".
    log_->push_back(name_ + " " + std::to_string(record->position.tick) + " " +
                    std::to_string(wordsB.words[0]) + " " + std::to_string(wordA));
    return S_OK;
  }

 private:
  std::string name_;
  ShowLog* log_;
};

// Answers no view interface: passed over.
class OtherItem final : public platform::ComObject<OtherItem, IUnknown> {};

class ViewContainer final : public platform::ComObject<ViewContainer, IHostDocument> {
 public:
  HRESULT GetDocumentSite(IUnknown** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  // Makes a new enumerator for each call, so every walk starts at the first item.
  HRESULT GetViews(IEnumUnknown** out) override {
    *out = ItemEnumerator::Create(views);
    return S_OK;
  }
  HRESULT GetChildContainers(IEnumUnknown** out) override {
    // Falls back on the interface's own implementation, so the walk also meets a container that
    // does not list children itself.
    if (noChildren) return IHostDocument::GetChildContainers(out);
    *out = ItemEnumerator::Create(children);
    return S_OK;
  }
  std::vector<ComPtr<IUnknown>> views;
  std::vector<ComPtr<IUnknown>> children;
  bool noChildren = false;
};

TEST(BroadcastToHostViews, ReachesEveryViewDepthFirstWithTheRecord) {
  // Taken before the first object is made and compared after the block below has dropped them all.
  const ULONG liveBefore = platform::ComModule::LockCount();
  ShowLog log;
  {
    auto view = [&](const char* name) {
      return ComPtr<IUnknown>::Adopt(ShowingView::Create(name, &log));
    };
    auto container = [] {
      return ComPtr<ViewContainer>::Adopt(static_cast<ViewContainer*>(ViewContainer::Create()));
    };
    ComPtr<ViewContainer> root = container(), child = container(), grandchild = container(),
                          sibling = container();
    // The item without a view interface sits between two views, so "b" in the log shows that it
    // was passed over without ending the walk.
    root->views = {view("a"), ComPtr<IUnknown>::Adopt(OtherItem::Create()), view("b")};
    child->views = {view("c")};
    grandchild->views = {view("d")};
    grandchild->noChildren = true;
    sibling->views = {view("e")};
    // Unlike Adopt, this constructor takes a reference of its own, so the containers stay alive
    // through each other.
    child->children = {ComPtr<IUnknown>(static_cast<IHostDocument*>(grandchild.Get()))};
    root->children = {ComPtr<IUnknown>(static_cast<IHostDocument*>(child.Get())),
                      ComPtr<IUnknown>(static_cast<IHostDocument*>(sibling.Get())),
                      // Listed inside itself: walked once.
                      ComPtr<IUnknown>(static_cast<IHostDocument*>(root.Get()))};
    const HostViewPosition record{{1234, 2}, 0, {{0x801E0000, 0, 0}}};
    BroadcastToHostViews(root.Get(), record);
    const std::string tail = " 1234 " + std::to_string(0x801E0000u) + " 0";
    // A container's own views come before its children: a and b from the root, c from the child, d
    // from the grandchild below it, and only then e from the sibling. Each letter appears once
    // although the root lists itself.
    EXPECT_EQ(log, (ShowLog{"a" + tail, "b" + tail, "c" + tail, "d" + tail, "e" + tail}));
    // A null root must be accepted; the call only has to return.
    BroadcastToHostViews(nullptr, record);
    // The containers hold each other (root itself too): let the lists go to free them.
    root->children.clear();
    child->children.clear();
  }
  EXPECT_EQ(platform::ComModule::LockCount(), liveBefore) << "every item and enumerator released";
}

}  // namespace
