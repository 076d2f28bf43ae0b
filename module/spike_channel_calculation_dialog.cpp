/*
 * Lets the user pick a unit and a mode for a channel calculation, then measures the range the
 * result covers. EditSettings makes a working copy of the settings and runs the dialog on it;
 * SetupWindow fills the controls from that copy and CanClose writes the choice back. Only after OK
 * is the expression built and measured, because it needs the unit name that CanClose has just
 * looked up. The copy is handed to the caller on OK and released otherwise.
 */
#include "module/spike_channel_calculation_dialog.h"

#include <memory>
#include <vector>

#include "analysis/detection/spike_store_id.h"
#include "analysis/document_texts.h"
#include "foundation/resource_string.h"
#include "framework/host_data_helpers.h"
#include "framework/msg_id.h"
#include "platform/com/library.h"
#include "platform/win32/message_box.h"
#include "resources/channel_calc_dialog.h"
#include "resources/module_strings.h"
#include "resources/settings_dialog_resources.h"

namespace Neuvane {
namespace {

using namespace ChannelCalcDialogId;

}  // namespace

DEFINE_RESPONSE_TABLE1(SpikeChannelCalculationDialog, QMK::DialogBase)
  EV_BN_CLICKED(kHelp, CmHelp),
END_RESPONSE_TABLE;

// The settings are edited in place, so they must outlive the dialog; EditSettings declares its
// copy outside the dialog's block for that.
SpikeChannelCalculationDialog::SpikeChannelCalculationDialog(
    TWindow* parent, IKymoDataDocument* site, SpikeChannelCalculation::Settings& settings)
    : TWindow(parent, nullptr, ModuleObject()),
      QMK::DialogBase(parent, kTemplate, ModuleObject()),
      settings_(settings),
      site_(site),
      unitCombo_(new TComboBox(this, kUnitCombo)),
      spikesRadio_(new TRadioButton(this, kSpikesRadio)),
      frequencyRadio_(new TRadioButton(this, kFrequencyRadio)),
      helpButton_(new QMKControls::TBmpTxtButton(this, QMK::String())) {}

// The control objects are the dialog's children: the window deletes them.
SpikeChannelCalculationDialog::~SpikeChannelCalculationDialog() = default;

// Goes from the document site through its recording to the channel container. A failure at any
// step gives null, which SetupWindow treats like a document without units.
ComPtr<SpikeData> SpikeChannelCalculationDialog::SpikeStoreOfSite(IKymoDataDocument* site) {
  if (!site) return {};
  ComPtr<IRecordingObject> data;
  if (FAILED(site->GetRecordingObject(data.Out())) || !data) return {};
  ComPtr<IChannelContainer> container;
  if (FAILED(data->GetChannelContainer(container.Out())) || !container) return {};
  return SpikeStoreOf(container.Get());
}

void SpikeChannelCalculationDialog::SetupWindow() {
  QMK::DialogBase::SetupWindow();
  store_ = SpikeStoreOfSite(site_.Get());
  std::vector<QMK::String> names;
  std::vector<int32_t> ids;
  if (store_) store_->GetUnitsForChannel(-1, names, ids, true);
  // Names and ids are paired by index, so the shorter list sets the limit.
  const size_t count = std::min(names.size(), ids.size());
  if (store_ && count > 0) {
    noUnits_ = false;
    int selected = -1;
    for (size_t i = 0; i < count; ++i) {
      unitCombo_->EnableWindow(true);
      const int item = unitCombo_->AddString(names[i].CStr());
      // The id is kept with the item, so CanClose reads the unit from the selected entry and need
      // not rely on its position.
      unitCombo_->SetItemData(item, ids[i]);
      if (ids[i] == settings_.unitId) selected = item;
    }
    // A unit that is no longer listed falls back to the first entry.
    unitCombo_->SetSelIndex(selected >= 0 ? selected : 0);
  } else {
    unitCombo_->EnableWindow(false);
    unitCombo_->SetSelIndex(unitCombo_->AddString(u"No Units"));
    spikesRadio_->EnableWindow(false);
    frequencyRadio_->EnableWindow(false);
    // The placeholder entry has no unit id behind it; this flag keeps CanClose from reading one.
    noUnits_ = true;
  }
  // Any other stored mode leaves both buttons unchecked, and CanClose then writes mode 0 unless
  // frequency is chosen.
  if (settings_.mode == 0) spikesRadio_->SetCheck(BF_CHECKED);
  if (settings_.mode == 1) frequencyRadio_->SetCheck(BF_CHECKED);
  helpButton_->SetGlyphFromResource(ResourceId::kHelpGlyph);
  helpButton_->SetTooltip(DocumentText(StringId::kDialogHelpTooltip));
}

bool SpikeChannelCalculationDialog::CanClose() {
  if (noUnits_) {
    const QMK::String caption = DocumentText(StringId::kModuleName);
    MessageBoxW(GetHandle(), u"No Neuvane Units have been added yet.", caption.CStr(),
                MB_OK | MB_ICONHAND);
    // False keeps the dialog open, so OK cannot produce settings without a unit.
    return false;
  }
  const int selected = unitCombo_->GetSelIndex();
  const auto id = static_cast<int32_t>(unitCombo_->GetItemData(selected >= 0 ? selected : 0));
  ChannelRef ref = kNoChannel;
  QMK::String name;
  // Without a store the reference stays kNoChannel and the name empty, while the id is still
  // saved.
  if (store_) store_->GetUnitSelectorCalc(id, ref, name);
  settings_.SetUnit(id, name, ref);
  settings_.mode = frequencyRadio_->IsChecked() ? 1 : 0;
  return QMK::DialogBase::CanClose();
}

void SpikeChannelCalculationDialog::CmHelp() {
  IHostApplication* application = HostApplication();
  if (!application) return;
  const QMK::String topic(u"NV_Channel_Calc");
  const QMK::String file(u"NeuvaneHelp");
  application->ShowHelpTopic(topic.Rep(), file.Rep());
}

// ---- the edit procedure ----

HRESULT SpikeChannelCalculation::EditSettings(IUnknown* classObject, HWND parent, void*,
                                              IKymoDataDocument* site, ICalcRangeSource* range,
                                              int32_t channel, IUnknown* current,
                                              IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  ComPtr<ICalculationClass> asked;
  if (classObject) classObject->QueryInterface(ICalculationClass::kIid, asked.OutVoid());
  auto* calcClass = dynamic_cast<CalcClassBase*>(asked.Get());
  CalcClassDescriptor* descriptor = calcClass ? &calcClass->Descriptor() : nullptr;

  Settings* work = nullptr;
  // Editing a copy leaves current untouched on Cancel. An object that is null or not this module's
  // gives default settings for the channel.
  if (const Settings* given = Settings::FromUnknown(current))
    work = new Settings(*given);
  else
    work = new Settings(descriptor, channel);
  // Released on every way out but the one that hands it over.
  std::unique_ptr<Settings, void (*)(Settings*)> held(work, [](Settings* s) { s->Release(); });

  int answer = IDCANCEL;
  {
    std::unique_ptr<TWindow> alias;
    TWindow* owner = parent ? GetWindowPtr(parent) : nullptr;
    // The dialog needs a TWindow as its parent; a host window that has none gets a temporary one
    // around its handle.
    if (parent && !owner) {
      alias = std::make_unique<TWindow>(parent, ModuleObject());
      owner = alias.get();
    }
    // The dialog goes before the alias it may be a child of.
    SpikeChannelCalculationDialog dialog(owner, site, *work);
    answer = dialog.Execute();
  }
  if (answer != IDOK) return S_FALSE;

  const QMK::String expression = work->BuildExpression();
  const CalcEventSourceRecord eventSource{work->unitSelector, kCalcHostFlags};
  // These bounds stand when no range source is given to narrow them.
  TickPosition start = kRangeStart;
  TickPosition end = kRangeEnd;
  if (range) range->GetRange(&start, &end);
  float first = 0.0f;
  float second = 0.0f;
  const HRESULT measured = ComputeOutputRange(
      eventSource, classObject, MsgIdClass<kCalcSourceFactoryFamily, 0>::Id(),
      static_cast<IPersistObject*>(work), expression, site, channel, start, end, &first, &second);
  // The measured maximum comes first, the minimum second. Any other answer keeps the limits the
  // copy started with and still counts as a successful edit. In mode 0 Setup shows -0.1 to 1.1
  // whatever is stored here.
  if (measured == S_OK) {
    work->maximum = first;
    work->minimum = second;
  }
  *out = static_cast<IPersistObject*>(held.release());
  return S_OK;
}

}  // namespace Neuvane
