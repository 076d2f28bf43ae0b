// ISequentialStream and IStream with STATSTG, a memory stream that tests can make fail, and a
// file stream. The host's storage streams and the module's settings go through these.
#pragma once

#include <string>
#include <vector>

#include "platform/com/unknown.h"

struct STATSTG {
  LPOLESTR pwcsName;  // freed by the caller with CoTaskMemFree; null with STATFLAG_NONAME
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_WRITE = 0x1;
constexpr DWORD STGM_READWRITE = 0x2;
constexpr DWORD STGM_CREATE = 0x1000;
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

void* CoTaskMemAlloc(SIZE_T bytes);
void CoTaskMemFree(void* p);

struct ISequentialStream : IUnknown {
  static constexpr IID kIid = MakeGuid("{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
  using Base = IUnknown;
  virtual HRESULT Read(void* buffer, ULONG bytes, ULONG* read) = 0;          // 3
  virtual HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) = 0;  // 4
};

struct IStream : ISequentialStream {
  static constexpr IID kIid = MakeGuid("{0000000C-0000-0000-C000-000000000046}");
  using Base = ISequentialStream;
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;  // 5
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;                                         // 6
  virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                         ULARGE_INTEGER* written) = 0;                                      // 7
  virtual HRESULT Commit(DWORD flags) = 0;                                                  // 8
  virtual HRESULT Revert() = 0;                                                             // 9
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD type) = 0;  // 10
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER bytes, DWORD type) = 0;  // 11
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;                                     // 12
  virtual HRESULT Clone(IStream** out) = 0;                                                 // 13
};

namespace platform {

// Failures a test can inject into a memory stream.
struct MemoryStreamFaults {
  bool failStat = false;
  bool failSeek = false;
  bool failRead = false;
  bool failWrite = false;
  bool failSetSize = false;
  bool readOnly = false;       // Stat reports STGM_READ; Write answers STG_E_ACCESSDENIED
  int64_t writeLimit = -1;       // bytes accepted in all before writes come up short; -1 none
  int64_t failWriteAfter = -1;   // Write calls that succeed before every later one fails; -1 none
};

// MemoryStream: an IStream over a byte vector, with one reference from Create.
class MemoryStream;
IStream* CreateMemoryStream(std::vector<uint8_t> initial = {}, MemoryStreamFaults faults = {});
// The bytes of a stream made by CreateMemoryStream; empty for any other stream.
std::vector<uint8_t> MemoryStreamBytes(IStream* stream);
// Changes the faults of a stream made by CreateMemoryStream.
void SetMemoryStreamFaults(IStream* stream, const MemoryStreamFaults& faults);

// CreateFileStream(): an IStream over a file, opened for reading or (mode STGM_WRITE or
// STGM_READWRITE with STGM_CREATE) created or truncated; null on failure with the reason in hr.
IStream* CreateFileStream(const std::string& path, DWORD mode, HRESULT* hr = nullptr);

}  // namespace platform
