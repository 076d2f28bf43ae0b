#include "host/recording/recording_import.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace Kymora {

namespace {

bool NamedAsEdf(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".edf" || extension == ".bdf";
}

}  // namespace

namespace {

Recording ReadRecording(const std::string& path, const ImportOptions& options) {
  if (NamedAsEdf(path)) return ImportEdf(path, options);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImportError(path + ": cannot be opened");
  char start[8] = {};
  in.read(start, sizeof start);
  // EDF opens with the version "0" and seven blanks, BDF with 0xFF and "BIOSEMI".
  const std::string_view first(start, static_cast<size_t>(in.gcount()));
  if (first == std::string_view("0       ", 8) || first == std::string_view("\xFF"
                                                                            "BIOSEMI",
                                                                            8))
    return ImportEdf(path, options);
  in.clear();
  in.seekg(0);
  return ParseTextRecording(in, options, path);
}

}  // namespace

Recording LoadRecording(const std::string& path, const ImportOptions& options) {
  if (path == "-") return ParseTextRecording(std::cin, options, "stdin");
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw ImportError(path + ": is a folder");
  // Taken before the samples are read: a file that changes while it is read is not the one
  // a saved document can read again.
  const std::optional<FileFingerprint> fingerprint = FingerprintOf(path);
  Recording recording = ReadRecording(path, options);
  if (fingerprint) {
    RecordingSource source;
    source.kind = RecordingSource::Kind::kFile;
    source.path = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) source.path = path;
    source.rateHz = options.rateHz;
    source.fingerprint = *fingerprint;
    recording.SetSource(std::move(source));
  }
  return recording;
}

}  // namespace Kymora
