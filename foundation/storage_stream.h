// Binary streams over the host's COM IStreams: StorageStreamBuf buffers an IStream as a
// std::streambuf, and StorageBinOStreamLite / StorageBinIStreamLite bundle stream and buffer
// into one stack object that writes or reads the header. The document's persistence uses them.
//
//   StorageBinOStreamLite out(stream);  out << int32_t(11);  if (FAILED(out.Close())) ...
#pragma once

#include <streambuf>

#include "foundation/bin_stream.h"
#include "platform/com/stream.h"

// StorageStreamBuf: a 1024-byte buffer over an IStream, holding either input read ahead or
// output not yet written. The IStream's own position stays where the buffer's contents begin
// (output) or end (input), so that no call is needed to answer positions or seek inside it.
class StorageStreamBuf : public std::streambuf, public QMK::InputSizeHint {
 public:
  static constexpr int kBufferSize = 1024;

  StorageStreamBuf() = default;
  ~StorageStreamBuf() override;
  StorageStreamBuf(const StorageStreamBuf&) = delete;
  StorageStreamBuf& operator=(const StorageStreamBuf&) = delete;

  // Open(): takes a reference on stream, its access mode and current position; null when
  // already open or when the stream cannot report its state.
  StorageStreamBuf* Open(IStream* stream);
  // Close(): writes pending output, hands unread input back (the IStream ends right after what
  // was consumed) and releases the IStream. False when any output since Open failed to reach
  // the IStream, now or earlier, or the position could not be given back.
  bool Close();
  bool IsOpen() const { return open_; }
  // The IStream while open, without a reference.
  IStream* Stream() const { return stream_; }
  // DiscardOutput(): forgets output not yet written, with its high-water mark.
  void DiscardOutput();
  // OutputFailed(): whether a write to the IStream failed since Open; output then stays refused.
  bool OutputFailed() const { return writeFailed_; }

  int64_t BytesLeft() override;

 protected:
  int_type underflow() override;
  int_type overflow(int_type c) override;
  int sync() override;
  // No user buffers: the buffer is part of the object.
  std::streambuf* setbuf(char*, std::streamsize) override { return nullptr; }
  // Every seek outside the buffer: synchronise, then move the IStream.
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

  // The logical position: where the next byte is read or written.
  int64_t CurrentPosition() const;
  // Where the IStream stands (see the class comment).
  int64_t StreamPosition() const { return streamPos_; }
  bool OutputPending() const;
  int HighWater() const { return highWater_; }
  void RaiseHighWater(int fill);
  // SeekStream(): the seek done on the IStream itself; -1 on failure.
  pos_type SeekStream(off_type offset, std::ios_base::seekdir dir);
  // Target(): the absolute target of a seek from the start or the current position; -1 when
  // it falls before the start or overflows.
  int64_t Target(off_type offset, std::ios_base::seekdir dir) const;

 private:
  static constexpr unsigned kReadable = 1;
  static constexpr unsigned kWritable = 2;

  IStream* stream_ = nullptr;
  int64_t streamPos_ = 0;
  int highWater_ = 0;  // output bytes the buffer holds, however far the write pointer went back
  unsigned mode_ = 0;
  bool open_ = false;
  bool writeFailed_ = false;
  bool readFailed_ = false;  // a failed IStream::Read ends the input for good
  char buffer_[kBufferSize] = {};
};

// StorageInStreamBuf: seeks inside the input already read move only the read pointer.
class StorageInStreamBuf : public StorageStreamBuf {
 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
};

// StorageOutStreamBuf: seeks inside the output not yet written move only the write pointer.
class StorageOutStreamBuf : public StorageStreamBuf {
 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                   std::ios_base::openmode which) override;
};

// StorageBinOStreamLite: a binary output stream over an IStream, starting with the header of
// the current version. State 4 when the IStream cannot be opened, 2 when the header cannot be
// written; nothing is written then.
class StorageBinOStreamLite : public QMK::BinOStream {
 public:
  explicit StorageBinOStreamLite(IStream* stream);
  // Closes the buffer; a failure is lost here, which is why savers call Close() first.
  ~StorageBinOStreamLite() override;

  // Close(): writes what is buffered and releases the IStream; S_OK only when everything
  // written since construction reached the IStream. Writes after it fail.
  HRESULT Close();
  // Starts over at position 0 with the buffer discarded and the IStream truncated, so that a
  // shorter rewrite leaves none of the old bytes behind it. The header is not written again.
  HRESULT Reset() override;

 private:
  StorageOutStreamBuf buffer_;
};

// StorageBinIStreamLite: a binary input stream over an IStream; the header is read at once.
// State 4 when the IStream cannot be opened (version 0 then).
class StorageBinIStreamLite : public QMK::BinIStream {
 public:
  explicit StorageBinIStreamLite(IStream* stream);
  ~StorageBinIStreamLite() override;

  // Close(): gives back unread input and releases the IStream; S_OK while the stream is good.
  HRESULT Close();

 private:
  StorageInStreamBuf buffer_;
};
