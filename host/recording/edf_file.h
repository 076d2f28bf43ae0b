// EdfFile: an open EDF, EDF+, BDF or BDF+ file: its header, read and checked once (EDFlib
// checks continuous files; the discontinuous form, which EDFlib refuses, is checked here), and
// the block decoder that turns one signal's data records into physical float samples at the
// fastest signal's rate, holding each sample of a slower signal. The EDF importer opens it;
// the recording's channels read it, through the block cache, with pread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/recording/block_cache.h"
#include "host/recording/channel_samples.h"

namespace Kymora {

// EdfSignal: a data signal (annotation signals are left out) and where its samples lie.
struct EdfSignal {
  std::string label;  // trimmed
  std::string units;  // trimmed
  int samplesPerRecord = 0;
  int64_t offset = 0;  // bytes into a data record
  int hold = 1;        // ticks each sample lasts
  // Physical value = bitValue * (offset + digital), as EDFlib computes it.
  double bitValue = 1.0;
  double physOffset = 0.0;
};

class EdfFile {
 public:
  // Open(): the file read and checked; throws ImportError with one line naming the damage
  // ("truncated: 1,234 of 2,000 data records").
  static std::shared_ptr<const EdfFile> Open(const std::string& path);
  ~EdfFile();
  EdfFile(const EdfFile&) = delete;
  EdfFile& operator=(const EdfFile&) = delete;

  const std::string& Path() const { return path_; }
  bool Discontinuous() const { return discontinuous_; }
  int64_t RecordCount() const { return recordCount_; }
  double RecordSeconds() const { return recordSeconds_; }
  int TicksPerRecord() const { return ticksPerRecord_; }
  double SecondsPerTick() const { return recordSeconds_ / ticksPerRecord_; }
  const std::vector<EdfSignal>& Signals() const { return signals_; }

  // Onsets(): each data record's start in seconds, from its time-keeping annotation (a
  // discontinuous file's only). Throws ImportError.
  std::vector<double> Onsets() const;

  // Decode(): count physical samples of data signal `signal`, from tick `from` counted from
  // the start of data record firstRecord. Throws SampleReadError (and keeps the reason).
  void Decode(int signal, int64_t firstRecord, int64_t from, size_t count, float* out) const;
  // Failure(): the first decode that failed; empty while none did.
  std::string Failure() const;

 private:
  EdfFile() = default;

  void ReadBytes(int64_t at, size_t count, unsigned char* out) const;
  void DecodeRun(const EdfSignal& signal, const unsigned char* bytes, int firstSample, int from,
                 int to, float* out) const;

  std::string path_;
  int fd_ = -1;
  bool bdf_ = false;
  bool discontinuous_ = false;
  int bytesPerSample_ = 2;
  int64_t headerBytes_ = 0;
  int64_t recordBytes_ = 0;
  int64_t recordCount_ = 0;
  double recordSeconds_ = 0.0;
  int ticksPerRecord_ = 0;
  std::vector<EdfSignal> signals_;
  int64_t annotationOffset_ = -1;  // the first annotation signal's, in a data record
  int annotationBytes_ = 0;
  mutable std::mutex failureMutex_;
  mutable std::string failure_;
};

// EdfSignalStore: one signal's samples over a run of data records, read in blocks through
// the cache.
class EdfSignalStore final : public SampleStore {
 public:
  EdfSignalStore(std::shared_ptr<const EdfFile> file, int signal, int64_t firstRecord,
                 int64_t recordCount, std::shared_ptr<BlockCache> cache);
  ~EdfSignalStore() override;

  int64_t Length() const override { return length_; }
  void Read(int64_t from, size_t count, float* out) const override;
  std::string Failure() const override { return file_->Failure(); }

  // BlockTicks(): the ticks of a block: whole data records of about 512 Ki ticks (2 MB of samples).
  int64_t BlockTicks() const { return blockTicks_; }

 private:
  BlockCache::Block LoadBlock(int64_t index) const;

  std::shared_ptr<const EdfFile> file_;
  int signal_;
  int64_t firstRecord_;
  int64_t length_;
  int64_t blockTicks_;
  std::shared_ptr<BlockCache> cache_;
  uint64_t storeId_;
};

// GroupedNumber(): a count with thousands separators ("1,234").
std::string GroupedNumber(int64_t value);

}  // namespace Kymora
