// Wide text streams over UTF-16 storage: an output stream that writes straight into a
// QMK::String and hands it out without copying, and a read-only stream over a constant UTF-16
// text. The module builds its texts and parses parameter texts with them.
//
//   QMK::OStringStream out;
//   out << 12 << L' ' << QMK::String(u"mV");
//   QMK::String text = out.str();            // "12 mV", shared with the stream's buffer
//
// The streams are std::wostream/std::wistream (wchar_t is 32 bits here); their buffers
// convert to and from UTF-16, and every position (tellp, seekg, ...) counts UTF-16 units.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "foundation/qmk_string.h"

namespace QMK {


// WriteText(): writes UTF-16 text as wide characters, padded to the stream's width like any
// text insertion.
std::wostream& WriteText(std::wostream& out, std::u16string_view text);
std::wostream& operator<<(std::wostream& out, const String& text);

// MemStreamBufBase: a wide stream buffer whose storage is UTF-16 units held elsewhere. It
// keeps the read and write positions (in units) and the end of the text written so far, and
// asks its derived class for the storage through three operations.
class MemStreamBufBase : public std::basic_streambuf<wchar_t> {
 public:
  static constexpr int kModeIn = 1;
  static constexpr int kModeOut = 2;

  int Mode() const { return mode_; }
  // View(): the units of text the buffer holds (written so far, or the text it started
  // with); valid until the next write.
  std::u16string_view View() const { return std::u16string_view(read_, end_); }

 protected:
  // initial (length units) is the text already there; writing goes on behind it.
  MemStreamBufBase(int mode, const char16_t* initial, unsigned length);

  // GetBuffer(): makes the text unique with its current capacity and answers its units, its
  // capacity and its length without terminator. Called before the first write.
  virtual char16_t* GetBuffer(unsigned* capacity, unsigned* length) = 0;
  // GrowBuffer(): sets the text's length to the units written so far (UnitsWritten()), the
  // capacity to newCapacity, and answers the units and the capacity.
  virtual char16_t* GrowBuffer(unsigned newCapacity, unsigned* capacity) = 0;
  virtual void Reserved() {}

  unsigned UnitsWritten() const { return end_; }
  bool OutputActive() const { return active_; }
  // EndOutput(): the text now ends at `end` (at most UnitsWritten()) and lives at units;
  // the next write calls GetBuffer() again.
  void EndOutput(const char16_t* units, unsigned end);

  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char_type* s, std::streamsize n) override;
  int_type underflow() override;
  int_type uflow() override;
  int_type pbackfail(int_type c) override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
  std::streamsize showmanyc() override;

 private:
  // Room for count more units behind the write position, and one spare for the terminator.
  void PrepareOutput(unsigned count);
  void PutUnits(const char16_t* units, unsigned count);

  int mode_;
  const char16_t* read_;       // the text's units: the storage, or the text before any write
  char16_t* write_ = nullptr;  // the storage while output is active
  unsigned capacity_ = 0;      // units of storage, terminator included
  unsigned put_;               // write position
  unsigned get_ = 0;           // read position
  unsigned end_;               // units of text (the highest write position seen)
  bool active_ = false;
};

// StringStreamBuf: a MemStreamBufBase whose storage is a QMK::String. str() hands the text
// out without copying; the next write copies it only when the caller still holds it.
class StringStreamBuf : public MemStreamBufBase {
 public:
  explicit StringStreamBuf(const String& text = String(), int mode = kModeIn | kModeOut);

  // str(): the text written so far, terminated, sharing this buffer's representation. A 0
  // unit written last serves as the terminator. Text written afterwards continues the text
  // (over the terminator), so a later str() holds both.
  String str();

 protected:
  char16_t* GetBuffer(unsigned* capacity, unsigned* length) override;
  char16_t* GrowBuffer(unsigned newCapacity, unsigned* capacity) override;

 private:
  String text_;
  bool handedOut_ = false;  // str() gave the text away: copy before writing into it again
};

// OStringStream: a wide output stream into a QMK::String, starting empty.
class OStringStream : public std::basic_ostream<wchar_t> {
 public:
  OStringStream();
  OStringStream(const OStringStream&) = delete;
  OStringStream& operator=(const OStringStream&) = delete;

  StringStreamBuf* rdbuf() const { return const_cast<StringStreamBuf*>(&buffer_); }
  String str() { return buffer_.str(); }

 private:
  StringStreamBuf buffer_;
};

// basic_strstreambuf: the classic strstreambuf for 16-bit units: a dynamic buffer that grows
// as it is written (optionally through the caller's allocation functions), a caller's array,
// or a constant text read in place.
class basic_strstreambuf : public std::basic_streambuf<wchar_t> {
 public:
  using AllocFunction = void* (*)(size_t bytes);
  using FreeFunction = void (*)(void* block);

  static constexpr int kAllocated = 1;
  static constexpr int kConstant = 2;
  static constexpr int kDynamic = 4;
  static constexpr int kFrozen = 8;
  static constexpr std::streamsize kMinGrowth = 32;

  // A dynamic buffer; minGrowth (units) is the first growth, 32 when not above 0.
  explicit basic_strstreambuf(std::streamsize minGrowth = 0);
  // A dynamic buffer whose storage comes from allocate (bytes) and goes back through release;
  // either may be null for ordinary allocation and deletion (pass them as a pair).
  basic_strstreambuf(AllocFunction allocate, FreeFunction release);
  // A constant text: n units, or up to its terminator when n is not above 0. Null: empty.
  basic_strstreambuf(const char16_t* text, std::streamsize n);
  // The caller's array of n units (up to its terminator when n is not above 0): read from its
  // start; with putStart, read up to putStart and written from there to the end.
  basic_strstreambuf(char16_t* buffer, std::streamsize n, char16_t* putStart = nullptr);
  ~basic_strstreambuf() override;
  basic_strstreambuf(const basic_strstreambuf&) = delete;
  basic_strstreambuf& operator=(const basic_strstreambuf&) = delete;

  // freeze(): a frozen dynamic buffer neither grows nor is freed by the destructor.
  void freeze(bool frozen = true);
  // str(): freezes a dynamic buffer and answers its units (no terminator is added).
  char16_t* str();
  // pcount(): units written.
  std::streamsize pcount() const;
  int ModeBits() const { return mode_; }

 protected:
  int_type overflow(int_type c) override;
  int_type underflow() override;
  int_type uflow() override;
  int_type pbackfail(int_type c) override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  bool Grow(size_t count);
  bool HasPutArea() const { return (mode_ & kDynamic) || putEnd_ > putStart_; }
  size_t SeekHigh() const;
  void FreeBuffer();

  char16_t* units_ = nullptr;
  size_t size_ = 0;      // units of storage
  size_t get_ = 0;       // read position
  size_t getEnd_ = 0;    // end of the readable units
  size_t putStart_ = 0;  // first writable unit
  size_t put_ = 0;       // write position
  size_t putEnd_ = 0;    // end of the writable units
  size_t seen_ = 0;      // end of the text seen so far
  int mode_ = 0;
  std::streamsize minGrowth_ = kMinGrowth;
  AllocFunction allocate_ = nullptr;
  FreeFunction release_ = nullptr;
};

// basic_istrstream: a read-only wide stream over a constant UTF-16 text, read in place (the
// text must outlive the stream).
class basic_istrstream : public std::basic_istream<wchar_t> {
 public:
  // The text up to its terminator; a null text gives a stream at its end at once.
  explicit basic_istrstream(const char16_t* text);
  basic_istrstream(const char16_t* text, std::streamsize n);
  basic_istrstream(const basic_istrstream&) = delete;
  basic_istrstream& operator=(const basic_istrstream&) = delete;

  basic_strstreambuf* rdbuf() const { return const_cast<basic_strstreambuf*>(&buffer_); }

 private:
  basic_strstreambuf buffer_;
};

}  // namespace QMK
