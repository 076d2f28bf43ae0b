/*
 * Reduces a file to its size and a hash of its opening bytes, so a change past those bytes that
 * keeps the size goes unnoticed.
 */
#include "host/recording/recording_source.h"

#include <fstream>
#include <vector>

namespace Kymora {

std::optional<FileFingerprint> FingerprintOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  in.seekg(0);
  std::vector<char> start(static_cast<size_t>(
      std::min<std::streamoff>(size, static_cast<std::streamoff>(FileFingerprint::kFingerprintBytes))));
  if (!in.read(start.data(), static_cast<std::streamsize>(start.size()))) return std::nullopt;
  FileFingerprint fingerprint{static_cast<uint64_t>(size), 0xCBF29CE484222325ull};
  for (char c : start) {
    // Through uint8_t because a signed char above 0x7F would sign-extend and flip the hash's upper
    // bits too.
    fingerprint.checksum ^= static_cast<uint8_t>(c);
    fingerprint.checksum *= 0x100000001B3ull;
  }
  return fingerprint;
}

}  // namespace Kymora
