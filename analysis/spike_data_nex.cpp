// The spike store's NeuroExplorer export: the current channel's units and the store's spikes,
// through the NEX writer, into a file that replaces the old one only when complete.
#include "analysis/nex_export.h"
#include "analysis/spike_data.h"
#include "foundation/xqmk.h"
#include "platform/com/codepage.h"

namespace Neuvane {
namespace {

// Flags of the host's time-of-position question: seconds from the recording's start.
constexpr uint32_t kRecordingTimeFlags = 0x80000001;

}  // namespace

void SpikeData::ExportNex(const QMK::String& fileName) const {
  IRecordingData* data = RecordingData();
  if (!data) throw XQMK(QMK::String(u"There is no recording to export from."));
  std::vector<QMK::String> names;
  std::vector<int32_t> ids;
  GetUnitsForChannel(owner_->CurrentChannel(), names, ids, false);
  std::vector<NexUnit> units;
  for (size_t i = 0; i < names.size(); ++i) units.push_back({names[i], ids[i]});
  const RecordStartTime recordStart = [data](int32_t record, double& seconds) {
    return SUCCEEDED(data->GetTimeOfPosition(0, kRecordingTimeFlags, TickPosition{0, record},
                                             &seconds));
  };
  const std::vector<uint8_t> bytes =
      BuildNexFile(units, positions_, unitIds_, secondsPerTick_, recordStart);
  ReplaceFileContents(platform::Utf16ToUtf8(fileName.View()), bytes);
}

}  // namespace Neuvane
