#include "host/recording/block_cache.h"

namespace Kymora {

uint64_t BlockCache::NewStoreId() {
  std::lock_guard lock(mutex_);
  return nextStore_++;
}

BlockCache::Block BlockCache::Find(uint64_t store, uint64_t index) {
  std::lock_guard lock(mutex_);
  const auto found = index_.find(Key{store, index});
  if (found == index_.end()) return nullptr;
  lru_.splice(lru_.begin(), lru_, found->second);
  return found->second->block;
}

void BlockCache::Insert(uint64_t store, uint64_t index, Block block) {
  std::lock_guard lock(mutex_);
  const Key key{store, index};
  ++loads_;
  if (const auto found = index_.find(key); found != index_.end()) {
    held_ -= BytesOf(found->second->block);
    lru_.erase(found->second);
    index_.erase(found);
  }
  held_ += BytesOf(block);
  lru_.push_front(Entry{key, std::move(block)});
  index_.emplace(key, lru_.begin());
  EvictBeyondCapacity();
}

void BlockCache::Forget(uint64_t store) {
  std::lock_guard lock(mutex_);
  for (auto it = lru_.begin(); it != lru_.end();) {
    if (it->key.store != store) {
      ++it;
      continue;
    }
    held_ -= BytesOf(it->block);
    index_.erase(it->key);
    it = lru_.erase(it);
  }
}

void BlockCache::EvictBeyondCapacity() {
  while (held_ > capacity_ && lru_.size() > 1) {
    Entry& last = lru_.back();
    held_ -= BytesOf(last.block);
    index_.erase(last.key);
    lru_.pop_back();
  }
}

size_t BlockCache::HeldBytes() const {
  std::lock_guard lock(mutex_);
  return held_;
}

size_t BlockCache::BlockCount() const {
  std::lock_guard lock(mutex_);
  return lru_.size();
}

uint64_t BlockCache::Loads() const {
  std::lock_guard lock(mutex_);
  return loads_;
}

std::shared_ptr<BlockCache> SharedBlockCache() {
  static const std::shared_ptr<BlockCache> cache = std::make_shared<BlockCache>();
  return cache;
}

}  // namespace Kymora
