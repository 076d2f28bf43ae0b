// QMK::String, the module's reference-counted UTF-16 string, and its representation, which is at
// the same time the IQMKString object through which strings cross module boundaries. Everything
// in the module that holds text uses it; the adaptors below serve COM calls and Win32 buffers.
#pragma once

#include <atomic>
#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

#include "sdk/qmk_string_interface.h"

// xmsg: what the string throws for a misused size; what() is the message.
class xmsg : public std::exception {
 public:
  explicit xmsg(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

namespace QMK {
class String;
class StringBuffer;
}  // namespace QMK

namespace QMKString {

// The fields in front of the characters. Every module built on this library lays its
// representations out the same way (vtable pointer, these fields, then the units), which is
// what lets a string share and change a representation that another module made.
struct RepHeader {
  char* narrow;           // malloc'd copy in the thread's ANSI code page, or null
  int narrowValid;        // 1 while the narrow copy matches the text
  std::atomic<int> refs;  // holders: strings, interface references, the empty-string holder
  unsigned capacity;      // units in the block, terminator included
  unsigned length;        // units in use, terminator included (1 for an empty text)
};

// Byte offsets from the start of a representation object.
inline constexpr size_t kHeaderOffset = sizeof(void*);
inline constexpr size_t kCharsOffset = kHeaderOffset + sizeof(RepHeader);

// StringRepBase: holds the header; its virtual destructor (the slot after the interface's)
// frees the narrow copy. Every interface slot stays abstract.
class StringRepBase : public IQMKString {
 public:
  RepHeader header;

 protected:
  explicit StringRepBase(unsigned capacity);
  virtual ~StringRepBase();
};

// StringRep: this module's representation. The characters follow the object in the same heap
// block, so it is made only by Create() and freed only by its deleting destructor.
class StringRep final : public StringRepBase {
 public:
  // Create(): an empty representation (length 1) of exactly `capacity` units, count 1.
  // Throws std::bad_alloc when the capacity cannot be held.
  static StringRep* Create(uint64_t capacity);

  // Units(): the first of the `capacity` units behind the header.
  char16_t* Units() {
    return reinterpret_cast<char16_t*>(reinterpret_cast<char*>(this) + kCharsOffset);
  }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT SetFromBstr(BSTR text) override;
  HRESULT GetBstr(BSTR* out) override;
  HRESULT IsEmpty(VARIANT_BOOL* out) override;
  HRESULT GetLength(int* out) override;
  HRESULT IsEqual(IQMKString* other, VARIANT_BOOL* out) override;
  HRESULT IsShared(VARIANT_BOOL* out) override;
  int GetKind() override;
  HRESULT CopyChars(int bufferBytes, void* dst) override;
  HRESULT GetLengthAndCharSize(int* length, int* charSize) override;
  HRESULT GetCapacity(int* out) override;
  HRESULT CreateNew(unsigned capacity, IQMKString** out) override;
  HRESULT GetVariant(VARIANT* out) override;
  int Length() override;
  void DeleteThis() override;
  int Reserved17() override;
  const OLECHAR* Chars() override;

  // The block was allocated raw by Create(); the deleting destructor gives it back whole.
  static void operator delete(void* block);
  ~StringRep() override = default;

 private:
  explicit StringRep(unsigned capacity) : StringRepBase(capacity) {}
};

// Largest capacity a representation may have: lengths travel as int through the slots.
inline constexpr uint64_t kMaxCapacity = 0x7FFFFFFF;
// Capacity of every representation made from text (the shared empty one has 9).
inline constexpr unsigned kMinCapacity = 8;

// GetEmptyRep(): the shared empty representation, made on first use (no reference added).
StringRep* GetEmptyRep();

// IsNativeRep(): whether rep has our layout: this module's vtable, or slot 9 answering 9.
bool IsNativeRep(IQMKString* rep);

}  // namespace QMKString

namespace QMK {

// EncodeUtf16(): one stream character as UTF-16 units (1 or 2); what no code point can be
// becomes U+FFFD, a lone surrogate value stays one unit.
unsigned EncodeUtf16(wchar_t ch, char16_t* units);

// DecodeUtf16(): the stream character at units[0] (of available > 0 units) and the units it
// takes: a surrogate pair gives one code point, any other unit itself.
wchar_t DecodeUtf16(const char16_t* units, size_t available, unsigned* used);

// The code-page argument of String(const char*, int) that selects the ANSI code page;
// any other value selects UTF-8.
inline constexpr int kAnsiCodePageArgument = 1;

// String: UTF-16 text in a shared representation; copies share it, changes make it private
// first. Never null: an empty string points at the shared empty representation.
class String {
 public:
  String();
  // A NUL-terminated text; null or "" gives the empty string.
  String(const char16_t* text);
  // The units before the first 0 among the first n; throws xmsg when n has its top bit set.
  String(const char16_t* text, unsigned n);
  // 8-bit text: kAnsiCodePageArgument for the ANSI code page, anything else UTF-8.
  String(const char* text, int codePage);
  // Shares a native representation; copies any other string interface. Null: empty.
  explicit String(IQMKString* rep);
  String(const String& other);
  ~String();

  String& operator=(const String& other);
  String& operator=(const char16_t* text);
  String& operator=(IQMKString* rep);

  // Attach(): takes over the caller's reference to rep (see the IQMKString constructor).
  void Attach(IQMKString* rep);
  // CopyFrom(): the text becomes a copy of rep's, whatever module made it. A null rep, or
  // one that fails to report its text, gives the empty string.
  void CopyFrom(IQMKString* rep);

  // CStr(): the first unit; never null.
  const char16_t* CStr() const { return chars_; }
  std::u16string_view View() const;
  // Length(): units of text, terminator excluded.
  unsigned Length() const;
  bool IsEmpty() const { return Length() == 0; }
  // Capacity(): units the representation holds, terminator included.
  unsigned Capacity() const;
  // IsShared(): whether another holder shares the representation.
  bool IsShared() const;

  // Rep(): the representation as an interface, without a reference (for in-parameters).
  IQMKString* Rep() const;
  // AddRefRep(): the representation with one reference for the caller (for out-parameters).
  IQMKString* AddRefRep() const;

  // NarrowText(): the text in the thread's ANSI code page, valid until the next request or
  // change of the text.
  const char* NarrowText();

  // MakeUnique(): gives the string a representation of its own before a change.
  void MakeUnique();
  // SetCapacity(): capacity becomes max(n, 8); a longer text is cut to fit.
  void SetCapacity(unsigned n);
  // AllocBuffer(): drops the text for a new empty representation of capacity max(n, 8) and
  // returns its units for the caller to fill (then SetLength()).
  char16_t* AllocBuffer(unsigned n);
  // Clear(): empties the text, keeping an unshared representation and its capacity.
  void Clear();
  // Buffer(): the writable units of a private representation (Capacity() of them).
  char16_t* Buffer();
  // SetLength(): the text becomes the first `units` units of Buffer(), terminated; units
  // must be below Capacity() (larger values are cut to Capacity() - 1).
  void SetLength(unsigned units);

  String& operator+=(const String& text);
  String& operator+=(const char16_t* text);
  String& operator+=(char16_t unit);
  // Replace(): count units at pos (clipped to the text) become text; a pos beyond the
  // end appends.
  void Replace(unsigned pos, unsigned count, const String& text);

  // StreamExtract(): reads one whitespace-delimited word, however long.
  void StreamExtract(std::wistream& in);

  // ReleaseRep(), DestroyInPlace(): the destructor's release, for strings whose storage is
  // managed by hand. The string holds nothing afterwards; only assignment or destruction
  // may follow. DestroyInPlace() returns the string's address.
  void ReleaseRep();
  String* DestroyInPlace();

  // Ordinal comparison of the texts up to the terminator.
  friend bool operator==(const String& a, const String& b);
  friend bool operator==(const String& a, const char16_t* b);

 private:
  friend class StringBuffer;
  friend class BstrOutParam;

  void Adopt(char16_t* chars);  // takes over one reference, releases the old text
  void AppendUnits(const char16_t* units, unsigned count);

  char16_t* chars_;  // first unit of the representation
};

std::wistream& operator>>(std::wistream& in, String& text);

// StringBuffer: a writable buffer of n units (plus terminator) inside target, e.g. for a
// window's text; the destructor takes the length from the first 0 unit.
class StringBuffer {
 public:
  StringBuffer(String& target, unsigned n);
  ~StringBuffer();
  StringBuffer(const StringBuffer&) = delete;
  StringBuffer& operator=(const StringBuffer&) = delete;

  char16_t* Data() const { return target_.chars_; }
  operator char16_t*() const { return Data(); }
  // Units the buffer holds, terminator included.
  unsigned Capacity() const { return target_.Capacity(); }

 private:
  String& target_;
};

// BstrOutParam: passed as the BSTR* of a COM call; the destructor moves the received BSTR
// into target and frees it.
class BstrOutParam {
 public:
  explicit BstrOutParam(String& target) : target_(target) {}
  // May throw std::bad_alloc while copying the text (the BSTR is freed in any case).
  ~BstrOutParam() noexcept(false);
  BstrOutParam(const BstrOutParam&) = delete;
  BstrOutParam& operator=(const BstrOutParam&) = delete;

  operator BSTR*() { return &bstr_; }

 private:
  String& target_;
  BSTR bstr_ = nullptr;
};

// StringOutParam: passed as the IQMKString** of a COM call; the destructor attaches the
// received reference to target.
class StringOutParam {
 public:
  explicit StringOutParam(String& target) : target_(target) {}
  // May throw std::bad_alloc when a foreign text is copied (its reference is released).
  ~StringOutParam() noexcept(false);
  StringOutParam(const StringOutParam&) = delete;
  StringOutParam& operator=(const StringOutParam&) = delete;

  operator IQMKString**() { return &rep_; }

 private:
  String& target_;
  IQMKString* rep_ = nullptr;
};

}  // namespace QMK
