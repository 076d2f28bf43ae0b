// RecordingSource: where a recording's samples come from, so that a saved document can name
// them instead of copying them: a file read by LoadRecording (with the rate it was read at and
// the fingerprint it had), or the built-in synthetic recording with its options. The importers
// set it; the .kymo document stores it and reads the samples from it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Kymora {

// SyntheticOptions: what the built-in synthetic recording is made from.
struct SyntheticOptions {
  uint64_t seed = 1;
  int records = 3;
  double recordSeconds = 6.0;
  double rateHz = 20000.0;
};

// FileFingerprint: enough of a file to tell that it changed: its size and a checksum of its
// first kFingerprintBytes (the header of an EDF file, the start of a text file).
struct FileFingerprint {
  static constexpr size_t kFingerprintBytes = 64 * 1024;
  uint64_t size = 0;
  uint64_t checksum = 0;  // FNV-1a, 64 bits
  friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

// FingerprintOf(): the file's fingerprint now; nullopt when it cannot be read.
std::optional<FileFingerprint> FingerprintOf(const std::string& path);

struct RecordingSource {
  enum class Kind { kNone, kFile, kSynthetic };
  // kNone: made in memory (or read from the standard input); nothing to read again.
  Kind kind = Kind::kNone;
  std::string path;  // kFile: absolute
  double rateHz = 0.0;  // kFile: the rate given for a text file, 0 when none was
  FileFingerprint fingerprint;  // kFile: as the file was when it was read
  SyntheticOptions synthetic;  // kSynthetic
};

}  // namespace Kymora
