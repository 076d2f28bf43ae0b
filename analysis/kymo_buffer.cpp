/*
 * Opens a sample reader from the host's recording object for this one call and drops it again
 * before returning. The buffer is laid down front to back: zeros for ticks before the record, then
 * whatever the reader delivers, then zeros for the rest.
 */
#include "analysis/kymo_buffer.h"

#include <algorithm>
#include <climits>

namespace Neuvane {

void KymoBuffer::Read(TickPosition start, std::vector<float>& buffer) {
  const size_t n = buffer.size();
  // In 64 bits: -INT32_MIN does not fit in 32.
  size_t skip = 0;
  // With start.tick -3 and 10 samples wanted, skip is 3: three zeros come first, and tick 0 lands
  // at index 3.
  if (start.tick < 0) {
    skip = static_cast<size_t>(-int64_t{start.tick});
    start.tick = 0;
  }
  if (skip >= n) return;
  std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(skip), 0.0f);

  reader_.Reset();
  ComPtr<IRecordingData> data;
  if (source_) source_->QueryInterface(IRecordingData::kIid, data.OutVoid());
  ComPtr<IUnknown> opened;
  HRESULT hr = E_FAIL;
  if (data)
    hr = data->CreateSampleReader(channelKind_, channel_, start, INT32_MAX, 0, opened.Out());
  if (opened && hr != S_FALSE && SUCCEEDED(hr)) reader_ = opened.As<IFloatSampleSource>();
  if (!reader_) {
    buffer.clear();
    return;
  }

  size_t filled = skip;
  while (filled < n) {
    const int32_t want = static_cast<int32_t>(std::min<size_t>(n - filled, INT32_MAX));
    int32_t got = 0;
    const HRESULT readResult = reader_->Read(want, buffer.data() + filled, &got);
    // A reader that reports more than it was asked for delivered no more than that.
    got = std::clamp(got, 0, want);
    filled += static_cast<size_t>(got);
    // A short read with S_OK goes round again; only an empty read or another result ends the data.
    if (got == 0 || readResult != S_OK) break;
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(filled), buffer.end(), 0.0f);
  reader_.Reset();
}

}  // namespace Neuvane
