// SampleWindow: the first-in-first-out store of float samples that the detector keeps around a
// trigger. The samples stay contiguous, oldest first, so measurement and classification read
// them as one span; pushing and dropping cost no allocation once the store has grown.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace Neuvane {

class SampleWindow {
 public:
  SampleWindow() = default;
  // Copies hold only the live samples.
  SampleWindow(const SampleWindow& other)
      : store_(other.begin(), other.end()), end_(store_.size()) {}
  SampleWindow& operator=(const SampleWindow& other) {
    if (this != &other) {
      store_.assign(other.begin(), other.end());
      begin_ = 0;
      end_ = store_.size();
    }
    return *this;
  }
  SampleWindow(SampleWindow&&) noexcept = default;
  SampleWindow& operator=(SampleWindow&&) noexcept = default;

  size_t Size() const { return end_ - begin_; }
  bool Empty() const { return begin_ == end_; }
  float operator[](size_t i) const { return store_[begin_ + i]; }
  float Back() const { return store_[end_ - 1]; }
  std::span<const float> View() const { return {store_.data() + begin_, Size()}; }
  const float* begin() const { return store_.data() + begin_; }
  const float* end() const { return store_.data() + end_; }

  void PushBack(float x) {
    if (end_ == store_.size()) MakeRoom(1);
    store_[end_++] = x;
  }
  void PopFront() {
    if (begin_ != end_) ++begin_;
  }
  void Clear() { begin_ = end_ = 0; }

  // Append(): the n samples at src after the newest.
  void Append(const float* src, size_t n);
  // KeepLast(): drops the oldest samples until at most keep are left.
  void KeepLast(size_t keep) {
    if (Size() > keep) begin_ = end_ - keep;
  }
  // AppendKeepLast(): Append() then KeepLast(keep), copying only what stays.
  void AppendKeepLast(const float* src, size_t n, size_t keep);

  friend bool operator==(const SampleWindow& a, const SampleWindow& b);

 private:
  // Makes room for extra more samples behind the newest: moves the live samples to the front
  // when the store is at least twice what is needed, else grows it to that.
  void MakeRoom(size_t extra);

  std::vector<float> store_;
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace Neuvane
