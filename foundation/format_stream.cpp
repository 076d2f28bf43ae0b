#include "foundation/format_stream.h"

#include <algorithm>

namespace QMK {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

OFormatStream::OFormatStream(const String& format, std::wstreambuf* result)
    : format_(format), scanStart_(format_.CStr()), scanEnd_(scanStart_ + format_.Length()) {
  init(result);
  std::fill_n(byNumber_, kMaxPlaceholders, -1);
  for (Placeholder& placeholder : placeholders_) {
    placeholder = Placeholder{nullptr, nullptr, -1, -1, false};
  }
  Scan();
}

OFormatStream::~OFormatStream() = default;

// A placeholder is '%' directly followed by decimal digits whose value is 1 to 20, and an
// optional backslash behind them. Anything else ('%' with blanks, a sign, 0, a number above 20,
// or a 21st placeholder) is literal text and is not waited for: a format from elsewhere can
// neither overrun the records nor make the result wait for arguments that never come.
void OFormatStream::Scan() {
  bool escape = false;
  const char16_t* p = scanStart_;
  while ((p = std::find(p, scanEnd_, u'%')) != scanEnd_) {
    if (p + 1 < scanEnd_ && p[1] == u'%') {
      escape = true;
      p += 2;
      continue;
    }
    const char16_t* q = p + 1;
    int number = 0;
    while (q < scanEnd_ && IsDigit(*q)) {
      number = std::min(number * 10 + (*q - u'0'), kMaxPlaceholders + 1);
      ++q;
    }
    if (number < 1 || number > kMaxPlaceholders || placeholderCount_ == kMaxPlaceholders) {
      ++p;
      continue;
    }
    if (q < scanEnd_ && *q == u'\\') ++q;
    largest_ = std::max(largest_, number);
    placeholders_[placeholderCount_] = Placeholder{p, q, 0, 0, escape};
    byNumber_[number - 1] = placeholderCount_;
    ++placeholderCount_;
    escape = false;
    p = q;
  }
  tailEscape_ = escape;
  if (placeholderCount_ == 0) WriteLiteral(scanStart_, scanEnd_, escape);
}

// The argument stream's write position, in units, whatever the stream's state.
int OFormatStream::ArgumentPosition() {
  const std::streamoff position =
      arguments_.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::out);
  const auto written = static_cast<std::streamoff>(arguments_.rdbuf()->View().size());
  return static_cast<int>(std::clamp<std::streamoff>(position, 0, written));
}

void OFormatStream::NextArg() {
  if (nextIndex_ >= largest_) return;
  const int position = ArgumentPosition();
  int record = byNumber_[nextIndex_];
  if (record >= 0) placeholders_[record].argLength = position - previousPosition_;
  ++nextIndex_;
  if (nextIndex_ < largest_) {
    record = byNumber_[nextIndex_];
    if (record >= 0) placeholders_[record].argStart = position;
  }
  if (nextIndex_ == largest_) WriteResult();
  previousPosition_ = position;
}

void OFormatStream::WriteResult() {
  const std::u16string_view arguments = arguments_.rdbuf()->View();
  const char16_t* current = scanStart_;
  for (int i = 0; i < placeholderCount_; ++i) {
    const Placeholder& placeholder = placeholders_[i];
    WriteLiteral(current, placeholder.start, placeholder.escape);
    current = placeholder.end;
    if (placeholder.argLength > 0 && placeholder.argStart >= 0) {
      // Positions come from the argument stream, which a caller may have moved back.
      const auto start =
          std::min<size_t>(static_cast<size_t>(placeholder.argStart), arguments.size());
      const size_t length =
          std::min<size_t>(static_cast<size_t>(placeholder.argLength), arguments.size() - start);
      WriteUnits(arguments.data() + start, length);
    }
  }
  WriteLiteral(current, scanEnd_, tailEscape_);
}

// "%%" in a run is one '%'; any other '%' is kept, since it was not a placeholder.
void OFormatStream::WriteLiteral(const char16_t* from, const char16_t* to, bool escape) {
  if (!escape) {
    WriteUnits(from, static_cast<size_t>(to - from));
    return;
  }
  while (from < to) {
    const char16_t* percent = std::find(from, to, u'%');
    const char16_t* through = percent == to ? to : percent + 1;
    WriteUnits(from, static_cast<size_t>(through - from));
    from = through;
    if (percent != to && from < to && *from == u'%') ++from;
  }
}

void OFormatStream::WriteUnits(const char16_t* units, size_t count) {
  std::wstreambuf* result = rdbuf();
  if (!result) return;
  wchar_t chunk[256];
  size_t filled = 0;
  for (size_t i = 0; i < count;) {
    unsigned used = 0;
    chunk[filled++] = DecodeUtf16(units + i, count - i, &used);
    i += used;
    if (filled == std::size(chunk) || i == count) {
      if (result->sputn(chunk, static_cast<std::streamsize>(filled)) !=
          static_cast<std::streamsize>(filled)) {
        setstate(std::ios_base::badbit);
        return;
      }
      filled = 0;
    }
  }
}

OFormatStringStream::OFormatStringStream(const String& format) : OFormatStream(format, &result) {}

}  // namespace QMK
