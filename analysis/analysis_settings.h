// Detection settings: DetectionSettingsRecord, what decides how spikes are detected and
// measured on one channel (with its analysed range and the names of its two event sources),
// and AnalysisSettings, the analysis document's settings object that holds one record per
// channel, the two switches, the current channel and the Discriminator's display ranges.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "foundation/bin_stream.h"
#include "foundation/qmk_string.h"
#include "sdk/recording_services.h"

namespace Neuvane {

struct DetectionSettingsRecord {
  int32_t channel = 0;                 // 0-based; equals the record's key
  bool dataSourceIsSelection = false;  // false: the whole channel
  double threshold = 0.2;              // in the unit the host delivers the samples in
  double pretriggerTime = 0.001;       // s
  double totalTime = 0.004;            // s
  int32_t polarity = 0;                // 0 positive, 1 negative spikes
  bool analysed = false;
  TickPosition rangeStart{0, 0};
  TickPosition rangeEnd{0, 0};
  int32_t measurementMode = 1;  // 0 monophasic, 1 biphasic
  bool spareFlag = false;       // carried and stored only
  double spareValue = 100.0;    // carried and stored only
  double fitTolerance = 0.1;    // a new template unit's tolerance
  QMK::String stimulusSource;   // display names of event sources
  QMK::String referenceSource;

  // BuildDetectorExpression(): the detector's calculation text, "SpikeDet(ch3, 0.2, 0.001,
  // 0.004, 2, 1, 0, 0, 0, 3, 5000)", written in the classic locale whatever the user's. An
  // analysed whole-channel record first takes {0, 0} .. dataEnd as its range; built open-ended
  // it has no limits ("-1" four times), so the detector follows new data.
  QMK::String BuildDetectorExpression(bool openEnded, TickPosition dataEnd);

  // Read(): the record's fields as a settings stream of that version holds them (values that
  // fail to read are 0 or false; fields the version lacks are left alone). Write(): the
  // fields at the newest version. Both in settings_stream.cpp.
  void Read(QMK::BinIStream& in, int32_t version);
  void Write(QMK::BinOStream& out) const;
};

class AnalysisSettings {
 public:
  // RecordFor(): the channel's record, made with the defaults (and the channel) when missing.
  DetectionSettingsRecord& RecordFor(int32_t channel);
  // SetAnalyzedRange(): the channel's range and analysed flag (the record made when missing).
  void SetAnalyzedRange(int32_t channel, TickPosition start, TickPosition end, bool analysed);
  // IsAnalyzedOnline(): whether new samples of the channel are analysed while sampling; never
  // makes a record.
  bool IsAnalyzedOnline(int32_t channel) const;
  // GetChannels(): the channels that have records, ascending.
  void GetChannels(std::vector<int32_t>& out) const;

  // Read(): the switches, the current channel, the records (each filed under its own
  // channel, over what is there) and, from version 11 on, the display ranges of a settings
  // stream; stops at the first failed read, keeping the records read whole before it. Write():
  // the same at the newest version, records in ascending channel order.
  void Read(QMK::BinIStream& in, int32_t version);
  void Write(QMK::BinOStream& out) const;

  bool showSpikeMarkers = true;
  bool analyzeWhileSampling = false;
  int32_t currentChannel = 0;
  std::map<int32_t, DetectionSettingsRecord> channelSettings;
  // The eight ranges came from a stored stream: the Discriminator keeps them.
  bool displayRangesStored = false;
  double scatterWidthMax = 10.0;  // ms
  double scatterWidthMin = 0.0;
  double scatterHeightMax = 1.0;  // channel units
  double scatterHeightMin = 0.0;
  double waveformTimeMax = 1.0;  // ms
  double waveformAmplitudeMax = 1.0;
  double waveformTimeMin = -1.0;
  double waveformAmplitudeMin = -1.0;
};

}  // namespace Neuvane
