// Enhanced metafiles: recordings of GDI calls that play into any DC (scaled to a rectangle),
// save as SVG and travel as bytes; the Windows-metafile picture (METAFILEPICT) the clipboard's
// CF_METAFILEPICT carries. The views copy their pictures through these.
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_recording.h"
#include "platform/win32/resources.h"

struct HENHMETAFILE__;
struct HMETAFILE__;
using HENHMETAFILE = HENHMETAFILE__*;
using HMETAFILE = HMETAFILE__*;

constexpr DWORD EMR_HEADER = 1;
constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;

// The header as GetEnhMetaFileHeader fills it. Bounds are in reference-device pixels, the
// frame in 0.01 mm, both with right and bottom inclusive.
struct ENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECT rclBounds;
  RECT rclFrame;
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;    // GetEnhMetaFileBits' size
  DWORD nRecords;  // the calls, with a header and an end record as a file counts them
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZE szlDevice;       // reference device, pixels
  SIZE szlMillimeters;  // reference device, millimetres
};

struct METAFILEPICT {
  LONG mm;    // mapping mode, MM_ANISOTROPIC for pictures that scale
  LONG xExt;  // picture size in 0.01 mm
  LONG yExt;
  HMETAFILE hMF;
};

// CreateEnhMetaFileW(): a DC that records; it measures and answers GetDeviceCaps as the
// reference DC (null: the screen). frame (0.01 mm) sets the picture's frame; without one it is
// the bounds of what was drawn. With a file name the closed metafile is also written there,
// in our own byte format (GetEnhMetaFileBits), not the Windows one, through the atomic file
// writer.
HDC CreateEnhMetaFileW(HDC reference, LPCWSTR fileName, const RECT* frame, LPCWSTR description);
// CloseEnhMetaFile(): ends the recording and deletes the DC; null for a DC that is not an
// enhanced-metafile DC, or for a file that cannot be written (the system's reason as the last
// error, the file at the path as it was).
HENHMETAFILE CloseEnhMetaFile(HDC dc);
// PlayEnhMetaFile(): plays the records into dc, the frame scaled onto rect (logical units of
// dc); the DC's selections, modes and clipping are as before afterwards, and the metafile's
// own clipping stays within dc's.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);
// GetEnhMetaFileHeader(): with a null header the size needed; 0 for a bad handle or a size
// too small.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
// CopyEnhMetaFileW(): a copy in memory (null file name) or written to the file as well; null
// when the file cannot be written, as CloseEnhMetaFile.
HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE metafile, LPCWSTR fileName);
HENHMETAFILE GetEnhMetaFileW(LPCWSTR fileName);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
// GetEnhMetaFileBits(): the metafile as bytes (size needed with null data, 0 when data is too
// small); SetEnhMetaFileBits() reads them back, null for bytes that are not such a metafile.
UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data);
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data);

// GetWinMetaFileBits(): the bytes of a Windows-metafile stand-in in mapMode (MM_ANISOTROPIC,
// MM_ISOTROPIC: it sets its window origin and extent to the frame, so a player scales it by its
// viewport; MM_TEXT: as recorded). Size needed with null data; 0 for a bad handle, another
// mapping mode, data too small, or a metafile that records nothing.
UINT GetWinMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* data, INT mapMode, HDC reference);
// SetMetaFileBitsEx(): a Windows metafile from those bytes; null for anything else.
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data);
// SetWinMetaFileBits(): an enhanced metafile from those bytes, framed by picture (its extents
// in 0.01 mm when mm is MM_ANISOTROPIC or MM_ISOTROPIC), or by its own window extent.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC reference,
                                const METAFILEPICT* picture);
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* data);
// PlayMetaFile(): plays in dc's current mapping (the caller sets the viewport); dc's state is
// as before afterwards.
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);
BOOL DeleteMetaFile(HMETAFILE metafile);

namespace platform {

// SaveEnhMetaFileAsSvg(): the metafile played into an SVG file the size of its frame in
// reference pixels. False for a bad handle or a file that cannot be written (see CloseSvgDC).
bool SaveEnhMetaFileAsSvg(HENHMETAFILE metafile, const std::string& path);
// EnhMetaFileRecords(): the records, as a recording DC would have logged them; empty for a
// bad handle.
std::vector<GdiRecord> EnhMetaFileRecords(HENHMETAFILE metafile);
std::vector<std::string> EnhMetaFileLines(HENHMETAFILE metafile);
// CreateMetaFilePict(): the CF_METAFILEPICT form of an enhanced metafile: a fixed global block
// holding a METAFILEPICT {MM_ANISOTROPIC, the frame's right and bottom (0.01 mm), a Windows
// metafile of the records}. Null, with everything made on the way freed, for a bad handle, a
// metafile that records nothing, or memory that cannot be had.
HGLOBAL CreateMetaFilePict(HENHMETAFILE metafile, HDC reference);
// DeleteMetaFilePict(): frees such a block and the metafile in it.
void DeleteMetaFilePict(HGLOBAL picture);

}  // namespace platform
