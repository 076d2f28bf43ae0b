// The module's reference-counted bit set: QMK::BitsetRep is the COM representation behind
// IQMKBitset, QMK::BitsetPtr the handle that printouts (page selections) and channel sets hold.
// Bit n lies in word n / 32, least significant bit first; words beyond the stored ones read as
// the fill word, so a set filled with ones contains every larger number.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "sdk/qmk_bitset_interface.h"

namespace QMK {

// BitsetRep: the words, the fill word and an atomic reference count that starts at 0; the
// handle that receives a new representation takes its first reference. Its words change only
// through the holder of a private copy.
class BitsetRep final : public IQMKBitset {
 public:
  // New(): max(wordCount, 2) zeroed words, fill word 0, no reference.
  static BitsetRep* New(unsigned wordCount = 2);
  // CopyOf(): a private copy of any bit set, no reference. Null gives a new empty set; one of
  // ours is cloned; any other is read through its word count (slot 5) and words (slot 6).
  // A source that refuses its word count throws std::runtime_error.
  static BitsetRep* CopyOf(IQMKBitset* source);

  HRESULT QueryInterface(REFIID iid, void** out) override;  // 0
  ULONG AddRef() override;                                   // 1
  ULONG Release() override;                                  // 2
  int IsNative() override;                                   // 3
  HRESULT DestroyIfUnreferenced() override;                  // 4
  HRESULT GetWordCount(int* out) override;                   // 5
  int GetWords(int maxWords, void* dst, unsigned* fill) override;  // 6
  HRESULT Clone(IQMKBitset** out) override;                        // 7

  // CloneWithSize(): max(word count, minWords, 2) words, the added ones taking the fill word;
  // no reference.
  BitsetRep* CloneWithSize(unsigned minWords) const;

  unsigned WordCount() const { return static_cast<unsigned>(words_.size()); }
  uint32_t FillWord() const { return fill_; }
  // Word(): word i, the fill word beyond the stored ones.
  uint32_t Word(unsigned i) const { return i < words_.size() ? words_[i] : fill_; }
  int32_t RefCount() const { return refs_.load(); }

  bool Contains(unsigned n) const { return (Word(n / 32) >> (n % 32)) & 1u; }
  // Set(): sets or clears bit n, growing the words when n lies beyond them and the fill word
  // does not already give value. Only for the holder of a private copy.
  void Set(unsigned n, bool value);

 private:
  BitsetRep(unsigned wordCount, uint32_t fill);
  ~BitsetRep() = default;

  std::atomic<int32_t> refs_{0};
  uint32_t fill_;
  std::vector<uint32_t> words_;
};

// BitsetPtr: one reference to a BitsetRep. Copies of a handle share the representation until
// one of them changes it (copy on write); construction from an IQMKBitset makes a private copy.
class BitsetPtr {
 public:
  // A new set of 2 words, fill word 0, all bits clear.
  BitsetPtr();
  // A private copy of source (see BitsetRep::CopyOf).
  explicit BitsetPtr(IQMKBitset* source);
  BitsetPtr(const BitsetPtr& other) noexcept;
  BitsetPtr(BitsetPtr&& other) noexcept;
  ~BitsetPtr() { Release(); }

  // Makes the copy first, then releases the old representation.
  BitsetPtr& operator=(IQMKBitset* source);
  BitsetPtr& operator=(const BitsetPtr& other) noexcept;
  BitsetPtr& operator=(BitsetPtr&& other) noexcept;

  // Release(): gives up the handle's reference and leaves the handle null; releasing a null
  // handle does nothing.
  void Release();

  bool IsNull() const { return rep_ == nullptr; }
  // Get(): the representation as an interface, without a new reference; null after Release.
  IQMKBitset* Get() const { return rep_; }
  const BitsetRep* Rep() const { return rep_; }

  // Contains(): whether bit n is set; a null handle contains nothing.
  bool Contains(unsigned n) const { return rep_ && rep_->Contains(n); }
  // Set(): sets or clears bit n, first making the representation private when it is shared
  // (a null handle gets a new empty set).
  void Set(unsigned n, bool value = true);

 private:
  // Takes the first reference of a new representation.
  void Adopt(BitsetRep* rep);

  BitsetRep* rep_ = nullptr;
};

}  // namespace QMK
