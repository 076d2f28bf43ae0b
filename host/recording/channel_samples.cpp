/*
 * Serves a channel's samples as one sequence made of a store followed by an in-memory overlay.
 * Read() takes what it can from the store and the rest from the overlay; Append() extends the
 * overlay, Replace() drops the store, and Freeze() turns a lone overlay into a store.
 */
#include "host/recording/channel_samples.h"

#include <algorithm>

namespace Kymora {

namespace {

class SharedVectorStore final : public SampleStore {
 public:
  explicit SharedVectorStore(std::shared_ptr<const std::vector<float>> samples)
      : samples_(std::move(samples)) {}
  int64_t Length() const override { return static_cast<int64_t>(samples_->size()); }
  void Read(int64_t from, size_t count, float* out) const override {
    // No range check here: the caller keeps from and count inside Length().
    const float* begin = samples_->data() + from;
    std::copy(begin, begin + count, out);
  }

 private:
  std::shared_ptr<const std::vector<float>> samples_;
};

}  // namespace

std::shared_ptr<const SampleStore> VectorStore(std::shared_ptr<const std::vector<float>> samples) {
  if (!samples) samples = std::make_shared<const std::vector<float>>();
  return std::make_shared<SharedVectorStore>(std::move(samples));
}

size_t ChannelSamples::Read(int64_t from, size_t count, float* out) const {
  if (from < 0) return 0;
  size_t done = 0;
  // Asked once, so that both parts of this read use the same boundary even if the store grows
  // meanwhile.
  const int64_t stored = store_ ? store_->Length() : 0;
  if (from < stored) {
    done = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), stored - from));
    store_->Read(from, done, out);
  }
  // With 100 stored and 20 overlay samples, a read of 25 from 90 takes 10 from the store, then
  // starts at overlay index 0 and takes 15.
  const int64_t inOverlay = from + static_cast<int64_t>(done) - stored;
  if (done < count && inOverlay < static_cast<int64_t>(overlay_.size())) {
    const size_t n = std::min(count - done, overlay_.size() - static_cast<size_t>(inOverlay));
    std::copy_n(overlay_.begin() + inOverlay, n, out + done);
    done += n;
  }
  return done;
}

std::vector<float> ChannelSamples::Copy() const {
  std::vector<float> samples(static_cast<size_t>(Length()));
  // Cut to what was really read, in case that is fewer than Length() promised.
  samples.resize(Read(0, samples.size(), samples.data()));
  return samples;
}

void ChannelSamples::Replace(std::vector<float> samples) {
  store_.reset();
  overlay_ = std::move(samples);
  replaced_ = true;
}

void ChannelSamples::Freeze() {
  // Cleared even when a store exists already, as the present samples become the new baseline.
  replaced_ = false;
  if (store_ || overlay_.empty()) return;
  store_ = VectorStore(std::make_shared<const std::vector<float>>(std::move(overlay_)));
  overlay_ = {};
}

void ChannelSamples::Append(const std::vector<float>& samples) {
  overlay_.insert(overlay_.end(), samples.begin(), samples.end());
}

}  // namespace Kymora
