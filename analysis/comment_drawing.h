// Label fonts of comments: DPIFontMap keeps one rotated and one upright dialog font per
// (point size, dots per inch), made on first use and kept until process exit, so that
// drawing many comments makes no fonts. The comment's drawing slots use it.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "platform/owl/gdi.h"

namespace Neuvane {

class DPIFontMap {
 public:
  struct Entry {
    std::unique_ptr<TFont> rotated;  // escapement 900: text running upwards
    std::unique_ptr<TFont> upright;
    int rotatedHeight = 0;
    int uprightHeight = 0;
  };

  // Get(): the entry of (pointSize, dpi), its fonts made for dc when it is new.
  static const Entry& Get(HDC dc, int pointSize, int dpi);
  // Size(): the entries made so far.
  static size_t Size();
};

}  // namespace Neuvane
