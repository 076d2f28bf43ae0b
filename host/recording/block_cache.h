// BlockCache: decoded blocks of samples that live in files, bounded in bytes; the least
// recently used block goes first. Every file-backed channel reads through one: the detector,
// the calculation engine and the views alike (the process's shared cache, unless an importer
// is handed another).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Kymora {

class BlockCache {
 public:
  using Block = std::shared_ptr<const std::vector<float>>;

  static constexpr size_t kDefaultBytes = size_t{64} << 20;

  explicit BlockCache(size_t capacityBytes = kDefaultBytes) : capacity_(capacityBytes) {}
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  // NewStoreId(): a key space of its own for one store's blocks.
  uint64_t NewStoreId();

  // Find(): the block, now the most recently used one; null when it is not held.
  Block Find(uint64_t store, uint64_t index);
  // Insert(): holds the block, then lets the least recently used ones go until the blocks fit
  // the capacity again (the newest is held whatever its size).
  void Insert(uint64_t store, uint64_t index, Block block);
  // Forget(): lets every block of a store go (its file was closed).
  void Forget(uint64_t store);

  size_t CapacityBytes() const { return capacity_; }
  size_t HeldBytes() const;
  size_t BlockCount() const;
  // Loads(): how many blocks were inserted, that is decoded, since the cache was made.
  uint64_t Loads() const;

 private:
  struct Key {
    uint64_t store;
    uint64_t index;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& key) const {
      return static_cast<size_t>(key.store * 0x9E3779B97F4A7C15ull ^ key.index);
    }
  };
  struct Entry {
    Key key;
    Block block;
  };

  static size_t BytesOf(const Block& block) { return block ? block->capacity() * sizeof(float) : 0; }
  void EvictBeyondCapacity();

  const size_t capacity_;
  mutable std::mutex mutex_;
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
  size_t held_ = 0;
  uint64_t loads_ = 0;
  uint64_t nextStore_ = 1;
};

// SharedBlockCache(): the process's cache of kDefaultBytes.
std::shared_ptr<BlockCache> SharedBlockCache();

}  // namespace Kymora
