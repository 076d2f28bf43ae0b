/*
 * Keeps decoded sample blocks in memory up to a byte limit. A reader calls Find(), and on a miss
 * takes memory from NewBlock(), fills it and hands it to Insert(). The list holds the order of
 * use, the index points into it, and held_ is the byte sum of the listed blocks; the three change
 * together under one mutex. Blocks are shared pointers, so one that is evicted lives on while a
 * reader holds it.
 */
#include "host/recording/block_cache.h"

#include <sys/mman.h>

#include <new>

namespace Kymora {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

size_t SampleBlock::BytesFor(size_t size) {
  // 262,143 floats stay just under 1 MiB and keep their exact size; one more reaches it and is
  // rounded up to a full 2 MiB page.
  const size_t bytes = size * sizeof(float);
  return bytes >= kHugePage / 2 ? (bytes + kHugePage - 1) / kHugePage * kHugePage : bytes;
}

SampleBlock::SampleBlock(size_t size) : size_(size), bytes_(BytesFor(size)) {
  ownMapping_ = bytes_ >= kHugePage / 2;
  if (!ownMapping_) {
    data_ = new float[size_ ? size_ : 1];
    return;
  }
  // One page more than needed, so that an aligned start with bytes_ behind it lies somewhere
  // inside.
  void* memory = mmap(nullptr, bytes_ + kHugePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  // Aligned to a huge page, the mapping's ends given back.
  auto* start = static_cast<char*>(memory);
  // A mapping that starts 1 MiB past a page boundary skips 1 MiB at the front and gives back the
  // other 1 MiB at the end.
  const size_t skip = (kHugePage - reinterpret_cast<uintptr_t>(start) % kHugePage) % kHugePage;
  if (skip) munmap(start, skip);
  if (kHugePage - skip) munmap(start + skip + bytes_, kHugePage - skip);
  madvise(start + skip, bytes_, MADV_HUGEPAGE);
  data_ = reinterpret_cast<float*>(start + skip);
}

SampleBlock::~SampleBlock() {
  if (ownMapping_)
    munmap(data_, bytes_);
  else
    delete[] data_;
}

uint64_t BlockCache::NewStoreId() {
  std::lock_guard lock(mutex_);
  return nextStore_++;
}

std::shared_ptr<SampleBlock> BlockCache::NewBlock(size_t size) {
  const size_t bytes = SampleBlock::BytesFor(size);
  std::shared_ptr<SampleBlock> reused;
  {
    std::lock_guard lock(mutex_);
    while (!lru_.empty() && held_ + bytes > capacity_) {
      Entry& last = lru_.back();
      // The entry leaves held_ and index_ before pop_back() destroys it, since both steps still
      // read it. Copying the pointer into reused keeps the memory alive past that.
      held_ -= BytesOf(last.block);
      index_.erase(last.key);
      // Held by the cache alone, its memory is free to take.
      if (!reused && last.block.use_count() == 1 && last.block->Bytes() == bytes)
        reused = std::const_pointer_cast<SampleBlock>(last.block);
      lru_.pop_back();
    }
  }
  if (!reused) return std::make_shared<SampleBlock>(size);
  // Blocks of 300,000 and 400,000 floats both take 2 MiB, so equal bytes do not mean equal sizes.
  reused->Resize(size);
  return reused;
}

BlockCache::Block BlockCache::Find(uint64_t store, uint64_t index) {
  std::lock_guard lock(mutex_);
  const auto found = index_.find(Key{store, index});
  if (found == index_.end()) return nullptr;
  // Splicing moves the node without invalidating its iterator, so index_ needs no update.
  lru_.splice(lru_.begin(), lru_, found->second);
  return found->second->block;
}

void BlockCache::Insert(uint64_t store, uint64_t index, Block block) {
  std::lock_guard lock(mutex_);
  const Key key{store, index};
  ++loads_;
  // Two threads can miss the same block and both decode it; the later one replaces the earlier, so
  // its bytes are not counted twice.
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

// The caller holds mutex_, which is not recursive.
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
