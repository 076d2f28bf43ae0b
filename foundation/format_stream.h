// The positional formatter: fills a message template whose placeholders "%1" to "%20" may
// stand in any order, from arguments written one after the other with ordinary wide-stream
// insertion. The module's user-visible messages with values in them are made this way.
//
//   QMK::OFormatStringStream format(u"%2 before %1");
//   format.Arg(u"A").Arg(u"B");              // or: format.ArgStream() << x; format.NextArg();
//   QMK::String text = format.str();         // "B before A"
//
// Only the format is scanned for placeholders; argument texts are copied as they are.
#pragma once

#include <ostream>
#include <string_view>
#include <type_traits>

#include "foundation/qmk_string.h"
#include "foundation/text_stream.h"

namespace QMK {

// OFormatStream: the formatter; its stream buffer (that of the virtual base) receives the
// finished text once the argument for the largest placeholder number has been given.
class OFormatStream : public virtual std::basic_ios<wchar_t> {
 public:
  // Placeholder numbers run from 1 to this; a format holds at most this many placeholders.
  static constexpr int kMaxPlaceholders = 20;

  OFormatStream(const OFormatStream&) = delete;
  OFormatStream& operator=(const OFormatStream&) = delete;
  ~OFormatStream() override;

  // ArgStream(): where the next argument is written; its formatting state carries over from
  // one argument to the next.
  std::wostream& ArgStream() { return arguments_; }
  // NextArg(): ends the argument written since the previous call. Surplus arguments are
  // ignored.
  void NextArg();

  // Arg(): writes one argument (UTF-16 texts as they are, anything else by insertion) and
  // ends it.
  template <class T>
  OFormatStream& Arg(const T& value) {
    if constexpr (std::is_same_v<T, char16_t>) {
      WriteText(arguments_, std::u16string_view(&value, 1));
    } else if constexpr (std::is_convertible_v<const T&, const char16_t*>) {
      const char16_t* text = value;
      WriteText(arguments_, text ? std::u16string_view(text) : std::u16string_view());
    } else if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
      WriteText(arguments_, std::u16string_view(value));
    } else {
      arguments_ << value;
    }
    NextArg();
    return *this;
  }

  // ExpectedArgs(): the largest placeholder number: the arguments the result waits for.
  int ExpectedArgs() const { return largest_; }

 protected:
  // Scans format; a format without placeholders goes to result at once.
  OFormatStream(const String& format, std::wstreambuf* result);

 private:
  struct Placeholder {
    const char16_t* start;  // the '%'
    const char16_t* end;    // behind the number and an optional backslash
    int argStart;           // the argument's text in the argument stream, in units
    int argLength;
    bool escape;  // the literal run in front of this placeholder holds "%%"
  };

  void Scan();
  void WriteResult();
  void WriteLiteral(const char16_t* from, const char16_t* to, bool escape);
  void WriteUnits(const char16_t* units, size_t count);
  int ArgumentPosition();

  String format_;
  const char16_t* scanStart_;
  const char16_t* scanEnd_;
  OStringStream arguments_;
  int previousPosition_ = 0;
  int nextIndex_ = 0;
  int largest_ = 0;
  int placeholderCount_ = 0;
  Placeholder placeholders_[kMaxPlaceholders];
  int byNumber_[kMaxPlaceholders];  // placeholder number - 1 -> record index, -1 for none
  bool tailEscape_ = false;
};

// Holds the result buffer so that it exists before the formatter writes into it.
struct FormatResultHolder {
  StringStreamBuf result{String(), MemStreamBufBase::kModeOut};
};

// OFormatStringStream: a formatter whose result is a QMK::String.
class OFormatStringStream : private FormatResultHolder, public OFormatStream {
 public:
  explicit OFormatStringStream(const String& format);

  StringStreamBuf* rdbuf() const { return const_cast<StringStreamBuf*>(&result); }
  // str(): the finished text; empty while arguments are missing.
  String str() { return result.str(); }
};

// FormatText(): format filled with args, in order.
template <class... Args>
String FormatText(const String& format, const Args&... args) {
  OFormatStringStream stream(format);
  (stream.Arg(args), ...);
  return stream.str();
}

}  // namespace QMK
