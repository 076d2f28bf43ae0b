#include "foundation/controls/metafile_picture.h"

EnhMetaFileHolder::~EnhMetaFileHolder() {
  if (owned && metafile) DeleteEnhMetaFile(metafile);
}

HGLOBAL EnhMetaFileHolder::CreateMetaFilePict(const TDC& reference) const {
  // Every step is checked there: an empty metafile or a failed allocation gives null rather
  // than a picture that is not one.
  return metafile ? platform::CreateMetaFilePict(metafile, reference.GetHDC()) : nullptr;
}
