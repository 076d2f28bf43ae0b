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

// SampleBlock: decoded samples, left uninitialised until the decoder writes them. Blocks of a
// megabyte or more lie in memory of their own, on huge pages where the system gives them: a
// cache filled block by block then costs few page faults.
class SampleBlock {
 public:
  explicit SampleBlock(size_t size);
  ~SampleBlock();
  SampleBlock(const SampleBlock&) = delete;
  SampleBlock& operator=(const SampleBlock&) = delete;

  float* data() { return data_; }
  const float* data() const { return data_; }
  size_t size() const { return size_; }
  // Bytes(): the memory it takes; BytesFor(): what a block of that size takes.
  size_t Bytes() const { return bytes_; }
  static size_t BytesFor(size_t size);
  // Resize(): a new size within the same memory.
  void Resize(size_t size) { size_ = size; }

 private:
  float* data_;
  size_t size_;
  size_t bytes_;
  bool ownMapping_;
};

class BlockCache {
 public:
  using Block = std::shared_ptr<const SampleBlock>;

  static constexpr size_t kDefaultBytes = size_t{64} << 20;

  explicit BlockCache(size_t capacityBytes = kDefaultBytes) : capacity_(capacityBytes) {}
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;

  // NewStoreId(): a key space of its own for one store's blocks.
  uint64_t NewStoreId();

  // NewBlock(): memory for a block of size samples, to be inserted once it is decoded. Makes
  // room first: the memory of a block let go for it is used again, so that a cache that is
  // full allocates nothing.
  std::shared_ptr<SampleBlock> NewBlock(size_t size);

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

  static size_t BytesOf(const Block& block) { return block ? block->Bytes() : 0; }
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
