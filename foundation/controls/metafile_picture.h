// The enhanced metafile of a view's clipboard picture and the METAFILEPICT block that the
// clipboard's CF_METAFILEPICT format needs for it. The views' copy commands use it.
#pragma once

#include "platform/gdi/metafile.h"
#include "platform/owl/dc.h"

// EnhMetaFileHolder: an enhanced metafile and whether it is still ours to delete (the views
// clear the flag once the clipboard has taken it).
class EnhMetaFileHolder {
 public:
  EnhMetaFileHolder() = default;
  explicit EnhMetaFileHolder(HENHMETAFILE handle) : owned(handle != nullptr), metafile(handle) {}
  ~EnhMetaFileHolder();
  EnhMetaFileHolder(const EnhMetaFileHolder&) = delete;
  EnhMetaFileHolder& operator=(const EnhMetaFileHolder&) = delete;

  // CreateMetaFilePict(): a fixed global block holding the METAFILEPICT of the metafile
  // (MM_ANISOTROPIC, extents = the frame's right and bottom in 0.01 mm) for the clipboard,
  // measured against reference; the holder keeps the enhanced metafile. Null when there is no
  // metafile, it records nothing or memory runs out.
  HGLOBAL CreateMetaFilePict(const TDC& reference) const;

  bool owned = false;
  HENHMETAFILE metafile = nullptr;
};
