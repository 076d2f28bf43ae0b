// The settings stream's body: the detection records, the settings object and the whole
// stream with the version differences its reader honours.
#include "analysis/settings_stream.h"

#include "foundation/xqmk.h"

namespace Neuvane {
namespace {

// Values of a stream that has failed read as zero.
int32_t ReadI32(QMK::BinIStream& in) {
  int32_t value = 0;
  in >> value;
  return value;
}

double ReadF64(QMK::BinIStream& in) {
  double value = 0.0;
  in >> value;
  return value;
}

bool ReadBool(QMK::BinIStream& in) {
  bool value = false;
  in >> value;
  return value;
}

// CountFits(): whether count entries of at least minBytes each can lie in what is left of
// the stream (when its buffer knows); a count that cannot puts the stream in error.
bool CountFits(QMK::BinIStream& in, int32_t count, int64_t minBytes) {
  if (!in.Good()) return false;
  int64_t left = -1;
  if (auto* hint = dynamic_cast<QMK::InputSizeHint*>(in.StreamBuffer())) left = hint->BytesLeft();
  if (count < 0 || (left >= 0 && count > left / minBytes)) {
    in.SetError(QMK::BinStream::kTransferFailed);
    return false;
  }
  return true;
}

// SkipLegacyBody(): the body of settings versions 0 to 2, read to its end and dropped: a count,
// an int32, then per entry a colour index, four doubles and (version 2) a name.
void SkipLegacyBody(QMK::BinIStream& in, uint32_t version) {
  const int32_t count = ReadI32(in);
  ReadI32(in);
  if (!CountFits(in, count, kMinLegacyEntryBytes)) return;
  for (int32_t i = 0; i < count && in.Good(); ++i) {
    ReadI32(in);
    for (int k = 0; k < 4; ++k) ReadF64(in);
    if (version == 2) {
      QMK::String name;
      in >> name;
    }
  }
}

}  // namespace

void DetectionSettingsRecord::Read(QMK::BinIStream& in, int32_t version) {
  channel = ReadI32(in);
  dataSourceIsSelection = ReadBool(in);
  threshold = ReadF64(in);
  pretriggerTime = ReadF64(in);
  totalTime = ReadF64(in);
  analysed = ReadBool(in);
  rangeStart.record = ReadI32(in);
  rangeStart.tick = ReadI32(in);
  rangeEnd.record = ReadI32(in);
  rangeEnd.tick = ReadI32(in);
  measurementMode = ReadI32(in);
  // The stream keeps the polarity after the mode, though the record declares it earlier.
  if (version >= 7) polarity = ReadI32(in);
  spareFlag = ReadBool(in);
  spareValue = ReadF64(in);
  fitTolerance = ReadF64(in);
  // The reference name comes before the stimulus name; both had int32 placeholders first.
  if (version >= 9) {
    in >> referenceSource;
  } else if (version >= 5) {
    ReadI32(in);
  }
  if (version >= 8) {
    in >> stimulusSource;
  } else if (version >= 6) {
    ReadI32(in);
  }
}

void DetectionSettingsRecord::Write(QMK::BinOStream& out) const {
  out << channel << dataSourceIsSelection << threshold << pretriggerTime << totalTime << analysed
      << rangeStart.record << rangeStart.tick << rangeEnd.record << rangeEnd.tick
      << measurementMode << polarity << spareFlag << spareValue << fitTolerance
      << referenceSource << stimulusSource;
}

void AnalysisSettings::Read(QMK::BinIStream& in, int32_t version) {
  in >> showSpikeMarkers;
  if (version >= 4) in >> analyzeWhileSampling;
  in >> currentChannel;
  const int32_t count = ReadI32(in);
  if (!CountFits(in, count, kMinDetectionRecordBytes)) return;
  // One record takes each stored one in turn: what a version lacks keeps the defaults.
  DetectionSettingsRecord record;
  for (int32_t i = 0; i < count; ++i) {
    record.Read(in, version);
    // A record cut short is not filed: it would land on channel 0 with zeros.
    if (!in.Good()) return;
    RecordFor(record.channel) = record;
  }
  displayRangesStored = false;
  if (version < 11) return;
  double ranges[8];
  for (double& range : ranges) range = ReadF64(in);
  if (!in.Good()) return;
  scatterWidthMin = ranges[0];
  scatterWidthMax = ranges[1];
  scatterHeightMin = ranges[2];
  scatterHeightMax = ranges[3];
  waveformTimeMin = ranges[4];
  waveformTimeMax = ranges[5];
  waveformAmplitudeMin = ranges[6];
  waveformAmplitudeMax = ranges[7];
  displayRangesStored = true;
}

void AnalysisSettings::Write(QMK::BinOStream& out) const {
  out << showSpikeMarkers << analyzeWhileSampling << currentChannel
      << static_cast<int32_t>(channelSettings.size());
  for (const auto& [key, record] : channelSettings) record.Write(out);
  out << scatterWidthMin << scatterWidthMax << scatterHeightMin << scatterHeightMax
      << waveformTimeMin << waveformTimeMax << waveformAmplitudeMin << waveformAmplitudeMax;
}

void WriteSettingsStream(QMK::BinOStream& out, const SettingsStreamContent& content) {
  out << kSettingsStreamVersion;
  content.settings.Write(out);
  content.store.SaveUnits(out);
  content.store.SaveManualAssignments(out);
  out << content.selectedUnit;
}

SettingsStreamLoad ReadSettingsStream(QMK::BinIStream& in, const SettingsStreamContent& content) {
  SettingsStreamLoad load;
  // An empty stream (or one that cannot be read at all) holds no settings: nothing to do.
  if (!in.Good()) return load;
  in >> load.version;
  if (!in.Good()) return load;
  if (load.version > static_cast<uint32_t>(kSettingsStreamVersion)) {
    load.fromLaterVersion = true;
    return load;
  }
  const int32_t version = static_cast<int32_t>(load.version);
  try {
    if (version < 3) {
      SkipLegacyBody(in, load.version);
    } else {
      load.applied = true;
      content.settings.Read(in, version);
      // Units and assignments a failed stream would only empty stay as they are.
      if (in.Good()) content.store.LoadUnits(in);
      if (in.Good()) content.store.LoadManualAssignments(in);
      if (in.Good() && version >= 10) in >> content.selectedUnit;
    }
  } catch (const XQMK& error) {
    // A damaged string: the stream is in error, and what was read before it stays.
    load.result = error.Code();
    return load;
  }
  if (!in.Good()) load.result = STG_E_READFAULT;
  return load;
}

}  // namespace Neuvane
