// IBinInStream and IBinOutStream: the binary settings streams that the host and the module hand
// each other (calculation settings, document settings). The module's QMK::BinIStream and
// QMK::BinOStream implement them; every slot answers S_OK while the stream is good, E_FAIL after.
#pragma once

#include "platform/com/unknown.h"
#include "sdk/qmk_string_interface.h"

// Reserved slots keep the later ones in place; implementations answer them E_NOTIMPL.
struct IBinInStream : IUnknown {
  static constexpr IID kIid = MakeGuid("{C5CEC177-4E09-4B8C-9958-47CF72E0F29B}");
  using Base = IUnknown;
  // The stream's state alone: S_OK while good.
  virtual HRESULT GetStatus() = 0;                         // 3
  // Byte position truncated to 32 bits; -1 (and the stream in error) when unknown.
  virtual HRESULT GetPosition(int* position) = 0;          // 4
  virtual HRESULT Seek(unsigned position) = 0;             // 5
  // The next byte; 0 when none could be read.
  virtual HRESULT ReadByte(char* out) = 0;                 // 6
  // Fixed-size reads leave the caller's memory unchanged when they fail.
  virtual HRESULT Read16(void* out) = 0;                   // 7
  virtual HRESULT Read32(void* out) = 0;                   // 8
  // 0 when nothing could be read.
  virtual HRESULT ReadFloat(float* out) = 0;               // 9
  virtual HRESULT ReadDouble(double* out) = 0;             // 10
  virtual HRESULT ReadBytes(void* out, unsigned n) = 0;    // 11
  virtual HRESULT Reserved12() = 0;                        // 12
  virtual HRESULT Reserved13() = 0;                        // 13
  virtual HRESULT Reserved14() = 0;                        // 14
  virtual HRESULT Reserved15() = 0;                        // 15
  virtual HRESULT Reserved16() = 0;                        // 16
  virtual HRESULT Reserved17() = 0;                        // 17
  // A string in the stream's form, with one reference for the caller.
  virtual HRESULT ReadString(IQMKString** out) = 0;        // 18
  virtual HRESULT GetVersion(int* version) = 0;            // 19
  // Slots 20, 21 and 23 repeat the reads of slots 7, 8 and 22.
  virtual HRESULT Read16Alt(void* out) = 0;                // 20
  virtual HRESULT Read32Alt(void* out) = 0;                // 21
  virtual HRESULT Read64(void* out) = 0;                   // 22
  virtual HRESULT Read64Alt(void* out) = 0;                // 23
};

struct IBinOutStream : IUnknown {
  static constexpr IID kIid = MakeGuid("{811EFAA8-05D4-495D-8711-4B55409D2D6D}");
  using Base = IUnknown;
  virtual HRESULT GetStatus() = 0;                                 // 3
  virtual HRESULT GetPosition(int* position) = 0;                  // 4
  // Moves the output to an absolute byte position.
  virtual HRESULT Seek(unsigned position) = 0;                     // 5
  virtual HRESULT Reserved6() = 0;                                 // 6
  virtual HRESULT WriteByte(int value) = 0;                        // 7
  // The low 2 bytes.
  virtual HRESULT Write16(int value) = 0;                          // 8
  virtual HRESULT Write32(int value) = 0;                          // 9
  virtual HRESULT WriteFloat(float value) = 0;                     // 10
  virtual HRESULT WriteDouble(double value) = 0;                   // 11
  virtual HRESULT WriteBytes(const void* data, unsigned n) = 0;    // 12
  virtual HRESULT Reserved13() = 0;                                // 13
  virtual HRESULT Reserved14() = 0;                                // 14
  virtual HRESULT Reserved15() = 0;                                // 15
  virtual HRESULT Reserved16() = 0;                                // 16
  virtual HRESULT Reserved17() = 0;                                // 17
  virtual HRESULT Reserved18() = 0;                                // 18
  // The string in the stream's form; null writes the empty string.
  virtual HRESULT WriteString(IQMKString* text) = 0;               // 19
  virtual HRESULT Write64(const void* data) = 0;                   // 20
  // Hands buffered output to the storage.
  virtual HRESULT Flush() = 0;                                     // 21
  // Starts the output again at position 0.
  virtual HRESULT Reset() = 0;                                     // 22
};
