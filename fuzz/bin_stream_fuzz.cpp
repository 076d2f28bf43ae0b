// libFuzzer target for the binary stream reader: the input is a small program of reads and
// the stream they run over, read through the storage adapter (which knows the stream's size)
// or through a plain buffer (which does not). Strings that read cleanly must round-trip.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/bin_stream.h"
#include "foundation/log_sink.h"
#include "foundation/storage_stream.h"
#include "foundation/xqmk.h"
#include "platform/com/stream.h"

namespace {

constexpr size_t kProgramBytes = 8;
constexpr int kMaxOperations = 4096;
constexpr size_t kMaxKeptUnits = 1 << 20;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Runs the program over in; strings that read without damage are kept in kept.
void RunReads(QMK::BinIStream& in, const uint8_t* program, std::vector<QMK::String>& kept) {
  size_t keptUnits = 0;
  for (int step = 0; step < kMaxOperations && in.Good(); ++step) {
    const uint8_t op = program[step % kProgramBytes];
    switch (op % 10) {
      case 0: {
        QMK::String text(u"before");
        try {
          in >> text;
          if (in.Good() && keptUnits + text.Length() <= kMaxKeptUnits) {
            keptUnits += text.Length();
            kept.push_back(text);
          }
        } catch (const XQMK& error) {
          Check(error.Code() == QMK::kXQMKDamagedString);
          Check(text.IsEmpty() && !in.Good());
        }
        if (!in.Good()) Check(text.IsEmpty());
        break;
      }
      case 1: {
        IQMKString* rep = nullptr;
        in.ReadString(&rep);
        Check(rep != nullptr);
        rep->Release();
        break;
      }
      case 2: {
        int32_t value = 0;
        in >> value;
        break;
      }
      case 3: {
        char value = 0;
        in.ReadByte(&value);
        break;
      }
      case 4: {
        float value = 0;
        in.ReadFloat(&value);
        break;
      }
      case 5: {
        double value = 0;
        in.ReadDouble(&value);
        break;
      }
      case 6: {
        uint64_t value = 0;
        in.Read64(&value);
        break;
      }
      case 7: {
        uint8_t bytes[32];
        in.ReadBytes(bytes, op % 32);
        break;
      }
      case 8: {
        int position = 0;
        in.GetPosition(&position);
        break;
      }
      default: {
        bool value = false;
        in >> value;
        break;
      }
    }
  }
}

// What was read cleanly is written again and must read back the same.
void CheckRoundTrip(const std::vector<QMK::String>& kept) {
  ComPtr<IStream> stream = ComPtr<IStream>::Adopt(platform::CreateMemoryStream());
  {
    StorageBinOStreamLite out(stream.Get());
    for (const QMK::String& text : kept) out << text;
    Check(out.Close() == S_OK);
  }
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  StorageBinIStreamLite in(stream.Get());
  for (const QMK::String& text : kept) {
    QMK::String again;
    in >> again;
    Check(in.Good() && again == text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    QMK::SetLogSinkForTesting([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size < 2 + kProgramBytes) return 0;
  const uint8_t mode = data[0];
  const uint8_t version = data[1];
  const uint8_t* program = data + 2;
  const uint8_t* body = program + kProgramBytes;
  const size_t bodySize = size - 2 - kProgramBytes;

  std::vector<QMK::String> kept;
  try {
    if (mode & 1) {
      ComPtr<IStream> stream = ComPtr<IStream>::Adopt(
          platform::CreateMemoryStream(std::vector<uint8_t>(body, body + bodySize)));
      StorageBinIStreamLite in(stream.Get());
      RunReads(in, program, kept);
    } else {
      std::stringbuf buffer(std::string(reinterpret_cast<const char*>(body), bodySize),
                            std::ios_base::in);
      QMK::BinIStream in(&buffer);
      if (mode & 2) {
        in.ReadHeader();
      } else {
        in.SetVersion(version);
      }
      RunReads(in, program, kept);
    }
    CheckRoundTrip(kept);
  } catch (const std::bad_alloc&) {
    // Only from text that is really there; not a fault of the reader.
  }
  return 0;
}
