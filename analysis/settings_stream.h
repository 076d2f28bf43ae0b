// The document settings stream: everything an analysis document keeps inside the host's
// recording document (switches, current channel, detection records, display ranges, units,
// manual assignments, selected unit), read in every version from 0 on and written in the
// newest. The document's persist object (persist_stream_settings.h) and the fuzz target use it.
//
//   StorageBinOStreamLite out(stream);  WriteSettingsStream(out, {settings, store, unit});
//   StorageBinIStreamLite in(stream);   const SettingsStreamLoad load = ReadSettingsStream(in, ...);
#pragma once

#include <cstdint>

#include "analysis/analysis_settings.h"
#include "analysis/spike_data.h"
#include "foundation/bin_stream.h"

namespace Neuvane {

// The settings version our writer puts after the header; a reader refuses later ones.
inline constexpr int32_t kSettingsStreamVersion = 11;

// The fewest bytes a detection record or a legacy entry takes in any version: a count that
// the bytes left cannot hold is damage.
inline constexpr int64_t kMinDetectionRecordBytes = 76;
inline constexpr int64_t kMinLegacyEntryBytes = 36;

// SettingsStreamContent: what a stream is written from and read into.
struct SettingsStreamContent {
  AnalysisSettings& settings;
  SpikeData& store;
  int32_t& selectedUnit;  // the document's dataPadUnit
};

// SettingsStreamLoad: what a read came to.
struct SettingsStreamLoad {
  // S_OK; STG_E_READFAULT when the stream ended early or held a count it cannot hold; the
  // string reader's code (kXQMKDamagedString) for a damaged string.
  HRESULT result = S_OK;
  uint32_t version = 0;
  // The stream is from a later version: nothing of it was read.
  bool fromLaterVersion = false;
  // A body of versions 3 to 11 was read, whole or up to its first error: there is an
  // analysis to restore.
  bool applied = false;
};

// WriteSettingsStream(): the settings version and the body at that version, after the header
// the stream adapter wrote. Failures stay in the stream's state.
void WriteSettingsStream(QMK::BinOStream& out, const SettingsStreamContent& content);

// ReadSettingsStream(): the version and the body of a stream whose header was read. A stream
// that fails before its version is read reads as nothing and answers S_OK, as an empty
// stream is; versions 0 to 2 are read and not applied. Everything read before the first
// error stays applied; nothing after it is read. Throws only std::bad_alloc.
SettingsStreamLoad ReadSettingsStream(QMK::BinIStream& in, const SettingsStreamContent& content);

}  // namespace Neuvane
