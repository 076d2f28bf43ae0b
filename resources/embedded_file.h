// EmbeddedFile: a file the build placed in the library as bytes (cmake/EmbedFiles.cmake),
// found by its file name. The tables are constant-initialised, so that the library's first
// statics (the resource registration) can read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct EmbeddedFile {
  const char* name;  // the file name, without its folder
  const uint8_t* data;
  size_t size;
};

// FindEmbeddedFile(): the bytes of the file of that name among count files; empty when none
// has the name.
inline std::span<const uint8_t> FindEmbeddedFile(const EmbeddedFile* files, size_t count,
                                                 std::string_view name) {
  for (size_t i = 0; i < count; ++i)
    if (files[i].name == name) return {files[i].data, files[i].size};
  return {};
}
