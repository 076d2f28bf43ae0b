/*
 * Answers the host's visibility and language, reports the module's version, puts calculations on
 * channels, reads channel units and hands a position to host views. The first three start from the
 * host's application object; the others work on objects the caller passes in. Two values outlive a
 * call: the settings pointer, looked up until one lookup succeeds, and the module version, kept
 * under a mutex and set before the report runs. Failures of the host come back as false or a
 * default, and the longer sequences of host calls run inside a try block, so that an exception
 * there gives false or ends the walk.
 */
#include "framework/host_data_helpers.h"

#include <mutex>
#include <optional>
#include <vector>

#include "foundation/controls/host_ui.h"
#include "framework/framework_access.h"
#include "framework/msg_id.h"
#include "sdk/channel_calculation.h"
#include "sdk/recording_services.h"
#include "sdk/zeb_document.h"

IHostApplication* HostApplication() {
  return COMClassObjectAccessor<IHostApplication, CLSID_HostApplication>::Get();
}

namespace {

// Kept without a reference: the application object owns it and lives as long as the host.
IApplicationSettings* cachedSettings = nullptr;

// The key is built on the first call and shared afterwards, so it is not constructed while the
// module's statics are initialised.
const QMK::String& VisibleSettingKey() {
  static const QMK::String key("qmk\\application\\visible", 0);
  return key;
}

// Guards moduleVersion, which stays empty until SetModuleVersionInfo has run; an empty one reaches
// ReportModuleVersion as a null pointer.
std::mutex versionMutex;
std::optional<ModuleVersionInfo> moduleVersion;

}  // namespace

bool ReadVisibleSetting(IApplicationSettings* settings) {
  if (!settings) return true;
  // Starts at 1 so that a call that succeeds without filling the value still reads as visible,
  // like the two failure paths.
  uint8_t value = 1;
  if (FAILED(settings->GetBoolSetting(VisibleSettingKey().Rep(), &value))) return true;
  return value != 0;
}

bool IsApplicationVisible() {
  // The lookup is repeated until it succeeds once. From then on only the setting is read, so a
  // changed setting shows on the next call.
  if (!cachedSettings) {
    if (IHostApplication* application = HostApplication()) {
      IApplicationSettings* settings = nullptr;
      if (SUCCEEDED(application->GetSettings(&settings)) && settings) {
        settings->Release();
        cachedSettings = settings;
      } else if (settings) {
        settings->Release();  // a failed attempt is tried again on the next call
      }
    }
  }
  return ReadVisibleSetting(cachedSettings);
}

bool HostUserInterfaceLanguage(LANGID* language) {
  IHostApplication* application = HostApplication();
  if (!application || !language) return false;
  // The host fills the value; what the call answers is not looked at.
  uint16_t value = *language;
  application->GetUserInterfaceLanguage(&value);
  *language = value;
  // True also when the host left the value alone: it was seeded from *language, so the caller then
  // keeps what it passed in.
  return true;
}

void InstallHostUiQueries() {
  HostUiQueries queries;
  queries.uiLanguage = &HostUserInterfaceLanguage;
  queries.applicationVisible = &IsApplicationVisible;
  SetHostUiQueries(queries);
}

void SetModuleVersionInfo(const ModuleVersionInfo& version) {
  std::lock_guard<std::mutex> lock(versionMutex);
  moduleVersion = version;
}

// The first letter of each stage is left out so that "Alpha" and "alpha" both match; "ALPHA" does
// not. The first hit decides, so the order matters: "2.1 Beta dev" is reported because "eta" is
// tested before "ev", while "2.1 dev final" is not.
bool IsReportedVersionText(std::u16string_view text) {
  auto contains = [text](std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
  };
  if (contains(u"N/A")) return false;
  if (contains(u"lpha")) return true;
  if (contains(u"eta")) return true;
  if (contains(u"ev")) return false;
  if (contains(u"inal")) return true;
  return false;
}

// The cheap refusals come before any text is built. For the build number, a fileVersionLs of
// 0x000203FF has the low half 1023 and passes; 0x00020400 has 1024 and is refused.
bool ReportModuleVersion(IHostApplication* application, const ModuleVersionInfo* version) {
  if (!application) return false;
  try {
    // Hosts that do not fill the outs must not make the module report by chance.
    int32_t first = -1;
    int32_t second = 0;
    if (FAILED(application->GetVersionReportState(0, &first, &second)) || first != 0) {
      return false;
    }
    // The build number is the version's fourth number, the low half of its second word.
    if (version && (version->fileVersionLs & 0xFFFF) >= 1024) return false;
    // Without a version or a version text this becomes "N/A", which IsReportedVersionText refuses,
    // so nothing is reported. A missing description does not stop the report, which then reads
    // like "N/A 1.0 Beta".
    const QMK::String versionText =
        version && !version->fileVersion.IsEmpty() ? version->fileVersion : QMK::String(u"N/A");
    const QMK::String description =
        version && !version->description.IsEmpty() ? version->description : QMK::String(u"N/A");
    if (!IsReportedVersionText(versionText.View())) return false;

    QMK::String report(description);
    report += u' ';
    report += versionText;
    if (report.Length() > kMaxVersionReportUnits) {
      // A report of 300 units loses the 45 from index 255 on. If the unit at index 254 is the
      // first half of a pair, keep drops to 254 and 46 units go.
      unsigned keep = kMaxVersionReportUnits;
      // Never cut a surrogate pair in half.
      const char16_t last = report.CStr()[keep - 1];
      if (last >= 0xD800 && last <= 0xDBFF) --keep;
      report.Replace(keep, report.Length() - keep, QMK::String());
    }
    return SUCCEEDED(application->ReportModuleVersion(0, report.Rep()));
  } catch (...) {
    return false;
  }
}

void ReportModuleVersionToHost() {
  std::optional<ModuleVersionInfo> version;
  {
    // The version is copied out under the lock, so the mutex is not held while the host is called.
    std::lock_guard<std::mutex> lock(versionMutex);
    version = moduleVersion;
  }
  ReportModuleVersion(HostApplication(), version ? &*version : nullptr);
}

uint32_t CalculationObjectTypeId() { return MsgIdClass<kCalculationObjectFamily, 1>::Id(); }

bool CreateChannelCalculationWith(IZEBObjectFactory* factory, uint32_t calculationObjectTypeId,
                                  IUnknown* recordingObject, uint32_t calcTypeId,
                                  const QMK::String& name, const QMK::String& units,
                                  ChannelRef channel) {
  // The calculation object carries the name and units, and the object made by the class of
  // calcTypeId is what gets connected to it. Everything that can be refused up to that point
  // returns before the channel's present calculation is touched.
  if (!factory || !recordingObject) return false;
  try {
    ComPtr<IPersistObject> calculation;
    if (FAILED(factory->CreateObject(nullptr, calculationObjectTypeId, IPersistObject::kIid,
                                     calculation.OutVoid())) ||
        !calculation) {
      return false;
    }
    ComPtr<ICalculationLabel> label = calculation.As<ICalculationLabel>();
    if (!label) return false;
    label->SetNameAndUnits(name.Rep(), units.Rep(), 0);

    ComPtr<IChannelCalculationClass> calcClass;
    if (FAILED(factory->GetClassObject(calcTypeId, IChannelCalculationClass::kIid,
                                       calcClass.OutVoid())) ||
        !calcClass) {
      return false;
    }
    ComPtr<IHostChannelSource> channels;
    // The result is not tested because a recording without this interface leaves the pointer null,
    // which the next line catches.
    recordingObject->QueryInterface(IHostChannelSource::kIid, channels.OutVoid());
    if (!channels) return false;
    ComPtr<IUnknown> made;
    if (FAILED(calcClass->CreateInstance(channel, channels.Get(), made.Out())) || !made)
      return false;
    ComPtr<IChannelCalculation> created = made.As<IChannelCalculation>();
    if (!created) return false;

    // Only now that the new calculation exists does the channel's present one go.
    ComPtr<IUnknown> channelObject;
    channels->GetChannelObject(channel, channelObject.Out());
    // A channel that gives no object, or one that is no calculation holder, has nothing to remove
    // and goes straight on to the connection.
    if (channelObject) {
      if (auto holder = channelObject.As<IChannelCalculationHolder>()) holder->RemoveCalculation();
    }
    // Only S_OK counts: another success code such as S_FALSE answers false.
    return created->Connect(calculation.Get(), 0xFFFF) == S_OK;
  } catch (...) {
    return false;
  }
}

namespace {

bool IsNameStart(char16_t c) {
  // ASCII letters only, so a name with an accented letter is not plain and gets quoted.
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// IsPlainName(): whether the host reads the name as written, unquoted: a letter or '_', then
// letters, digits, '_' and inner blanks, and not "ch" with a digit (a channel).
bool IsPlainName(std::u16string_view name) {
  if (name.empty() || !IsNameStart(name.front()) || name.back() == u' ') return false;
  for (const char16_t c : name)
    if (!IsNameStart(c) && !IsDigit(c) && c != u' ') return false;
  // The size test keeps name[2] in range. "ch1" and "CH2 mean" count as channels and are quoted;
  // "Chart" and "ch_1" stay plain.
  const bool channelLike = name.size() >= 3 && (name[0] == u'c' || name[0] == u'C') &&
                           (name[1] == u'h' || name[1] == u'H') && IsDigit(name[2]);
  return !channelLike;
}

}  // namespace

// The name A "x" becomes "A ""x""", and an empty name becomes a pair of quotes, so the argument is
// still there.
QMK::String CalculationNameArgument(const QMK::String& name) {
  if (IsPlainName(name.View())) return name;
  QMK::String quoted(u"\"");
  for (const char16_t c : name.View()) {
    quoted += c;
    if (c == u'"') quoted += c;
  }
  quoted += u'"';
  return quoted;
}

bool CreateChannelCalculation(IUnknown* recordingObject, uint32_t calcTypeId,
                              QMK::String name, QMK::String units, ChannelRef channel) {
  return CreateChannelCalculationWith(FrameworkFactory(), CalculationObjectTypeId(),
                                      recordingObject, calcTypeId, name, units, channel);
}

bool GetChannelUnits(IRecordingObject* recordingObject, uint32_t channel,
                     QMK::UnitsAndPrefix& out) {
  // Cleared first, so that the early returns below leave no units of an earlier channel in out.
  out = QMK::UnitsAndPrefix();
  if (!recordingObject) return false;
  try {
    ComPtr<IChannelProperties> properties;
    if (FAILED(recordingObject->GetChannelProperties(kChannelUnitsProperty, kChannelAsShown,
                                                     channel, properties.Out()))) {
      // Drops whatever the failed call left, so that the second call starts with an empty pointer
      // and the null test below judges its answer alone.
      properties.Reset();
      if (FAILED(recordingObject->GetChannelProperties(kChannelUnitsProperty, kChannelAsRecorded,
                                                       channel, properties.Out())))
        properties.Reset();
    }
    if (!properties) return false;
    ComPtr<IChannelUnits> units;
    if (FAILED(properties->GetPropertyObject(kChannelUnitsProperty, units.Out())) || !units)
      return false;
    // Missing details do not fail the call: once a units object exists, an unreadable prefix
    // becomes none, an unreadable text becomes empty, and the answer is still true.
    int32_t prefix = QMK::kSIPrefixNone;
    if (FAILED(units->GetPrefixIndex(&prefix))) prefix = QMK::kSIPrefixNone;
    // The out-parameter takes over the reference, also when copying a foreign text throws.
    QMK::String unitsText;
    if (FAILED(units->GetUnitsText(0, QMK::StringOutParam(unitsText)))) unitsText = QMK::String();
    out = QMK::UnitsAndPrefix(std::u16string(unitsText.View()), prefix);
    return true;
  } catch (...) {
    out = QMK::UnitsAndPrefix();
    return false;
  }
}

namespace {

// Takes the enumerator's objects one at a time until it stops answering S_OK (at most
// kMaxItems, so that an enumerator that never ends cannot hang the module).
template <class Visit>
void ForEachItem(IEnumUnknown* items, Visit visit) {
  constexpr int kMaxItems = 1 << 16;
  if (!items) return;
  for (int i = 0; i < kMaxItems; ++i) {
    IUnknown* item = nullptr;
    uint32_t fetched = 0;
    // S_FALSE, the usual end of an enumeration, stops the walk just like an error. An item
    // delivered along with such an answer is released here, since no ComPtr holds it yet.
    if (items->Next(1, &item, &fetched) != S_OK || !item) {
      if (item) item->Release();
      return;
    }
    // Adopt takes over the reference that Next gave, so the item is released after the visit even
    // when visit throws.
    ComPtr<IUnknown> held = ComPtr<IUnknown>::Adopt(item);
    visit(held.Get());
  }
}

// path: the containers being walked, so that one listed inside itself is walked once.
void Broadcast(IHostDocument* container, const HostViewPosition& record,
               std::vector<IHostDocument*>& path) {
  // path holds the outer containers, so its size is the nesting depth: the outermost is walked at
  // size 0 and the deepest at size 31.
  if (!container || path.size() >= static_cast<size_t>(kMaxHostViewDepth)) return;
  for (IHostDocument* walked : path)
    if (walked == container) return;
  // path is a stack and no list of all containers seen: one that two separate parents list is
  // walked under each. The plain pointers stay valid because the caller holds each container
  // during its walk.
  path.push_back(container);
  ComPtr<IEnumUnknown> views;
  if (SUCCEEDED(container->GetViews(views.Out())))
    ForEachItem(views.Get(), [&](IUnknown* item) {
      ComPtr<IHostPositionView> view;
      if (SUCCEEDED(item->QueryInterface(IHostPositionView::kIid, view.OutVoid())) && view)
        view->ShowPosition(&record, record.wordsB, record.wordA);
    });
  ComPtr<IEnumUnknown> children;
  if (SUCCEEDED(container->GetChildContainers(children.Out())))
    ForEachItem(children.Get(), [&](IUnknown* item) {
      ComPtr<IHostDocument> child;
      if (SUCCEEDED(item->QueryInterface(IHostDocument::kIid, child.OutVoid())) && child) {
        const HostViewPosition copy = record;
        Broadcast(child.Get(), copy, path);
      }
    });
  path.pop_back();
}

}  // namespace

void BroadcastToHostViews(IHostDocument* container, const HostViewPosition& record) {
  try {
    // Made anew for each broadcast, so entries left in it when a view throws do not affect the
    // next one.
    std::vector<IHostDocument*> path;
    Broadcast(container, record, path);
  } catch (...) {
    // A view that throws ends the walk; the position is only shown, nothing depends on it.
  }
}
