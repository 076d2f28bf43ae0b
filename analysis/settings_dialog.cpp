/*
 * Shows the spike detection settings of one channel at a time and collects the edited values in
 * record. ShowChannel copies the stored settings into record and from there into the controls;
 * CmOk takes the way back, from the controls into record. Stored values are in base units and
 * seconds, while the controls show the channel's prefixed unit and milliseconds, so both
 * directions must use the same unitScale and time factor. CanClose then checks the times in
 * record.
 */
#include "analysis/settings_dialog.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "analysis/document_texts.h"
#include "foundation/numeric_text.h"
#include "foundation/resource_string.h"
#include "framework/host_data_helpers.h"
#include "platform/com/library.h"
#include "platform/win32/message_box.h"
#include "resources/module_strings.h"
#include "resources/settings_dialog_resources.h"

namespace Neuvane {
namespace {

using namespace SettingsDialogControl;

}  // namespace

DEFINE_RESPONSE_TABLE1(SettingsDialogEx, QMK::DialogBase)
  EV_COMMAND(IDOK, CmOk),
  EV_CBN_SELCHANGE(kChannel, EvChannelChange),
  EV_BN_CLICKED(kHelp, CmHelp),
END_RESPONSE_TABLE;

// The limits given to the time fields are in milliseconds as displayed, so 100000 stands for 100
// seconds.
SettingsDialogEx::SettingsDialogEx(TWindow* parent, IKymoDataDocument* document)
    : TWindow(parent, nullptr, ModuleObject()),
      QMK::DialogBase(parent, ResourceId::kSettingsDialog, ModuleObject()),
      dataDocument(document),
      thresholdEdit(new DoubleEdit(this, kThreshold, -DBL_MAX, DBL_MAX)),
      pretriggerEdit(new DoubleEdit(this, kPretrigger, 0, 100000)),
      totalEdit(new DoubleEdit(this, kTotal, 0, 100000)),
      channelCombo(new TComboBox(this, kChannel)),
      wholeChannelRadio(new TRadioButton(this, kWholeChannel)),
      selectionRadio(new TRadioButton(this, kSelection)),
      thresholdUnits(new TStatic(this, kThresholdUnits)),
      toleranceUnits(new TStatic(this, kToleranceUnits)),
      monophasicRadio(new TRadioButton(this, kMonophasic)),
      biphasicRadio(new TRadioButton(this, kBiphasic)),
      positiveRadio(new TRadioButton(this, kPositive)),
      negativeRadio(new TRadioButton(this, kNegative)),
      toleranceEdit(new DoubleEdit(this, kTolerance, 0, 100000)),
      helpButton(new QMKControls::TBmpTxtButton(this, QMK::String())) {}

// The control objects are the dialog's children: the window deletes them.
SettingsDialogEx::~SettingsDialogEx() = default;

// Fetched on first use and then kept; while the document gives none, each call asks again and may
// return null.
IRecordingObject* SettingsDialogEx::RecordingObject() {
  if (!recordingObject_ && dataDocument) dataDocument->GetRecordingObject(recordingObject_.Out());
  return recordingObject_.Get();
}

void SettingsDialogEx::SetupWindow() {
  QMK::DialogBase::SetupWindow();
  int32_t count = 0;
  // Without a document the count stays 0 and the list is empty, but ShowChannel still runs for the
  // current channel.
  if (dataDocument) dataDocument->GetChannelCount(0, &count);
  IRecordingObject* recording = RecordingObject();
  for (int32_t i = 0; i < count; ++i) {
    // An item per channel, named or not, so that the item index stays the channel index.
    QMK::String name;
    IQMKString* text = nullptr;
    // Attach takes over the reference the host handed out; a string that came with a failed call
    // is released here instead.
    if (recording && SUCCEEDED(recording->GetChannelName(i, &text)) && text) name.Attach(text);
    else if (text) text->Release();
    channelCombo->AddString(name.CStr());
  }
  ShowChannel();
  helpButton->SetGlyphFromResource(ResourceId::kHelpGlyph);
  helpButton->SetTooltip(DocumentText(StringId::kDialogHelpTooltip));
}

// Dereferences settings, which must therefore be set before the window is set up. The units are
// worked out first because threshold and tolerance are divided by unitScale further down.
void SettingsDialogEx::ShowChannel() {
  QMK::UnitsAndPrefix units;
  if (IRecordingObject* recording = RecordingObject())
    GetChannelUnits(recording, static_cast<uint32_t>(channel), units);
  std::u16string label = units.units;
  // Reset for each channel, or one without a prefix would keep the scale of the channel shown
  // before.
  unitScale = 1.0;
  if (units.prefix != 0) {
    label.insert(label.begin(), units.prefix);
    // For the prefix m the exponent is -3 and unitScale 0.001: a stored threshold of 0.05 is shown
    // as 50, and CmOk multiplies it back to 0.05.
    unitScale = std::pow(10.0, QMK::SIPrefixExponent(units.prefix));
  }
  thresholdUnits->SetText(label.c_str());
  toleranceUnits->SetText(label.c_str());

  DetectionSettingsRecord& stored = settings->RecordFor(channel);
  stored.channel = channel;
  // A copy, so edits taken over in CmOk change record and not the stored entry.
  record = stored;

  selectionRadio->SetCheck(record.dataSourceIsSelection ? BF_CHECKED : BF_UNCHECKED);
  wholeChannelRadio->SetCheck(record.dataSourceIsSelection ? BF_UNCHECKED : BF_CHECKED);
  thresholdEdit->SetValue(record.threshold / unitScale);
  // A channel the list does not have leaves it without a selection.
  channelCombo->SetSelIndex(channel);
  pretriggerEdit->SetValue(record.pretriggerTime * 1000.0);
  totalEdit->SetValue(record.totalTime * 1000.0);
  toleranceEdit->SetValue(record.fitTolerance / unitScale);
  // A stored mode other than 0 or 1 checks neither button, and CmOk then saves it as 1; polarity
  // behaves the same way.
  monophasicRadio->SetCheck(record.measurementMode == 0 ? BF_CHECKED : BF_UNCHECKED);
  biphasicRadio->SetCheck(record.measurementMode == 1 ? BF_CHECKED : BF_UNCHECKED);
  positiveRadio->SetCheck(record.polarity == 0 ? BF_CHECKED : BF_UNCHECKED);
  negativeRadio->SetCheck(record.polarity == 1 ? BF_CHECKED : BF_UNCHECKED);
}

// Only CmOk reads the controls, so values typed for the previous channel and not confirmed are
// replaced by the new channel's stored ones.
void SettingsDialogEx::EvChannelChange() {
  const int selected = channelCombo->GetSelIndex();
  // No selection is no channel: the shown one stays.
  if (selected < 0) return;
  channel = selected;
  ShowChannel();
}

void SettingsDialogEx::CmOk() {
  const int selected = channelCombo->GetSelIndex();
  // Without a selection the record stays the shown channel's, never channel -1.
  record.channel = selected >= 0 ? selected : channel;
  record.threshold = thresholdEdit->GetValue() * unitScale;
  // Milliseconds back to seconds: 1.5 in the field is stored as 0.0015.
  record.totalTime = totalEdit->GetValue() * 0.001;
  record.pretriggerTime = pretriggerEdit->GetValue() * 0.001;
  record.dataSourceIsSelection = selectionRadio->IsChecked();
  record.fitTolerance = toleranceEdit->GetValue() * unitScale;
  record.measurementMode = monophasicRadio->IsChecked() ? 0 : 1;
  record.polarity = positiveRadio->IsChecked() ? 0 : 1;
  // Comes last because CanClose judges the times in record, not those in the controls.
  QMK::DialogBase::CmOk();
}

// The comparison is strict: equal times, two zeros included, keep the dialog open.
bool SettingsDialogEx::CanClose() {
  if (record.totalTime > record.pretriggerTime) return TWindow::CanClose();
  const QMK::String caption = DocumentText(StringId::kModuleName);
  MessageBoxW(GetHandle(), u"The Pretrigger interval must be less than the Total trigger interval.",
              caption.CStr(), MB_OK | MB_ICONHAND);
  return false;
}

void SettingsDialogEx::CmHelp() {
  IHostApplication* application = HostApplication();
  if (!application) return;
  const QMK::String topic(u"NV_SpikeDetectSettings");
  const QMK::String file(u"NeuvaneHelp");
  // Both strings are named locals so that they live until the call returns.
  application->ShowHelpTopic(topic.Rep(), file.Rep());
}

}  // namespace Neuvane
