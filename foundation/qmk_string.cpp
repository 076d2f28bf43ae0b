/*
 * Keeps reference-counted UTF-16 text in single heap blocks: a vtable pointer, the header fields,
 * then the units. A string stores just the address of its first unit, and the helpers step back
 * from there to the header or to the interface object. Changes first make the block private
 * (MakeUnique, AllocBuffer or SetCapacity), then write units and the header's length together, as
 * that length counts the terminator. New blocks start with one reference, which Adopt takes over
 * while it drops the old one. Blocks from other modules are shared if their layout matches, and
 * otherwise copied through interface calls.
 */
#include "foundation/qmk_string.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <locale>
#include <memory>
#include <new>

#include "platform/com/codepage.h"

using QMKString::kMaxCapacity;
using QMKString::kMinCapacity;
using QMKString::RepHeader;
using QMKString::StringRep;

namespace {

// HeaderAt, RepAt and CharsOf do plain byte arithmetic with these offsets, so a new data member or
// changed padding would make them point at the wrong fields. The build stops here first.
static_assert(sizeof(IQMKString) == QMKString::kHeaderOffset,
              "the interface holds nothing but its vtable pointer");
static_assert(sizeof(StringRep) == QMKString::kCharsOffset, "the units follow the header");
static_assert(std::atomic<int>::is_always_lock_free, "the count is a plain locked int");

constexpr unsigned kEmptyRepCapacity = 9;

// Identity of the shared empty representation (never dereferenced through this pointer).
std::atomic<StringRep*> gEmptyRep{nullptr};

// Reads the first pointer of the object as raw bytes, which identifies the implementing class
// without calling into it.
const void* VtableOf(const IQMKString* rep) {
  const void* vptr;
  std::memcpy(&vptr, static_cast<const void*>(rep), sizeof vptr);
  return vptr;
}

// The vtable address is learned from a short-lived probe object and kept in a static, so the probe
// is made once. Release() deletes the probe directly and never asks IsOwnRep, hence no recursion
// into this initializer.
const void* OwnVtable() {
  static const void* const vtable = [] {
    StringRep* probe = StringRep::Create(kMinCapacity);
    const void* v = VtableOf(probe);
    probe->Release();
    return v;
  }();
  return vtable;
}

bool IsOwnRep(const IQMKString* rep) { return VtableOf(rep) == OwnVtable(); }

// Every native representation has its header right in front of its units.
RepHeader& HeaderAt(const char16_t* chars) {
  // The const is cast away because the reference count and narrow copy change even for holders
  // that only read the text.
  auto* bytes = reinterpret_cast<char*>(const_cast<char16_t*>(chars));
  return *reinterpret_cast<RepHeader*>(bytes - sizeof(RepHeader));
}

IQMKString* RepAt(const char16_t* chars) {
  auto* bytes = reinterpret_cast<char*>(const_cast<char16_t*>(chars));
  return reinterpret_cast<IQMKString*>(bytes - QMKString::kCharsOffset);
}

char16_t* CharsOf(IQMKString* rep) {
  return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(rep) + QMKString::kCharsOffset);
}

void AddRefChars(const char16_t* chars) {
  // Relaxed order is enough: the caller already holds or borrows a live reference, so nothing has
  // to be published by the increment.
  HeaderAt(chars).refs.fetch_add(1, std::memory_order_relaxed);
}

// A representation made elsewhere goes back to its maker's code and heap.
void ReleaseChars(const char16_t* chars) {
  // Null occurs after ReleaseRep(), when the string is later assigned to or destroyed.
  if (!chars) return;
  // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
  // acquire-release order makes the other holders' earlier accesses happen before the block is
  // freed.
  if (HeaderAt(chars).refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  IQMKString* rep = RepAt(chars);
  if (IsOwnRep(rep)) {
    delete static_cast<StringRep*>(rep);
  } else {
    rep->DeleteThis();
  }
}

// Whether the string may change its representation in place. The empty representation is
// never changed, even when its holder is the last one left.
bool Unshared(const char16_t* chars) {
  // The acquire load pairs with the releasing decrement of a former holder, whose last reads thus
  // finish before this string starts writing.
  return HeaderAt(chars).refs.load(std::memory_order_acquire) == 1 &&
         RepAt(chars) != gEmptyRep.load(std::memory_order_relaxed);
}

// Clears pointer and flag together, so that neither a later free nor the destructor meets the old
// buffer again.
void FreeNarrow(RepHeader& header) {
  std::free(header.narrow);
  header.narrow = nullptr;
  header.narrowValid = 0;
}

// The returned units carry a reference for the caller, like those from NewChars, so both results
// can go straight to Adopt or chars_.
char16_t* EmptyChars() {
  char16_t* chars = QMKString::GetEmptyRep()->Units();
  AddRefChars(chars);
  return chars;
}

// A new empty representation of at least the minimum capacity, count 1.
char16_t* NewChars(uint64_t capacity) {
  // Taking 64 bits lets callers pass a count plus terminator without wrapping; Create() rejects
  // what is too large.
  return StringRep::Create(std::max<uint64_t>(capacity, kMinCapacity))->Units();
}

// Needs count units readable at the source but no terminator there. Three units give a length of 4
// in a block of capacity 8.
char16_t* CopyOfUnits(const char16_t* units, uint64_t count) {
  char16_t* chars = NewChars(count + 1);
  std::memcpy(chars, units, count * sizeof(char16_t));
  chars[count] = 0;
  HeaderAt(chars).length = static_cast<unsigned>(count + 1);
  return chars;
}

// Converts NUL-terminated 8-bit text; too little text gives the empty representation.
char16_t* CharsFromMultiByte(const char* text, UINT codePage) {
  if (!text) return EmptyChars();
  // With -1 as the input length the result includes the terminator: "ab" gives 3. A result of 1 is
  // an empty text and 0 a failure, so both fall below 2.
  const int needed = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (needed < 2) return EmptyChars();
  char16_t* chars = NewChars(static_cast<uint64_t>(needed));
  const int written = MultiByteToWideChar(codePage, 0, text, -1, chars, needed);
  if (written < 2) {
    // The new block has no owner yet, so it must be given back here before the shared empty one
    // replaces it.
    ReleaseChars(chars);
    return EmptyChars();
  }
  chars[written - 1] = 0;
  HeaderAt(chars).length = static_cast<unsigned>(written);
  return chars;
}

// Both texts must be terminated, as no length bounds the scan. Units behind the first 0 don't take
// part in the comparison.
bool UnitsEqualToTerminator(const char16_t* a, const char16_t* b) {
  for (size_t i = 0;; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
}


// Holds the shared empty representation's own reference until the module unloads.
struct EmptyRepHolder {
  EmptyRepHolder() : rep(StringRep::Create(kEmptyRepCapacity)) {
    std::fill_n(rep->Units(), kEmptyRepCapacity, u'\0');
    gEmptyRep.store(rep, std::memory_order_relaxed);
  }
  ~EmptyRepHolder() {
    // If strings still hold the block at unload, the pointer stays set, so Unshared() goes on
    // refusing in-place changes to it. It is cleared just when the block is really gone.
    if (rep->Release() == 0) gEmptyRep.store(nullptr, std::memory_order_relaxed);
  }
  EmptyRepHolder(const EmptyRepHolder&) = delete;
  EmptyRepHolder& operator=(const EmptyRepHolder&) = delete;
  StringRep* rep;
};

}  // namespace

namespace QMKString {

// Starts with no narrow copy, one reference for the creator, and length 1, the terminator alone.
StringRepBase::StringRepBase(unsigned capacity) : header{nullptr, 0, {1}, capacity, 1} {}

StringRepBase::~StringRepBase() { std::free(header.narrow); }

StringRep* StringRep::Create(uint64_t capacity) {
  assert(capacity >= 1 && "a representation holds at least its terminator");
  if (capacity == 0 || capacity > kMaxCapacity) throw std::bad_alloc();
  // Object and units share one allocation. The size is computed from a 64-bit capacity, and the
  // limit check above must come first because the capacity is narrowed to unsigned below.
  void* block = ::operator new(kCharsOffset + capacity * sizeof(char16_t));
  auto* rep = ::new (block) StringRep(static_cast<unsigned>(capacity));
  rep->Units()[0] = 0;
  return rep;
}

// Matches the raw ::operator new in Create(). The block is larger than sizeof(StringRep), so the
// default deallocation for the class type must not be used.
void StringRep::operator delete(void* block) { ::operator delete(block); }

HRESULT StringRep::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IAutoQMKString::kIid || iid == IQMKString::kIid) {
    *out = static_cast<IQMKString*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG StringRep::AddRef() {
  return static_cast<ULONG>(header.refs.fetch_add(1, std::memory_order_relaxed) + 1);
}

ULONG StringRep::Release() {
  // The remaining count is kept in a local because the object, header included, may be gone by the
  // time it is returned.
  const int left = header.refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// Writes in place, and so refuses when another holder would see the change or when this is the
// shared empty block. On E_FAIL the old text stays.
HRESULT StringRep::SetFromBstr(BSTR text) {
  if (header.refs.load(std::memory_order_acquire) >= 2 || this == gEmptyRep.load()) {
    return E_FAIL;
  }
  const UINT n = text ? SysStringLen(text) : 0;
  // Equality fails too, since the terminator needs a unit: capacity 8 takes at most 7 units of
  // text.
  if (n >= header.capacity) return E_FAIL;
  if (n) std::memcpy(Units(), text, n * sizeof(char16_t));
  Units()[n] = 0;
  header.length = n + 1;
  header.narrowValid = 0;
  return S_OK;
}

HRESULT StringRep::GetBstr(BSTR* out) {
  if (!out) return E_FAIL;
  // A BSTR already in *out is freed, so callers must pass an initialized variable, null or owned.
  // An empty text comes back as a null BSTR with S_OK.
  if (*out) SysFreeString(*out);
  *out = nullptr;
  if (header.length <= 1) return S_OK;
  try {
    BSTR copy = SysAllocStringLen(Units(), header.length - 1);
    if (!copy) return E_OUTOFMEMORY;
    *out = copy;
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

HRESULT StringRep::IsEmpty(VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = header.length <= 1 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT StringRep::GetLength(int* out) {
  if (!out) return E_POINTER;
  *out = static_cast<int>(header.length - 1);
  return S_OK;
}

// Three routes: identity or null, a direct unit scan for blocks of the known layout, and a BSTR
// copy for other implementations. A null other equals an empty text.
HRESULT StringRep::IsEqual(IQMKString* other, VARIANT_BOOL* out) {
  if (!out) return E_POINTER;
  *out = VARIANT_FALSE;
  bool equal = false;
  if (other == this) {
    equal = true;
  } else if (!other) {
    equal = header.length <= 1;
  } else if (IsNativeRep(other)) {
    // Bounded by both lengths, so that a damaged header cannot lead the scan astray.
    const char16_t* a = Units();
    const char16_t* b = CharsOf(other);
    // Both lengths include the terminator. For "ab" and "abc" n is 3, and index 2 compares 0 with
    // 'c', so they differ.
    const unsigned n = std::min(header.length, HeaderAt(b).length);
    for (unsigned i = 0; i < n; ++i) {
      if (a[i] != b[i]) break;
      if (a[i] == 0) {
        equal = true;
        break;
      }
    }
  } else {
    // Must start as null, because an implementation like GetBstr() above frees whatever it finds
    // there.
    BSTR text = nullptr;
    const HRESULT hr = other->GetBstr(&text);
    if (FAILED(hr)) return hr;
    const UINT n = SysStringLen(text);
    // A null and a zero-length BSTR are both the empty text.
    equal =
        n == header.length - 1 && (n == 0 || std::memcmp(Units(), text, n * sizeof(char16_t)) == 0);
    SysFreeString(text);
  }
  *out = equal ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT StringRep::IsShared(VARIANT_BOOL* out) {
  // The shared empty block also counts its holder's own reference, so one empty string on it
  // already reports as shared.
  if (!out) return E_POINTER;
  *out = header.refs.load(std::memory_order_acquire) > 1 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

int StringRep::GetKind() { return kNativeStringKind; }

HRESULT StringRep::CopyChars(int bufferBytes, void* dst) {
  // The terminator is part of the copy: "ab" needs a buffer of 6 bytes, and a smaller one fails
  // without a partial write.
  const uint64_t bytes = uint64_t{header.length} * sizeof(char16_t);
  if (!dst || bufferBytes < 0 || static_cast<uint64_t>(bufferBytes) < bytes) return E_FAIL;
  std::memcpy(dst, Units(), bytes);
  return S_OK;
}

HRESULT StringRep::GetLengthAndCharSize(int* length, int* charSize) {
  if (!length || !charSize) return E_POINTER;
  *length = static_cast<int>(header.length - 1);
  *charSize = sizeof(char16_t);
  return S_OK;
}

HRESULT StringRep::GetCapacity(int* out) {
  // Reports room for text without the terminator, one less than String::Capacity(): a block of 8
  // units answers 7.
  if (!out) return E_POINTER;
  *out = static_cast<int>(header.capacity - 1);
  return S_OK;
}

HRESULT StringRep::CreateNew(unsigned capacity, IQMKString** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The added terminator is computed in 64 bits, so the largest unsigned argument doesn't wrap to
  // 0 but is refused by Create(). Requests of 10 and 3 give blocks of 11 and 8 units.
  try {
    *out = Create(std::max<uint64_t>(uint64_t{capacity} + 1, kMinCapacity));
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT StringRep::GetVariant(VARIANT* out) {
  if (!out) return E_POINTER;
  BSTR text = nullptr;
  // The copy is made before *out is touched, so the variant stays as it was when memory runs out.
  // Its earlier content is overwritten without being freed.
  if (header.length > 1) {
    try {
      text = SysAllocStringLen(Units(), header.length - 1);
    } catch (...) {
      text = nullptr;
    }
    if (!text) return E_OUTOFMEMORY;
  }
  out->vt = VT_BSTR;
  out->bstrVal = text;
  return S_OK;
}

int StringRep::Length() { return static_cast<int>(header.length - 1); }

// Called by ReleaseChars() in another module after the count has reached 0, so that this module's
// destructor and heap take the block back. It doesn't look at the count itself.
void StringRep::DeleteThis() { delete this; }

int StringRep::Reserved17() { return 0; }

const OLECHAR* StringRep::Chars() { return Units(); }

StringRep* GetEmptyRep() {
  // The static local is built once, on the first call, so strings constructed during static
  // initialization can already use it.
  static EmptyRepHolder holder;
  return holder.rep;
}

bool IsNativeRep(IQMKString* rep) {
  // The vtable comparison comes first and spares the virtual call for this module's own blocks.
  return rep && (IsOwnRep(rep) || rep->GetKind() == kNativeStringKind);
}

}  // namespace QMKString

namespace QMK {

unsigned EncodeUtf16(wchar_t ch, char16_t* units) {
  const auto code = static_cast<uint32_t>(ch);
  if (code <= 0xFFFF) {
    units[0] = static_cast<char16_t>(code);
    return 1;
  }
  if (code > 0x10FFFF) {
    units[0] = 0xFFFD;
    return 1;
  }
  // Splits the 20 bits above 0x10000 into two halves of 10. For U+1F600 v is 0xF600, which gives
  // 0xD83D and 0xDE00.
  const uint32_t v = code - 0x10000;
  units[0] = static_cast<char16_t>(0xD800 + (v >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
  return 2;
}

wchar_t DecodeUtf16(const char16_t* units, size_t available, unsigned* used) {
  assert(available > 0 && "a character needs at least one unit");
  // The second unit is read just when available covers it, so a high surrogate at the end of the
  // input is returned alone. 0xD83D with 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
  if (available > 1 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 &&
      units[1] <= 0xDFFF) {
    *used = 2;
    return static_cast<wchar_t>(0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00));
  }
  *used = 1;
  return static_cast<wchar_t>(units[0]);
}

String::String() : chars_(EmptyChars()) {}

String::String(const char16_t* text)
    : chars_(text && *text ? CopyOfUnits(text, std::char_traits<char16_t>::length(text))
                           : EmptyChars()) {}

String::String(const char16_t* text, unsigned n) {
  if (n & 0x80000000u) throw xmsg("QMK::String size too big");
  // Reading stops at n even without a terminator, so text may be an unterminated buffer.
  unsigned count = 0;
  if (text) {
    while (count < n && text[count]) ++count;
  }
  chars_ = count ? CopyOfUnits(text, count) : EmptyChars();
}

String::String(const char* text, int codePage)
    : chars_(CharsFromMultiByte(text, codePage == kAnsiCodePageArgument ? CP_ACP : CP_UTF8)) {}

// Delegates first, so that a failing copy still releases the empty text.
String::String(IQMKString* rep) : String() {
  // The reference is added before Adopt() because the caller keeps its own; Attach() skips that
  // step since it is handed one.
  if (QMKString::IsNativeRep(rep)) {
    AddRefChars(CharsOf(rep));
    Adopt(CharsOf(rep));
  } else if (rep) {
    CopyFrom(rep);
  }
}

String::String(const String& other) : chars_(other.chars_) { AddRefChars(chars_); }

String::~String() { ReleaseChars(chars_); }

// The new pointer is stored before the old block is released, so the string never points at a
// freed block.
void String::Adopt(char16_t* chars) {
  char16_t* old = chars_;
  chars_ = chars;
  ReleaseChars(old);
}

String& String::operator=(const String& other) {
  // Adding before releasing matters for self-assignment: with one holder the count goes 1, 2, 1,
  // whereas the reverse order would free the block.
  AddRefChars(other.chars_);
  Adopt(other.chars_);
  return *this;
}

String& String::operator=(const char16_t* text) {
  // The copy is finished before the old block is released, so text may point into this string's
  // own units.
  String copy(text);
  return *this = copy;
}

String& String::operator=(IQMKString* rep) {
  if (QMKString::IsNativeRep(rep)) {
    AddRefChars(CharsOf(rep));
    Adopt(CharsOf(rep));
  } else {
    CopyFrom(rep);
  }
  return *this;
}

void String::Attach(IQMKString* rep) {
  if (!rep) {
    Adopt(EmptyChars());
  } else if (QMKString::IsNativeRep(rep)) {
    Adopt(CharsOf(rep));
  } else {
    // Releases the caller's reference on every way out, also when CopyFrom() throws.
    struct ReleaseLater {
      IQMKString* rep;
      ~ReleaseLater() { rep->Release(); }
    } releaseLater{rep};
    CopyFrom(rep);
  }
}

// Asks the source for length and character size, then lets it fill a buffer made here. The old
// text is replaced just after the new one is complete, so an allocation failure leaves it
// unchanged.
void String::CopyFrom(IQMKString* rep) {
  int length = 0;
  int charSize = 0;
  if (!rep || FAILED(rep->GetLengthAndCharSize(&length, &charSize)) || length <= 0) {
    Adopt(EmptyChars());
    return;
  }
  const uint64_t units = static_cast<uint64_t>(length) + 1;
  if (charSize == 2) {
    // CopyChars() takes its buffer size in bytes as an int, so the limit applies to bytes here and
    // not to units.
    if (units * sizeof(char16_t) > 0x7FFFFFFF) throw std::bad_alloc();
    char16_t* chars = NewChars(units);
    if (FAILED(rep->CopyChars(static_cast<int>(units * sizeof(char16_t)), chars))) {
      ReleaseChars(chars);
      Adopt(EmptyChars());
      return;
    }
    // The terminator is written here as well, so termination doesn't depend on what the source
    // copied.
    chars[length] = 0;
    HeaderAt(chars).length = static_cast<unsigned>(units);
    Adopt(chars);
  } else if (charSize == 1) {
    if (units > 0x7FFFFFFF) throw std::bad_alloc();
    std::unique_ptr<char[]> bytes(new char[units]);
    if (FAILED(rep->CopyChars(static_cast<int>(units), bytes.get()))) {
      Adopt(EmptyChars());
      return;
    }
    bytes[length] = 0;
    Adopt(CharsFromMultiByte(bytes.get(), CP_ACP));
  } else {
    Adopt(EmptyChars());
  }
}

std::u16string_view String::View() const { return {chars_, Length()}; }

unsigned String::Length() const { return HeaderAt(chars_).length - 1; }

unsigned String::Capacity() const { return HeaderAt(chars_).capacity; }

bool String::IsShared() const { return HeaderAt(chars_).refs.load(std::memory_order_acquire) > 1; }

IQMKString* String::Rep() const { return RepAt(chars_); }

IQMKString* String::AddRefRep() const {
  AddRefChars(chars_);
  return RepAt(chars_);
}

const char* String::NarrowText() {
  // The narrow copy hangs on the representation, so it needs a private one; otherwise another
  // holder's pointer could be freed below. The shared empty block is replaced too.
  MakeUnique();
  RepHeader& header = HeaderAt(chars_);
  FreeNarrow(header);
  const int bytes =
      std::max(WideCharToMultiByte(CP_THREAD_ACP, 0, chars_, -1, nullptr, 0, nullptr, nullptr), 1);
  // At least one byte is allocated, so a failed conversion still has room for a terminator. The
  // clamp below then yields index 0; with 3 bytes written it yields 2.
  auto* narrow = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
  if (!narrow) throw std::bad_alloc();
  const int written =
      WideCharToMultiByte(CP_THREAD_ACP, 0, chars_, -1, narrow, bytes, nullptr, nullptr);
  narrow[std::clamp(written - 1, 0, bytes - 1)] = 0;
  header.narrow = narrow;
  header.narrowValid = 1;
  return narrow;
}

void String::MakeUnique() {
  // Even without a copy the narrow text is marked outdated, because callers are about to change
  // the units.
  if (Unshared(chars_)) {
    HeaderAt(chars_).narrowValid = 0;
    return;
  }
  const RepHeader& header = HeaderAt(chars_);
  // The capacity is kept, but just the units in use are copied. header refers to the old block, so
  // every read of it must come before Adopt().
  char16_t* copy = NewChars(header.capacity);
  std::memcpy(copy, chars_, header.length * sizeof(char16_t));
  HeaderAt(copy).length = header.length;
  Adopt(copy);
}

// Also shrinks, and reallocates unless a private block already has exactly this capacity. A new
// block may be larger than before or smaller, but it is private afterwards.
void String::SetCapacity(unsigned n) {
  const unsigned capacity = std::max(n, kMinCapacity);
  RepHeader& header = HeaderAt(chars_);
  if (Unshared(chars_) && header.capacity == capacity) {
    header.narrowValid = 0;
    return;
  }
  char16_t* copy = NewChars(capacity);
  // Cutting counts the terminator: ten units of text (length 11) brought to capacity 8 keep 7
  // units, and the eighth becomes 0.
  const unsigned length = std::min(header.length, capacity);
  std::memcpy(copy, chars_, length * sizeof(char16_t));
  copy[length - 1] = 0;
  HeaderAt(copy).length = length;
  Adopt(copy);
}

char16_t* String::AllocBuffer(unsigned n) {
  // The new block exists before the old text is dropped, so a failed allocation leaves the string
  // as it was.
  Adopt(NewChars(n));
  return chars_;
}

void String::Clear() {
  RepHeader& header = HeaderAt(chars_);
  if (!Unshared(chars_)) {
    // Copying the units would be wasted work here, so a shared block is swapped for an empty one
    // of equal capacity.
    AllocBuffer(header.capacity);
    return;
  }
  FreeNarrow(header);
  header.length = 1;
  chars_[0] = 0;
}

char16_t* String::Buffer() {
  MakeUnique();
  return chars_;
}

void String::SetLength(unsigned units) {
  // A shared block is copied just up to its old length. Units written beyond that through Buffer()
  // survive only if the string wasn't shared in between.
  MakeUnique();
  RepHeader& header = HeaderAt(chars_);
  assert(units < header.capacity && "the text and its terminator fit the capacity");
  units = std::min(units, header.capacity - 1);
  chars_[units] = 0;
  header.length = units + 1;
}

// The caller keeps `units` alive even when it lies in this string's own representation.
void String::AppendUnits(const char16_t* units, unsigned count) {
  if (count == 0) return;
  MakeUnique();
  const uint64_t kept = HeaderAt(chars_).length - 1;
  // Computed in 64 bits, terminator included, so the limit check can't be passed by a wrapped sum.
  const uint64_t length = kept + count + 1;
  if (length > kMaxCapacity) throw std::bad_alloc();
  if (length > HeaderAt(chars_).capacity) {
    // Growing by half keeps repeated appends from reallocating each time: 7 units plus 1 need 9,
    // which gives capacity 13.
    SetCapacity(static_cast<unsigned>(std::min(length * 3 / 2, kMaxCapacity)));
  }
  std::memcpy(chars_ + kept, units, count * sizeof(char16_t));
  chars_[length - 1] = 0;
  HeaderAt(chars_).length = static_cast<unsigned>(length);
}

String& String::operator+=(const String& text) {
  // Holding the source keeps its units in place while this string changes (also when it
  // is this string).
  const String source(text);
  AppendUnits(source.chars_, source.Length());
  return *this;
}

String& String::operator+=(const char16_t* text) {
  if (!text) return *this;
  const size_t count = std::char_traits<char16_t>::length(text);
  // Checked before the cast to unsigned below, which would otherwise cut a larger count.
  if (count > kMaxCapacity) throw std::bad_alloc();
  const String keep(*this);  // text may point into this string's own units
  AppendUnits(text, static_cast<unsigned>(count));
  return *this;
}

String& String::operator+=(char16_t unit) {
  AppendUnits(&unit, 1);
  return *this;
}

// Closes the gap left by the removed units, then opens one for the new text. "abcdef" with pos 1,
// count 2 and "XYZ" becomes "adef", then "aXYZdef".
void String::Replace(unsigned pos, unsigned count, const String& text) {
  const String source(text);  // stays put while this string changes, even if it is text
  const unsigned inserted = source.Length();
  const unsigned length = Length();
  if (pos >= length) {
    AppendUnits(source.chars_, inserted);
    return;
  }
  // Subtracting first avoids the overflow that pos + count could have with a huge count.
  count = std::min(count, length - pos);
  if (count > 0) {
    MakeUnique();
    if (pos + count < length) {
      // The extra unit moves the terminator along with the tail.
      std::memmove(chars_ + pos, chars_ + pos + count,
                   (length - pos - count + 1) * sizeof(char16_t));
    } else {
      chars_[pos] = 0;
    }
    HeaderAt(chars_).length -= count;
  }
  if (inserted == 0) return;
  const uint64_t kept = HeaderAt(chars_).length - 1;
  const uint64_t newLength = kept + inserted + 1;
  if (newLength > kMaxCapacity) throw std::bad_alloc();
  if (newLength > HeaderAt(chars_).capacity) SetCapacity(static_cast<unsigned>(newLength));
  // Needed when nothing was removed and the capacity sufficed, since neither earlier step has then
  // made the block private.
  MakeUnique();
  std::memmove(chars_ + pos + inserted, chars_ + pos, (kept - pos + 1) * sizeof(char16_t));
  std::memcpy(chars_ + pos, source.chars_, inserted * sizeof(char16_t));
  HeaderAt(chars_).length += inserted;
}

void String::StreamExtract(std::wistream& in) {
  using Traits = std::wistream::traits_type;
  // Leaves a private, empty block even if the stream has nothing to give, which is why the loop
  // below can write units directly.
  Clear();
  const std::wistream::sentry sentry(in);  // skips leading whitespace, fails at the end
  if (!sentry) return;
  const auto& ctype = std::use_facet<std::ctype<wchar_t>>(in.getloc());
  std::wstreambuf* buffer = in.rdbuf();
  std::ios_base::iostate state = std::ios_base::goodbit;
  unsigned extracted = 0;
  for (;;) {
    // Peeks without consuming. A character is taken by sbumpc() after it has been stored, so the
    // whitespace that ends the word stays in the stream.
    const Traits::int_type c = buffer->sgetc();
    if (Traits::eq_int_type(c, Traits::eof())) {
      state |= std::ios_base::eofbit;
      break;
    }
    const wchar_t ch = Traits::to_char_type(c);
    if (ctype.is(std::ctype_base::space, ch)) break;
    char16_t units[2];
    const unsigned count = EncodeUtf16(ch, units);
    // One unit stays spare, as a width-bounded extraction leaves it; a full buffer doubles.
    while (HeaderAt(chars_).length + count >= HeaderAt(chars_).capacity) {
      // With capacity 8, six single units fit; the seventh finds length 7 and doubles the capacity
      // to 16. SetCapacity() replaces the block, so the header is looked up again afterwards.
      const uint64_t doubled = uint64_t{HeaderAt(chars_).capacity} * 2;
      if (doubled > kMaxCapacity) throw std::bad_alloc();
      SetCapacity(static_cast<unsigned>(doubled));
    }
    RepHeader& header = HeaderAt(chars_);
    std::copy_n(units, count, chars_ + header.length - 1);
    header.length += count;
    chars_[header.length - 1] = 0;
    buffer->sbumpc();
    ++extracted;
  }
  if (extracted == 0) state |= std::ios_base::failbit;
  // Resets the field width as the standard string extraction does. setstate() comes last because
  // it may throw, depending on the stream's exception mask.
  in.width(0);
  if (state != std::ios_base::goodbit) in.setstate(state);
}

// The member is nulled so that a later destructor or assignment doesn't release the same reference
// twice.
void String::ReleaseRep() { ReleaseChars(std::exchange(chars_, nullptr)); }

String* String::DestroyInPlace() {
  ReleaseRep();
  return this;
}

bool operator==(const String& a, const String& b) {
  // Strings sharing a block are equal without a scan.
  return a.chars_ == b.chars_ || UnitsEqualToTerminator(a.chars_, b.chars_);
}

bool operator==(const String& a, const char16_t* b) {
  return UnitsEqualToTerminator(a.chars_, b ? b : u"");
}

std::wistream& operator>>(std::wistream& in, String& text) {
  text.StreamExtract(in);
  return in;
}

// Makes target's block private and large enough, then hands it out for direct writing. Until the
// destructor has set the length, target must stay alive and must not be copied, since a copy would
// share the units being written.
StringBuffer::StringBuffer(String& target, unsigned n) : target_(target) {
  const uint64_t needed = uint64_t{n} + 1;
  RepHeader& header = HeaderAt(target.chars_);
  if (Unshared(target.chars_) && header.capacity >= needed) {
    FreeNarrow(header);
    header.length = 1;
    // An untouched buffer thus ends as an empty text, because the destructor looks for the first
    // 0.
    target.chars_[0] = 0;
  } else {
    target.Adopt(NewChars(needed));
  }
  // Terminates a text that fills all n units; index n exists because the capacity is at least n +
  // 1.
  target.chars_[n] = 0;
}

// The caller may have filled every unit: the scan for the terminator stays inside the block.
StringBuffer::~StringBuffer() {
  char16_t* chars = target_.chars_;
  RepHeader& header = HeaderAt(chars);
  const unsigned found =
      static_cast<unsigned>(std::find(chars, chars + header.capacity, u'\0') - chars);
  if (found < header.capacity) {
    header.length = found + 1;
  } else {
    // Without any 0 in the block, the last unit is given up for the terminator.
    header.length = header.capacity;
    chars[header.capacity - 1] = 0;
  }
  header.narrowValid = 0;
}

BstrOutParam::~BstrOutParam() noexcept(false) {
  BSTR text = std::exchange(bstr_, nullptr);
  if (!text) {
    target_.Adopt(EmptyChars());
    return;
  }
  struct FreeLater {
    BSTR text;
    ~FreeLater() { SysFreeString(text); }
  } freeLater{text};
  const uint64_t units = SysStringLen(text);
  uint64_t length = units;
  // A BSTR that already ends in 0 isn't given a second terminator: 2 units "ab" and 3 units "ab"
  // plus 0 both give length 3. An empty one gives 1.
  if (length == 0 || text[length - 1] != 0) ++length;
  char16_t* chars = NewChars(length);
  std::memcpy(chars, text, units * sizeof(char16_t));
  chars[length - 1] = 0;
  HeaderAt(chars).length = static_cast<unsigned>(length);
  target_.Adopt(chars);
}

// If the call delivered nothing, Attach() receives null and target becomes empty, so its former
// text doesn't survive a failed call.
StringOutParam::~StringOutParam() noexcept(false) { target_.Attach(std::exchange(rep_, nullptr)); }

}  // namespace QMK
