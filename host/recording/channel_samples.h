// The samples of one channel in one record: a store that holds them elsewhere (a file, read
// through the block cache, or a vector someone else fills) and, after it, the overlay of what
// the host changed or added (sampling, edits), kept in memory so that no file is ever written.
// The recording holds one per channel and record; its sample sources read through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kymora {

// SampleReadError: samples that could not be read from their file, as one line.
class SampleReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// SampleStore: samples that live outside the recording's memory.
class SampleStore {
 public:
  virtual ~SampleStore() = default;
  // Length(): the samples there are now.
  virtual int64_t Length() const = 0;
  // Read(): count samples from sample `from` on, all of them inside Length(). Throws
  // SampleReadError when the file cannot deliver them.
  virtual void Read(int64_t from, size_t count, float* out) const = 0;
  // Failure(): the first read that failed, as one line; empty while none did.
  virtual std::string Failure() const { return {}; }
};

// VectorStore(): a store over a vector that its owner may still fill.
std::shared_ptr<const SampleStore> VectorStore(std::shared_ptr<const std::vector<float>> samples);

class ChannelSamples {
 public:
  ChannelSamples() = default;
  explicit ChannelSamples(std::vector<float> samples) : overlay_(std::move(samples)) {}
  explicit ChannelSamples(std::shared_ptr<const SampleStore> store) : store_(std::move(store)) {}

  int64_t Length() const {
    return (store_ ? store_->Length() : 0) + static_cast<int64_t>(overlay_.size());
  }
  // Read(): up to count samples from sample `from` on; how many there were.
  size_t Read(int64_t from, size_t count, float* out) const;
  std::vector<float> Copy() const;

  // Replace(): every sample replaced by these, the store's included.
  void Replace(std::vector<float> samples);
  void Append(const std::vector<float>& samples);
  // Reserve(): room for count samples after the store's, so that appends up to them do not
  // move the overlay.
  void Reserve(size_t count) { overlay_.reserve(count); }

  // Freeze(): samples held in memory without a store become the store, so that the overlay
  // holds only what changes from now on (the recording's source is fixed).
  void Freeze();
  // Replaced(): whether Replace() dropped the store since; Overlay(): the samples after the
  // store's (all of them once replaced). Together they are what a saved document keeps.
  bool Replaced() const { return replaced_; }
  const std::vector<float>& Overlay() const { return overlay_; }

  std::string Failure() const { return store_ ? store_->Failure() : std::string(); }

  // While the record is being sampled its samples grow: the sources over them answer "more
  // may come" at their end.
  bool Growing() const { return growing_; }
  void SetGrowing(bool growing) { growing_ = growing; }

 private:
  std::shared_ptr<const SampleStore> store_;
  std::vector<float> overlay_;  // the samples after the store's
  bool replaced_ = false;
  bool growing_ = false;
};

}  // namespace Kymora
