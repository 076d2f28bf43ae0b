/*
 * Stores a growable set of bits as 32-bit words plus one fill word that answers for the words past
 * the stored ones, and shares it between handles. A new representation starts without a reference,
 * and the handle's Adopt takes the first one. Copying a handle only adds a reference;
 * BitsetPtr::Set clones a representation that has other holders before BitsetRep::Set touches its
 * words. Foreign bit sets enter through CopyOf, which reads them into a private native copy.
 */
#include "foundation/bitset.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace QMK {

namespace {

constexpr unsigned kMinWords = 2;
// Word counts travel through slot 5 as int.
constexpr unsigned kMaxWords = INT_MAX;

// Takes 64 bits so that a caller's word + 1 cannot wrap to 0 before the check. Requests for 0 or 1
// words come back as 2.
unsigned CheckedWordCount(uint64_t wanted) {
  if (wanted > kMaxWords) throw std::length_error("bit set: too many words");
  return static_cast<unsigned>(std::max<uint64_t>(wanted, kMinWords));
}

}  // namespace

BitsetRep::BitsetRep(unsigned wordCount, uint32_t fill)
    : fill_(fill), words_(CheckedWordCount(wordCount), 0u) {}

BitsetRep* BitsetRep::New(unsigned wordCount) { return new BitsetRep(wordCount, 0); }

BitsetRep* BitsetRep::CopyOf(IQMKBitset* source) {
  if (!source) return New();
  if (auto* native = dynamic_cast<BitsetRep*>(source)) return native->CloneWithSize(0);
  // A foreign representation is read through its slots, even one that claims our layout:
  // nothing proves it has it.
  int count = 0;
  if (FAILED(source->GetWordCount(&count)) || count < 0)
    throw std::runtime_error("bit set: the source refused its word count");
  // New may round up: a count of 1 gives two words, of which the source fills only the first, so
  // the tail is set separately below.
  BitsetRep* copy = New(static_cast<unsigned>(count));
  unsigned fill = 0;
  source->GetWords(static_cast<int>(copy->WordCount()), copy->words_.data(), &fill);
  copy->fill_ = fill;
  // Words the source does not store read as its fill word there, so they do here too.
  std::fill(copy->words_.begin() + count, copy->words_.end(), fill);
  return copy;
}

HRESULT BitsetRep::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IUnknown::kIid || iid == IQMKBitset::kIid) {
    *out = static_cast<IQMKBitset*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG BitsetRep::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG BitsetRep::Release() {
  // The count is judged by the value this decrement returned; refs_ must not be read again,
  // because the object may be gone after the delete.
  const int32_t left = --refs_;
  if (left == 0) delete this;
  // An over-release leaves the object alone rather than deleting it again.
  return left > 0 ? static_cast<ULONG>(left) : 0;
}

int BitsetRep::IsNative() { return 1; }

HRESULT BitsetRep::DestroyIfUnreferenced() {
  if (refs_.load() != 0) return E_FAIL;
  delete this;
  return S_OK;
}

HRESULT BitsetRep::GetWordCount(int* out) {
  if (!out) return E_POINTER;
  *out = static_cast<int>(words_.size());
  return S_OK;
}

int BitsetRep::GetWords(int maxWords, void* dst, unsigned* fill) {
  // A null dst or a maxWords of 0 or less copies no words but still delivers the fill word; the
  // answer 1 then says that words were left over.
  const size_t wanted = maxWords > 0 && dst ? static_cast<size_t>(maxWords) : 0;
  const size_t copied = std::min(wanted, words_.size());
  // dst carries no alignment promise.
  if (copied) std::memcpy(dst, words_.data(), copied * sizeof(uint32_t));
  if (fill) *fill = fill_;
  return copied < words_.size() ? 1 : 0;
}

HRESULT BitsetRep::Clone(IQMKBitset** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    BitsetRep* copy = CloneWithSize(0);
    copy->AddRef();
    *out = copy;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

BitsetRep* BitsetRep::CloneWithSize(unsigned minWords) const {
  auto* copy = new BitsetRep(std::max(WordCount(), minWords), fill_);
  std::copy(words_.begin(), words_.end(), copy->words_.begin());
  std::fill(copy->words_.begin() + words_.size(), copy->words_.end(), fill_);
  return copy;
}

void BitsetRep::Set(unsigned n, bool value) {
  const unsigned word = n / 32;
  const uint32_t mask = uint32_t{1} << (n % 32);
  if (word >= words_.size()) {
    // With two words and fill 0, clearing bit 100 (word 3, bit 4) ends here, while setting it
    // grows the set to four words first.
    if (((fill_ & mask) != 0) == value) return;
    words_.resize(CheckedWordCount(uint64_t{word} + 1), fill_);
  }
  if (value) {
    words_[word] |= mask;
  } else {
    words_[word] &= ~mask;
  }
}

BitsetPtr::BitsetPtr() { Adopt(BitsetRep::New()); }

BitsetPtr::BitsetPtr(IQMKBitset* source) { Adopt(BitsetRep::CopyOf(source)); }

BitsetPtr::BitsetPtr(const BitsetPtr& other) noexcept : rep_(other.rep_) {
  if (rep_) rep_->AddRef();
}

BitsetPtr::BitsetPtr(BitsetPtr&& other) noexcept : rep_(std::exchange(other.rep_, nullptr)) {}

BitsetPtr& BitsetPtr::operator=(IQMKBitset* source) {
  // If the copy throws, this handle still holds its old set; otherwise the old set leaves with the
  // local handle.
  BitsetPtr copy(source);
  std::swap(rep_, copy.rep_);
  return *this;
}

BitsetPtr& BitsetPtr::operator=(const BitsetPtr& other) noexcept {
  BitsetPtr copy(other);
  std::swap(rep_, copy.rep_);
  return *this;
}

BitsetPtr& BitsetPtr::operator=(BitsetPtr&& other) noexcept {
  BitsetPtr moved(std::move(other));
  std::swap(rep_, moved.rep_);
  return *this;
}

void BitsetPtr::Release() {
  // The handle lets go before the count drops, so a second Release finds nothing to free.
  if (BitsetRep* rep = std::exchange(rep_, nullptr)) rep->Release();
}

void BitsetPtr::Adopt(BitsetRep* rep) {
  // Does not release what rep_ held, so the handle must be null or new here.
  rep->AddRef();
  rep_ = rep;
}

void BitsetPtr::Set(unsigned n, bool value) {
  if (!rep_) {
    Adopt(BitsetRep::New());
  } else if (rep_->RefCount() > 1) {
    // The clone comes first, so a failed allocation leaves the handle on the shared set.
    BitsetRep* copy = rep_->CloneWithSize(0);
    copy->AddRef();
    std::exchange(rep_, copy)->Release();
  }
  rep_->Set(n, value);
}

}  // namespace QMK
