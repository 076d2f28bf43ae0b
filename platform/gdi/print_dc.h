// Printer DCs: a DC made with a printer's driver or device name prints its pages into a PDF
// file (the document's output). The host's print service and the views' reference DCs use it.
#pragma once

#include "platform/gdi/gdi.h"

// Printer settings, as far as they are read here.
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr SHORT DMORIENT_PORTRAIT = 1;
constexpr SHORT DMORIENT_LANDSCAPE = 2;
constexpr SHORT DMPAPER_LETTER = 1;
constexpr SHORT DMPAPER_A4 = 9;

struct DEVMODEW {
  WCHAR dmDeviceName[32];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;  // which of the fields below count
  SHORT dmOrientation;
  SHORT dmPaperSize;
};

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;  // the PDF file the pages go to
  LPCWSTR lpszDatatype;
  DWORD fwType;
};

constexpr int SP_ERROR = -1;

// The printer: 600 dots per inch, 24 bits per pixel, DT_RASPRINTER, A4 portrait unless the
// settings ask for Letter or landscape. The printable area starts 100 dots (1/6 inch) into the
// page on every side: A4 is 4961 x 7016 dots of paper, HORZRES x VERTRES = 4761 x 6816 dots,
// HORZSIZE x VERTSIZE = 202 x 289 mm; Letter is 5100 x 6600 dots, 4900 x 6400 printable,
// 207 x 271 mm. Device (0, 0) is the printable area's top-left corner.
//
// StartDocW(): opens the PDF file lpszOutput (UTF-16 path); the job number (> 0), or SP_ERROR
// for an information context, a document already open, no output named (nothing is printed
// where nobody asked) or a file that cannot be made. Drawing reaches the file only between
// StartPage and EndPage. EndDoc() ends an open page and puts the file in place through the
// atomic file writer (a document without pages writes no file); AbortDoc() drops it. A file
// at the output path is replaced only by a complete document. Each answers > 0, or SP_ERROR
// out of order or when the file cannot be written, with the system's reason as the last
// error (ERROR_DISK_FULL, ERROR_WRITE_PROTECT, ...).
int StartDocW(HDC dc, const DOCINFOW* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
