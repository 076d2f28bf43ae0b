/*
 * Turns recorded enhanced metafiles into METAFILEPICT memory blocks and checks the block's
 * contents, the failure results and who deletes the metafile. A helper records one line and
 * returns the handle, which a holder then takes over. Blocks that were created are released by the
 * tests themselves.
 */
#include "foundation/controls/metafile_picture.h"

#include <gtest/gtest.h>

#include "platform/win32/clipboard.h"

namespace {

// A null frame leaves the extent to be worked out from the drawing. Close ends the recording and
// passes the handle to the caller, who has to delete it or give it to a holder.
HENHMETAFILE RecordLine(const TRect* frame) {
  TMetaFileDC recorder(nullptr, frame, nullptr);
  recorder.MoveTo(10, 10);
  recorder.LineTo(200, 120);
  return recorder.Close();
}

TEST(EnhMetaFileHolder, PictureExtentsAreTheFrameCornerAsItStands) {
  const TRect frame(500, 300, 8000, 6000);  // 0.01 mm; left and top not 0
  EnhMetaFileHolder holder(RecordLine(&frame));
  ASSERT_NE(holder.metafile, nullptr);
  TScreenDC screen;
  HGLOBAL block = holder.CreateMetaFilePict(screen);
  ASSERT_NE(block, nullptr);
  const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(block));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->mm, MM_ANISOTROPIC);
  ENHMETAHEADER header{};
  ASSERT_NE(GetEnhMetaFileHeader(holder.metafile, sizeof header, &header), 0u);
  // With left and top above 0, right and bottom differ from width and height, so the comparisons
  // below can tell them apart: about 8000 against 7500 across.
  ASSERT_GT(header.rclFrame.left, 0);
  ASSERT_GT(header.rclFrame.top, 0);
  EXPECT_EQ(picture->xExt, header.rclFrame.right);
  EXPECT_EQ(picture->yExt, header.rclFrame.bottom);
  EXPECT_NE(picture->hMF, nullptr);
  GlobalUnlock(block);
  platform::DeleteMetaFilePict(block);
}

TEST(EnhMetaFileHolder, NoPictureFromNothingOrWithoutMemory) {
  TScreenDC screen;
  EXPECT_EQ(EnhMetaFileHolder().CreateMetaFilePict(screen), nullptr);

  TMetaFileDC recorder;  // records nothing
  EnhMetaFileHolder empty(recorder.Close());
  EXPECT_EQ(empty.CreateMetaFilePict(screen), nullptr);

  EnhMetaFileHolder holder(RecordLine(nullptr));
  // Allows no allocation, then one; null both times shows that a picture needs at least two. The
  // limit is lifted with -1 after each try, or later allocations would fail too.
  for (int successes : {0, 1}) {
    platform::FailGlobalAllocAfter(successes);
    EXPECT_EQ(holder.CreateMetaFilePict(screen), nullptr) << successes;
    platform::FailGlobalAllocAfter(-1);
  }
  HGLOBAL block = holder.CreateMetaFilePict(screen);
  EXPECT_NE(block, nullptr);
  platform::DeleteMetaFilePict(block);
}

TEST(EnhMetaFileHolder, DeletesOnlyAMetafileItStillOwns) {
  HENHMETAFILE kept = RecordLine(nullptr);
  {
    EnhMetaFileHolder holder(kept);
    EXPECT_TRUE(holder.owned);
    holder.owned = false;  // as when the clipboard took it
  }
  ENHMETAHEADER header{};
  // The metafile outlives the first holder because ownership was given up. The second holder keeps
  // ownership and deletes it, so the next header query returns 0.
  EXPECT_NE(GetEnhMetaFileHeader(kept, sizeof header, &header), 0u);
  { EnhMetaFileHolder holder(kept); }
  EXPECT_EQ(GetEnhMetaFileHeader(kept, sizeof header, &header), 0u);
}

}  // namespace
