/*
 * Lets wide-character streams write and read text that is stored as UTF-16. The buffers here set
 * up no standard get or put area, so characters pass through the virtual functions, which encode
 * or decode them one at a time. Positions are indices counted in UTF-16 units, not characters, and
 * so stay valid when the storage moves. MemStreamBufBase holds the shared logic and obtains its
 * storage from the derived class, which can hand the text out between writes; basic_strstreambuf
 * manages a caller's array or a growing block itself.
 */
#include "foundation/text_stream.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>
#include <string>

namespace QMK {
namespace {

using Traits = std::char_traits<wchar_t>;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Where the character in front of position pos starts: a surrogate pair steps back two units.
size_t PreviousCharStart(const char16_t* units, size_t pos) {
  // pos must be at least 1, or the subtraction wraps. With units 0041 D83D DE00 and pos 3 the
  // result is 1; an unpaired low surrogate steps back one unit.
  size_t previous = pos - 1;
  if (previous > 0 && IsLowSurrogate(units[previous]) && IsHighSurrogate(units[previous - 1])) {
    --previous;
  }
  return previous;
}

const std::streamoff kBadPosition = -1;

}  // namespace

// Converts everything before a single insertion, so that a field width set on out pads the text as
// a whole and is used up once.
std::wostream& WriteText(std::wostream& out, std::u16string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned used = 0;
    wide += DecodeUtf16(text.data() + i, text.size() - i, &used);
    i += used;
  }
  return out << wide;
}

std::wostream& operator<<(std::wostream& out, const String& text) {
  return WriteText(out, text.View());
}

// --- MemStreamBufBase ---

MemStreamBufBase::MemStreamBufBase(int mode, const char16_t* initial, unsigned length)
    : mode_(mode), read_(initial), put_(length), end_(length) {}

// Must run before each write through write_: it fetches the storage if output is not active and
// makes room for count units at put_. A count of 0 only makes the storage writable.
void MemStreamBufBase::PrepareOutput(unsigned count) {
  if (!active_) {
    unsigned length = 0;
    write_ = GetBuffer(&capacity_, &length);
    assert(length == end_ && "the storage holds the text written so far");
    read_ = write_;
    active_ = true;
  }
  // One unit beyond the text is kept free, and the sum is formed in 64 bits so that it cannot
  // wrap: put_ 10 and count 2 need a capacity of 13.
  const uint64_t needed = uint64_t{put_} + count + 1;
  if (needed <= capacity_) return;
  if (needed > QMKString::kMaxCapacity) throw std::bad_alloc();
  // Doubling the units written keeps appending linear; the largest capacity caps it.
  const uint64_t grown =
      std::min<uint64_t>(std::max<uint64_t>(uint64_t{end_} * 2, needed), QMKString::kMaxCapacity);
  write_ = GrowBuffer(static_cast<unsigned>(grown), &capacity_);
  // Growing may move the storage, and reading shares it with writing.
  read_ = write_;
}

// Overwrites from put_ on; end_ rises only when the write passes it. With five units stored and
// put_ at 2, one unit leaves end_ at 5 and moves put_ to 3.
void MemStreamBufBase::PutUnits(const char16_t* units, unsigned count) {
  std::copy_n(units, count, write_ + put_);
  put_ += count;
  end_ = std::max(end_, put_);
}

// Returns to the read-only state after the derived class has settled the final text. Clearing
// active_ makes the next write ask GetBuffer for storage again, and both positions are pulled back
// if the text became shorter.
void MemStreamBufBase::EndOutput(const char16_t* units, unsigned end) {
  assert(end <= end_ && "the text cannot grow when output ends");
  read_ = units;
  end_ = end;
  put_ = std::min(put_, end);
  get_ = std::min(get_, end);
  write_ = nullptr;
  active_ = false;
}

MemStreamBufBase::int_type MemStreamBufBase::overflow(int_type c) {
  // An eof argument carries no character: nothing is written, and the result still has to differ
  // from eof to mean success.
  if (Traits::eq_int_type(c, Traits::eof())) return Traits::not_eof(c);
  if (!(mode_ & kModeOut)) return Traits::eof();
  char16_t units[2];
  const unsigned count = EncodeUtf16(Traits::to_char_type(c), units);
  PrepareOutput(count);
  PutUnits(units, count);
  return c;
}

// Room is made per character, since one may take one or two units. If growing throws, the
// characters before it stay written.
std::streamsize MemStreamBufBase::xsputn(const char_type* s, std::streamsize n) {
  if (!(mode_ & kModeOut)) return 0;
  for (std::streamsize i = 0; i < n; ++i) {
    char16_t units[2];
    const unsigned count = EncodeUtf16(s[i], units);
    PrepareOutput(count);
    PutUnits(units, count);
  }
  return n;
}

MemStreamBufBase::int_type MemStreamBufBase::underflow() {
  if (!(mode_ & kModeIn) || get_ >= end_) return Traits::eof();
  unsigned used = 0;
  return Traits::to_int_type(DecodeUtf16(read_ + get_, end_ - get_, &used));
}

// The inherited uflow would step through the standard get pointer, which is not set here, so
// consuming is done on get_, by one or two units.
MemStreamBufBase::int_type MemStreamBufBase::uflow() {
  if (!(mode_ & kModeIn) || get_ >= end_) return Traits::eof();
  unsigned used = 0;
  const wchar_t c = DecodeUtf16(read_ + get_, end_ - get_, &used);
  get_ += used;
  return Traits::to_int_type(c);
}

// Steps back one whole character. An eof argument asks for the step alone; a character equal to
// the one there needs no write and so works without output mode.
MemStreamBufBase::int_type MemStreamBufBase::pbackfail(int_type c) {
  if (!(mode_ & kModeIn) || get_ == 0) return Traits::eof();
  const auto previous = static_cast<unsigned>(PreviousCharStart(read_, get_));
  unsigned used = 0;
  const wchar_t there = DecodeUtf16(read_ + previous, end_ - previous, &used);
  if (Traits::eq_int_type(c, Traits::eof())) {
    get_ = previous;
    return Traits::not_eof(c);
  }
  if (Traits::to_char_type(c) == there) {
    get_ = previous;
    return c;
  }
  // A different character replaces the one read, as in a string buffer open for output,
  // when it takes the same units (else the text behind it would shift).
  char16_t units[2];
  // For example, U+1F600 takes two units and cannot replace a one-unit letter.
  if (!(mode_ & kModeOut) || EncodeUtf16(Traits::to_char_type(c), units) != used) {
    return Traits::eof();
  }
  // The storage may be shared with a text already handed out, so it is made writable first;
  // previous is an index and survives a move.
  PrepareOutput(0);
  std::copy_n(units, used, write_ + previous);
  get_ = previous;
  return c;
}

// Both positions can be moved together from the start or the end, but not from the current
// position, because the two may differ. Asking for the write position (offset 0 from the current
// one) leaves the storage untouched.
MemStreamBufBase::pos_type MemStreamBufBase::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which) {
  const bool in = (which & std::ios_base::in) != 0;
  const bool out = (which & std::ios_base::out) != 0;
  if ((!in && !out) || (in && !(mode_ & kModeIn)) || (out && !(mode_ & kModeOut)) ||
      (in && out && dir == std::ios_base::cur)) {
    return pos_type(kBadPosition);
  }
  off_type base = 0;
  if (dir == std::ios_base::end) {
    base = end_;
  } else if (dir == std::ios_base::cur) {
    base = in ? get_ : put_;
  }
  // Compared this way so that base + off cannot overflow: with base 4 and end_ 10, offsets from -4
  // to 6 pass.
  if (off < -base || off > off_type{end_} - base) return pos_type(kBadPosition);
  const auto target = static_cast<unsigned>(base + off);
  // Moving the write position makes the storage writable first, so that a text handed out
  // by str() is not changed by the writes that follow.
  if (out && !(dir == std::ios_base::cur && off == 0)) PrepareOutput(0);
  // Assigned only after PrepareOutput, which can throw; the positions are then unchanged.
  if (in) get_ = target;
  if (out) put_ = target;
  return pos_type(off_type{target});
}

MemStreamBufBase::pos_type MemStreamBufBase::seekpos(pos_type pos, std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

// Gives a lower bound, since two units may form one character: three units left count as 2.
std::streamsize MemStreamBufBase::showmanyc() {
  if (!(mode_ & kModeIn)) return -1;
  // At least one character per two units remains.
  return get_ < end_ ? (end_ - get_ + 1) / 2 : 0;
}

// --- StringStreamBuf ---

StringStreamBuf::StringStreamBuf(const String& text, int mode)
    : MemStreamBufBase(mode, text.CStr(), text.Length()), text_(text) {}

// Has to return storage that no handed-out copy shares, because the caller writes through the bare
// pointer.
char16_t* StringStreamBuf::GetBuffer(unsigned* capacity, unsigned* length) {
  if (handedOut_) {
    // str() set the length; the copy is made only if the caller still holds the text.
    const unsigned current = text_.Capacity();
    // With capacity 64 and 60 units written, 3 are left beside the reserved one. If that is below
    // the minimum, growing now saves copying the text a second time soon after.
    if (current - UnitsWritten() - 1 < QMKString::kMinCapacity) {
      text_.SetCapacity(static_cast<unsigned>(
          std::min<uint64_t>(uint64_t{current} * 2, QMKString::kMaxCapacity)));
    } else {
      text_.MakeUnique();
    }
    handedOut_ = false;
  } else {
    // First output since construction: the capacity is kept or raised to the minimum, never
    // lowered.
    text_.SetCapacity(std::max(text_.Capacity(), QMKString::kMinCapacity));
  }
  *capacity = text_.Capacity();
  *length = text_.Length();
  return text_.Buffer();
}

char16_t* StringStreamBuf::GrowBuffer(unsigned newCapacity, unsigned* capacity) {
  // Units written through the bare pointer are unknown to the string, so its length is brought up
  // to date before its contents are moved.
  text_.SetLength(UnitsWritten());
  text_.SetCapacity(newCapacity);
  *capacity = text_.Capacity();
  return text_.Buffer();
}

// Ends output before returning the text. One trailing zero, as std::ends writes it, is dropped:
// three units ending in 0 become two, and later output continues at 2, where the zero stood.
String StringStreamBuf::str() {
  if (OutputActive()) {
    unsigned end = UnitsWritten();
    const char16_t* units = text_.Buffer();
    if (end > 0 && units[end - 1] == 0) --end;
    text_.SetLength(end);
    EndOutput(text_.CStr(), end);
  }
  // Set even if nothing was written, as the returned copy may share the storage; the next write
  // then separates them.
  handedOut_ = true;
  return text_;
}

// --- OStringStream ---

OStringStream::OStringStream()
    : std::basic_ostream<wchar_t>(nullptr),
      buffer_(String(), MemStreamBufBase::kModeIn | MemStreamBufBase::kModeOut) {
  // The member buffer is built after the stream base, which therefore starts with null and in a
  // bad state; setting the buffer here also clears that state.
  std::basic_ios<wchar_t>::rdbuf(&buffer_);
}

// --- basic_strstreambuf ---

basic_strstreambuf::basic_strstreambuf(std::streamsize minGrowth)
    : mode_(kDynamic), minGrowth_(minGrowth > 0 ? minGrowth : kMinGrowth) {}

basic_strstreambuf::basic_strstreambuf(AllocFunction allocate, FreeFunction release)
    : mode_(kDynamic), allocate_(allocate), release_(release) {}

// A negative n means "unbounded" in the classic class, which reads past the caller's text;
// here it reads up to the terminator, as 0 does.
basic_strstreambuf::basic_strstreambuf(const char16_t* text, std::streamsize n) : mode_(kConstant) {
  // The constant mode never writes through this pointer.
  units_ = const_cast<char16_t*>(text);
  size_ = !text ? 0 : n > 0 ? static_cast<size_t>(n) : std::char_traits<char16_t>::length(text);
  getEnd_ = size_;
  seen_ = size_;
}

// putStart splits the array: with n 10 and putStart at buffer + 4, units 0 to 3 are readable and
// output goes to 4 to 9. If it is null or outside the array, there is no put area.
basic_strstreambuf::basic_strstreambuf(char16_t* buffer, std::streamsize n, char16_t* putStart)
    : units_(buffer) {
  size_ = !buffer ? 0 : n > 0 ? static_cast<size_t>(n) : std::char_traits<char16_t>::length(buffer);
  getEnd_ = size_;
  if (putStart && putStart >= buffer && putStart <= buffer + size_) {
    getEnd_ = static_cast<size_t>(putStart - buffer);
    putStart_ = put_ = getEnd_;
    putEnd_ = size_;
  }
  seen_ = getEnd_;
}

// A frozen block belongs to whoever took it through str(), so it is left alone.
basic_strstreambuf::~basic_strstreambuf() {
  if (!(mode_ & kFrozen)) FreeBuffer();
}

void basic_strstreambuf::FreeBuffer() {
  // Only Grow sets this flag, so an array passed in by the caller is not freed here.
  if (!(mode_ & kAllocated)) return;
  if (release_) {
    release_(units_);
  } else {
    delete[] units_;
  }
  units_ = nullptr;
  mode_ &= ~kAllocated;
}

void basic_strstreambuf::freeze(bool frozen) {
  if (!(mode_ & kDynamic)) return;
  mode_ = frozen ? (mode_ | kFrozen) : (mode_ & ~kFrozen);
}

// Freezing keeps the returned pointer valid: the block is neither replaced by growth nor freed on
// destruction until freeze(false). No terminator is added.
char16_t* basic_strstreambuf::str() {
  freeze(true);
  return units_;
}

std::streamsize basic_strstreambuf::pcount() const {
  return static_cast<std::streamsize>(put_ - putStart_);
}

// Adds half the current size, but at least minGrowth_ and at least count: size 100 with a smaller
// minimum grows to 150. Near the limit the increment is halved until it fits. On failure the old
// block stays in use.
bool basic_strstreambuf::Grow(size_t count) {
  constexpr size_t kLargest = INT32_MAX;
  size_t increment = std::max(size_ / 2, static_cast<size_t>(minGrowth_));
  while (increment > 0 && size_ + increment > kLargest) increment /= 2;
  increment = std::max(increment, count);
  if (size_ + increment > kLargest) return false;
  const size_t grown = size_ + increment;
  char16_t* fresh =
      allocate_ ? static_cast<char16_t*>(allocate_(grown * sizeof(char16_t))) : new char16_t[grown];
  if (!fresh) return false;
  // Copying comes before FreeBuffer, which releases the block units_ still points to and clears
  // kAllocated; the flag is set again for the new block.
  std::copy_n(units_, seen_, fresh);
  FreeBuffer();
  units_ = fresh;
  size_ = grown;
  putEnd_ = grown;
  mode_ |= kAllocated;
  // A growth step given to the constructor applies to the first allocation only.
  minGrowth_ = kMinGrowth;
  return true;
}

basic_strstreambuf::int_type basic_strstreambuf::overflow(int_type c) {
  if (Traits::eq_int_type(c, Traits::eof())) return Traits::not_eof(c);
  if (mode_ & kConstant) return Traits::eof();
  char16_t units[2];
  const unsigned count = EncodeUtf16(Traits::to_char_type(c), units);
  // Growth is tried last and only for the shortfall: put_ 9, two units and putEnd_ 10 ask for 1
  // more. A frozen buffer still takes what fits.
  if (put_ + count > putEnd_ &&
      (!(mode_ & kDynamic) || (mode_ & kFrozen) || !Grow(put_ + count - putEnd_))) {
    return Traits::eof();
  }
  std::copy_n(units, count, units_ + put_);
  put_ += count;
  seen_ = std::max(seen_, put_);
  return c;
}

basic_strstreambuf::int_type basic_strstreambuf::underflow() {
  // What has been written becomes readable.
  if (!(mode_ & kConstant)) getEnd_ = std::max(getEnd_, seen_);
  if (get_ >= getEnd_) return Traits::eof();
  unsigned used = 0;
  return Traits::to_int_type(DecodeUtf16(units_ + get_, getEnd_ - get_, &used));
}

basic_strstreambuf::int_type basic_strstreambuf::uflow() {
  // underflow() is called first because it also extends getEnd_ over newly written units, which
  // the decoding below relies on.
  if (Traits::eq_int_type(underflow(), Traits::eof())) return Traits::eof();
  unsigned used = 0;
  const wchar_t c = DecodeUtf16(units_ + get_, getEnd_ - get_, &used);
  get_ += used;
  return Traits::to_int_type(c);
}

basic_strstreambuf::int_type basic_strstreambuf::pbackfail(int_type c) {
  if (get_ == 0) return Traits::eof();
  const size_t previous = PreviousCharStart(units_, get_);
  unsigned used = 0;
  const wchar_t there = DecodeUtf16(units_ + previous, getEnd_ - previous, &used);
  if (Traits::eq_int_type(c, Traits::eof())) {
    get_ = previous;
    return Traits::not_eof(c);
  }
  if (Traits::to_char_type(c) == there) {
    get_ = previous;
    return c;
  }
  char16_t units[2];
  // Unless the text is constant, the replacement is made in place, even without a put area; it
  // must take as many units as the old character.
  if ((mode_ & kConstant) || EncodeUtf16(Traits::to_char_type(c), units) != used) {
    return Traits::eof();
  }
  std::copy_n(units, used, units_ + previous);
  get_ = previous;
  return c;
}

// The end for seeking is the furthest of the units written, the readable end and the write
// position.
size_t basic_strstreambuf::SeekHigh() const { return std::max({seen_, getEnd_, put_}); }

basic_strstreambuf::pos_type basic_strstreambuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode which) {
  const bool in = (which & std::ios_base::in) != 0;
  const bool out = (which & std::ios_base::out) != 0;
  if ((!in && !out) || (in && out && dir == std::ios_base::cur) || (out && !HasPutArea())) {
    return pos_type(kBadPosition);
  }
  const auto high = static_cast<off_type>(SeekHigh());
  off_type base = 0;
  if (dir == std::ios_base::end) {
    base = high;
  } else if (dir == std::ios_base::cur) {
    base = static_cast<off_type>(in ? get_ : put_);
  }
  if (off < -base || off > high - base) return pos_type(kBadPosition);
  const auto target = static_cast<size_t>(base + off);
  // Units before putStart_ are not open to output. With putStart_ 4, a seek to 2 works for reading
  // alone; if it includes the write position, neither position moves.
  if (out && target < putStart_) return pos_type(kBadPosition);
  if (!(mode_ & kConstant)) {
    // Whatever lies below the highest position counts as content from now on, so a later read or
    // Grow covers it.
    seen_ = static_cast<size_t>(high);
    getEnd_ = std::max(getEnd_, seen_);
  }
  if (in) get_ = target;
  if (out) put_ = target;
  return pos_type(static_cast<off_type>(target));
}

basic_strstreambuf::pos_type basic_strstreambuf::seekpos(pos_type pos,
                                                         std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

// --- basic_istrstream ---

basic_istrstream::basic_istrstream(const char16_t* text) : basic_istrstream(text, 0) {}

// The buffer keeps a pointer to the caller's text, not a copy, so the text must outlive the
// stream; unless n is positive it must also be terminated.
basic_istrstream::basic_istrstream(const char16_t* text, std::streamsize n)
    : std::basic_istream<wchar_t>(nullptr), buffer_(text, n) {
  std::basic_ios<wchar_t>::rdbuf(&buffer_);
}

}  // namespace QMK
