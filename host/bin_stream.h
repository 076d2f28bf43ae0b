// HostBinStream: the host's binary stream over bytes in memory, handed to modules' persist
// objects to save into (IBinOutStream) or to load and rebuild from (IBinInStream): plain
// values little-endian, strings in the marked UTF-16 form; every slot answers E_FAIL once a
// read ran past the end (the error is sticky). The host saves calculation settings through
// it (host/kymo_file.cpp).
//
//   ComPtr<Kymora::HostBinStream> out = Kymora::HostBinStream::Make();
//   settings->Save(out.Get());  bytes = out->Bytes();
//   ComPtr<Kymora::HostBinStream> in = Kymora::HostBinStream::Make(bytes);
#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/com_object.h"
#include "sdk/bin_stream_interface.h"

namespace Kymora {

class HostBinStream final
    : public platform::ComObject<HostBinStream, IBinInStream, IBinOutStream> {
 public:
  // The version the stream reports: strings in the marked form.
  static constexpr int kVersion = 21;

  // Make(): a stream over the bytes, at position 0 (empty: one to write into).
  static ComPtr<HostBinStream> Make(std::vector<uint8_t> bytes = {});

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  bool Failed() const { return failed_; }

  // Both interfaces.
  HRESULT GetStatus() override;
  HRESULT GetPosition(int* position) override;
  HRESULT Seek(unsigned position) override;

  // IBinInStream
  HRESULT ReadByte(char* out) override;
  HRESULT Read16(void* out) override;
  HRESULT Read32(void* out) override;
  HRESULT ReadFloat(float* out) override;
  HRESULT ReadDouble(double* out) override;
  HRESULT ReadBytes(void* out, unsigned n) override;
  // The reserved slots of both interfaces.
  HRESULT Reserved12() override { return E_NOTIMPL; }
  HRESULT Reserved13() override { return E_NOTIMPL; }
  HRESULT Reserved14() override { return E_NOTIMPL; }
  HRESULT Reserved15() override { return E_NOTIMPL; }
  HRESULT Reserved16() override { return E_NOTIMPL; }
  HRESULT Reserved17() override { return E_NOTIMPL; }
  HRESULT Reserved18() override { return E_NOTIMPL; }
  // ReadString(): the marked form; E_FAIL for a damaged one (a check that does not match, a
  // length past the end).
  HRESULT ReadString(IQMKString** out) override;
  HRESULT GetVersion(int* version) override;
  HRESULT Read16Alt(void* out) override { return Read16(out); }
  HRESULT Read32Alt(void* out) override { return Read32(out); }
  HRESULT Read64(void* out) override;
  HRESULT Read64Alt(void* out) override { return Read64(out); }

  // IBinOutStream: writes at the position, overwriting or growing the bytes.
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT WriteByte(int value) override;
  HRESULT Write16(int value) override;
  HRESULT Write32(int value) override;
  HRESULT WriteFloat(float value) override;
  HRESULT WriteDouble(double value) override;
  HRESULT WriteBytes(const void* data, unsigned n) override;
  HRESULT WriteString(IQMKString* text) override;
  HRESULT Write64(const void* data) override;
  HRESULT Flush() override { return GetStatus(); }
  HRESULT Reset() override;

 private:
  friend class platform::ComObject<HostBinStream, IBinInStream, IBinOutStream>;
  explicit HostBinStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // Take(): n bytes from the position into out, or the stream fails with out unchanged.
  HRESULT Take(void* out, size_t n);
  HRESULT Put(const void* data, size_t n);

  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
  bool failed_ = false;
};

}  // namespace Kymora
