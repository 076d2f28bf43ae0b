#include "analysis/detection/sample_window.h"

#include <algorithm>
#include <cstring>

namespace Neuvane {
namespace {
// The smallest store: a few cache lines, so that short windows never reallocate.
constexpr size_t kMinStore = 256;
}  // namespace

void SampleWindow::MakeRoom(size_t extra) {
  const size_t live = Size();
  const size_t wanted = std::max(kMinStore, 2 * (live + extra));
  if (store_.size() >= wanted) {
    if (live) std::memmove(store_.data(), store_.data() + begin_, live * sizeof(float));
  } else {
    std::vector<float> grown(wanted);
    if (live) std::memcpy(grown.data(), store_.data() + begin_, live * sizeof(float));
    store_.swap(grown);
  }
  begin_ = 0;
  end_ = live;
}

void SampleWindow::Append(const float* src, size_t n) {
  if (n == 0) return;
  if (store_.size() - end_ < n) MakeRoom(n);
  std::memcpy(store_.data() + end_, src, n * sizeof(float));
  end_ += n;
}

void SampleWindow::AppendKeepLast(const float* src, size_t n, size_t keep) {
  if (n >= keep) {
    Clear();
    Append(src + (n - keep), keep);
    return;
  }
  // Fewer new samples than are kept: drop just enough of the oldest first.
  const size_t total = Size() + n;
  if (total > keep) begin_ += total - keep;
  Append(src, n);
}

bool operator==(const SampleWindow& a, const SampleWindow& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; });
}

}  // namespace Neuvane
