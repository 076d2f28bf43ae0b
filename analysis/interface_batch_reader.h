// InterfaceBatchReader: reads a host enumerator of interface pointers in batches of at most 16
// items, releasing each batch when the next one is fetched. The analysis document reads the
// recording's channel and calculation names with it.
//
//   InterfaceBatchReader<IChannelNameEnum, IQMKString> names(enumerator);
//   for (names.Reset(); IQMKString* name = names.Current(); names.Advance()) Use(name);
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "platform/com/unknown.h"

namespace Neuvane {

template <class Enum, class Item>
class InterfaceBatchReader {
 public:
  static constexpr uint32_t kBatchSize = 16;
  // More items than any recording names: an enumerator that never ends is read this far.
  static constexpr int32_t kMaxItems = 1 << 20;

  explicit InterfaceBatchReader(ComPtr<Enum> enumerator) : enumerator_(std::move(enumerator)) {}
  InterfaceBatchReader(const InterfaceBatchReader&) = delete;
  InterfaceBatchReader& operator=(const InterfaceBatchReader&) = delete;
  ~InterfaceBatchReader() { ReleaseItems(); }

  // Fetch(): releases the batch held and asks for the next one; true when any item came. The
  // enumerator's count is taken only as far as the batch holds.
  bool Fetch() {
    ReleaseItems();
    if (!enumerator_ || total_ >= kMaxItems) return false;
    uint32_t fetched = 0;
    lastResult_ = enumerator_->Next(kBatchSize, items_.data(), &fetched);
    if (fetched > kBatchSize) fetched = kBatchSize;
    end_ = fetched;
    total_ += static_cast<int32_t>(fetched);
    return fetched > 0;
  }

  // Reset(): back to the enumerator's first item, fetching the first batch; true when it has
  // any.
  bool Reset() {
    ReleaseItems();
    total_ = 0;
    lastResult_ = S_OK;
    if (!enumerator_) return false;
    // The enumerator says where it stands now: the count of items it handed out since.
    enumerator_->Reset(&total_);
    if (total_ < 0 || total_ > kMaxItems) total_ = 0;
    return Fetch();
  }

  // Current(): the item at the cursor, without a reference; null when the items ran out.
  // Items the enumerator left null are passed over.
  Item* Current() {
    while (current_ < end_ || (end_ > 0 && Fetch())) {
      if (current_ < end_ && items_[current_]) return items_[current_];
      if (current_ < end_) ++current_;
    }
    return nullptr;
  }
  // Advance(): moves past the current item, fetching the next batch at the end of this one.
  void Advance() {
    if (current_ < end_) ++current_;
    if (current_ >= end_ && end_ > 0) Fetch();
  }

  int32_t Total() const { return total_; }
  HRESULT LastResult() const { return lastResult_; }

 private:
  void ReleaseItems() {
    for (uint32_t i = 0; i < end_; ++i)
      if (Item* item = std::exchange(items_[i], nullptr)) item->Release();
    current_ = end_ = 0;
  }

  std::array<Item*, kBatchSize> items_{};
  uint32_t current_ = 0;
  uint32_t end_ = 0;
  int32_t total_ = 0;
  HRESULT lastResult_ = S_OK;
  ComPtr<Enum> enumerator_;
};

}  // namespace Neuvane
