// libFuzzer target for the metafile readers: the input is read as enhanced-metafile bytes
// (SetEnhMetaFileBits, and GetEnhMetaFileW over a file that holds them) and as Windows-metafile
// bytes (SetWinMetaFileBits, framed by the picture and by the bytes themselves). Each must refuse
// them or make a metafile; a metafile made is played into a recording DC, and its bytes must read
// back into a metafile that gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/gdi/gdi_recording.h"
#include "platform/gdi/metafile.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<BYTE> Bits(HENHMETAFILE metafile) {
  std::vector<BYTE> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
  Check(!bytes.empty());
  Check(GetEnhMetaFileBits(metafile, static_cast<UINT>(bytes.size()), bytes.data()) ==
        bytes.size());
  return bytes;
}

// The bytes a metafile gives read back into one that gives them again.
void CheckRoundTrip(HENHMETAFILE metafile) {
  const std::vector<BYTE> bytes = Bits(metafile);
  HENHMETAFILE again = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
  Check(again != nullptr);
  Check(Bits(again) == bytes);
  Check(DeleteEnhMetaFile(again));
}

// Played into a recording DC at its own size and into a small rectangle; then, through the
// Windows-metafile form, into a DC that scales it.
void Play(HENHMETAFILE metafile) {
  ENHMETAHEADER header{};
  Check(GetEnhMetaFileHeader(metafile, sizeof header, &header) == sizeof header);
  HDC dc = platform::CreateRecordingDC(200, 100);
  Check(dc != nullptr);
  for (const RECT& rect : {header.rclFrame, RECT{0, 0, 20, 10}, RECT{50, 40, 10, 0}})
    Check(PlayEnhMetaFile(dc, metafile, &rect));
  if (const UINT size = GetWinMetaFileBits(metafile, 0, nullptr, MM_ANISOTROPIC, nullptr)) {
    std::vector<BYTE> bytes(size);
    Check(GetWinMetaFileBits(metafile, size, bytes.data(), MM_ANISOTROPIC, nullptr) == size);
    if (HMETAFILE windows = SetMetaFileBitsEx(size, bytes.data())) {
      SetMapMode(dc, MM_ANISOTROPIC);
      SetViewportExtEx(dc, 30, 20, nullptr);
      Check(PlayMetaFile(dc, windows));
      Check(DeleteMetaFile(windows));
    }
  }
  Check(DeleteDC(dc));
}

void Exercise(HENHMETAFILE metafile) {
  CheckRoundTrip(metafile);
  Play(metafile);
  Check(DeleteEnhMetaFile(metafile));
}

// GetEnhMetaFileW over a file in memory that holds the bytes: a real file to open and read, and
// nothing left on disk when the run is stopped.
HENHMETAFILE ReadThroughFile(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("metafile_fuzz", 0);
  Check(fd >= 0);
  Check(ftruncate(fd, 0) == 0);
  for (size_t done = 0; done < size;) {
    const ssize_t written = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    Check(written > 0);
    done += static_cast<size_t>(written);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const std::u16string name(path.begin(), path.end());
  return GetEnhMetaFileW(name.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const UINT length = static_cast<UINT>(size);
  HENHMETAFILE fromBits = SetEnhMetaFileBits(length, data);
  HENHMETAFILE fromFile = ReadThroughFile(data, size);
  // The file reader is the bytes reader over what the file holds.
  Check((fromBits == nullptr) == (fromFile == nullptr));
  if (fromBits) {
    Check(Bits(fromBits) == Bits(fromFile));
    Exercise(fromBits);
    Check(DeleteEnhMetaFile(fromFile));
  }

  const METAFILEPICT picture{MM_ANISOTROPIC, 2000, 1000, nullptr};
  for (const METAFILEPICT* framing : {&picture, static_cast<const METAFILEPICT*>(nullptr)}) {
    if (HENHMETAFILE fromWindows = SetWinMetaFileBits(length, data, nullptr, framing))
      Exercise(fromWindows);
  }
  return 0;
}
