// The comment's marker (analysis/comment_drawing.h): its rectangle at two resolutions, the
// hit test, the pens, brush and label text it draws on a recording DC, and the label fonts
// made once per (point size, dots per inch).
#include "analysis/comment_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/spike_comment.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_cairo.h"
#include "platform/gdi/gdi_recording.h"

namespace {

using Neuvane::KymoClient::EventDataCommentTP;

ComPtr<EventDataCommentTP> Comment(uint32_t colour) {
  const uint8_t event[16] = {};
  ComPtr<EventDataCommentTP> c(new EventDataCommentTP(nullptr, event, 1, {0, 0}, 0));
  c->colour = colour;
  return c;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

TEST(CommentDrawing, TheMarkerRectangleScalesWithTheAttributeDC) {
  ComPtr<EventDataCommentTP> c = Comment(0xFF);
  HDC screen = platform::CreateRecordingDC(200, 200);
  HDC printer = CreateICW(u"winspool", u"Office Printer", nullptr, nullptr);
  ASSERT_TRUE(printer);
  HDC highScreen = platform::CreateRecordingDC(200, 200, 192);
  const CommentDrawInfo info{24, 100, 40, 90, 0, 0};
  struct Case {
    const char* what;
    HDC attribute;
    RECT rect;
  } cases[] = {
      {"96 dpi: 7 pixels", screen, {97, 40, 104, 47}},
      {"192 dpi: 13 pixels", highScreen, {94, 40, 107, 53}},
      {"600 dpi: a = 18", printer, {82, 40, 119, 77}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    RECT r{};
    ASSERT_EQ(c->GetMarkerRect(screen, k.attribute, &info, &r), S_OK);
    EXPECT_EQ(r, k.rect);
    ASSERT_EQ(c->GetBounds(screen, k.attribute, &info, &r), S_OK);
    EXPECT_EQ(r, k.rect);
  }
  DeleteDC(printer);
  DeleteDC(highScreen);

  struct Hit {
    POINT point;
    uint32_t code;
    HRESULT hr;
  } hits[] = {{{100, 43}, 4, S_OK}, {{97, 40}, 4, S_OK}, {{104, 43}, 0, S_FALSE},
              {{100, 47}, 0, S_FALSE}, {{100, 39}, 0, S_FALSE}};
  for (const Hit& h : hits) {
    uint32_t code = 9;
    EXPECT_EQ(c->HitTest(screen, &info, &h.point, 0, &code), h.hr);
    EXPECT_EQ(code, h.code);
  }
  EXPECT_EQ(c->GetColour(false), 0xFFu);
  EXPECT_EQ(c->GetColour(true), 0u);
  DeleteDC(screen);
}

TEST(CommentDrawing, DrawGivesTheDropLineTheMarkerAndTheLabel) {
  ComPtr<EventDataCommentTP> c = Comment(RGB(0, 0, 255));
  HDC dc = platform::CreateRecordingDC(200, 200);

  // Marker only: the stock black pen and a brush of the event's colour.
  CommentDrawInfo info{24, 100, 40, 90, 0, 0};
  ASSERT_EQ(c->Draw(dc, dc, &info), S_OK);
  std::vector<std::string> lines = platform::RecordedLines(dc);
  EXPECT_TRUE(Contains(lines, "brush BS_SOLID RGB(0,0,255)"));
  EXPECT_TRUE(Contains(lines, "Ellipse(97,40,104,47)"));
  EXPECT_FALSE(Contains(lines, "LineTo"));
  EXPECT_FALSE(Contains(lines, "TextOutW"));

  // The drop line (alternate pixels on the screen), a black marker, the label at altBottom.
  platform::ClearRecording(dc);
  c->labelFlags = 1;
  c->text = u"unit 2";
  info.flags = kCommentLabel | 0x100000 | kCommentBlackMarker | kCommentUseAltBottom;
  info.altBottom = 70;
  SetTextColor(dc, RGB(1, 2, 3));
  SetTextAlign(dc, TA_BASELINE | TA_RIGHT);
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  platform::ClearRecording(dc);
  ASSERT_EQ(c->Draw(dc, dc, &info), S_OK);
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3)) << "the DC's text state put back";
  EXPECT_EQ(GetTextAlign(dc), UINT{TA_BASELINE | TA_RIGHT});
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
  lines = platform::RecordedLines(dc);
  const std::string text = platform::RecordingOf(dc)->Text();
  EXPECT_TRUE(Contains(lines, "PS_ALTERNATE")) << text;
  EXPECT_TRUE(Contains(lines, "RGB(192,192,192)")) << text;
  EXPECT_TRUE(Contains(lines, "MoveToEx(100,40)")) << text;
  EXPECT_TRUE(Contains(lines, "LineTo(100,70)")) << text;
  EXPECT_TRUE(Contains(lines, "brush BS_SOLID RGB(0,0,0)")) << text;
  EXPECT_TRUE(Contains(lines, "esc 900")) << text;
  // The label stands left of the marker by the rotated font's height and 2.
  const Neuvane::DPIFontMap::Entry& fonts = Neuvane::DPIFontMap::Get(dc, 10, 96);
  EXPECT_TRUE(Contains(lines, "TextOutW(" + std::to_string(100 - fonts.rotatedHeight - 2) +
                                  ",69,\"unit 2\")"))
      << text;

  // Unlabelled comments write no text even when the caller asks for labels.
  platform::ClearRecording(dc);
  c->labelFlags = 0;
  c->Draw(dc, dc, &info);
  EXPECT_FALSE(Contains(platform::RecordedLines(dc), "TextOutW"));
  DeleteDC(dc);
}

// Away from the screen (a printer as the attribute DC) the drop line is a dotted geometric pen
// as wide as the resolution asks, and everything selected is put back.
TEST(CommentDrawing, AwayFromTheScreenTheDropLineIsDotted) {
  ComPtr<EventDataCommentTP> c = Comment(RGB(10, 20, 30));
  HDC dc = platform::CreateRecordingDC(200, 200);
  HDC printer = CreateICW(u"winspool", u"Office Printer", nullptr, nullptr);
  const CommentDrawInfo info{24, 100, 40, 90, 0, 0x800000};
  c->Draw(dc, printer, &info);
  EXPECT_EQ(platform::RecordedLines(dc),
            (std::vector<std::string>{
                "SelectObject(extpen PS_GEOMETRIC|PS_DOT 6 RGB(192,192,192))",  // 600 / 96
                "MoveToEx(100,40)", "LineTo(100,90)",
                "SelectObject(pen PS_SOLID 0 RGB(0,0,0))",  // the DC's own pen again
                "SelectObject(pen PS_SOLID 0 RGB(0,0,0))",  // the stock black pen
                "SelectObject(brush BS_SOLID RGB(10,20,30))", "Ellipse(82,40,119,77)",
                "SelectObject(brush BS_SOLID RGB(255,255,255))",
                "SelectObject(pen PS_SOLID 0 RGB(0,0,0))"}));
  DeleteDC(printer);
  DeleteDC(dc);
}

// What a person sees: on an image, the marker filled with the event's colour inside its black
// outline, the drop line of alternate grey pixels below it, the label written upwards to its
// left.
TEST(CommentDrawing, ThePictureShowsTheMarkerTheDropLineAndTheLabel) {
  ComPtr<EventDataCommentTP> c = Comment(RGB(0, 0, 255));
  c->labelFlags = 1;
  c->text = u"unit 2";
  HDC dc = platform::CreateImageDC(200, 200);
  ASSERT_TRUE(dc);
  const CommentDrawInfo info{24, 100, 40, 190, 0, kCommentLabel | 0x100000};
  ASSERT_EQ(c->Draw(dc, dc, &info), S_OK);

  EXPECT_EQ(GetPixel(dc, 100, 43), RGB(0, 0, 255)) << "the marker's middle";
  EXPECT_EQ(GetPixel(dc, 100, 40), RGB(0, 0, 0)) << "its outline";
  EXPECT_EQ(GetPixel(dc, 106, 43), RGB(255, 255, 255)) << "beside it";
  int grey = 0, white = 0;
  for (int y = 60; y < 180; ++y) {
    const COLORREF p = GetPixel(dc, 100, y);
    grey += p == RGB(192, 192, 192);
    white += p == RGB(255, 255, 255);
  }
  EXPECT_EQ(grey, 60) << "every other pixel of the drop line";
  EXPECT_EQ(white, 60);
  // The label: ink left of the marker, above its base line, nowhere right of the line.
  const Neuvane::DPIFontMap::Entry& fonts = Neuvane::DPIFontMap::Get(dc, 10, 96);
  int labelInk = 0, strayInk = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      const COLORREF p = GetPixel(dc, x, y);
      if (p == RGB(255, 255, 255) || p == RGB(192, 192, 192)) continue;
      if (x < 100 - 2 && x >= 100 - fonts.rotatedHeight - 2 && y < 190) {
        ++labelInk;
      } else if (!(x >= 97 && x < 104 && y >= 40 && y < 47)) {
        ++strayInk;
      }
    }
  }
  EXPECT_GT(labelInk, 20);
  EXPECT_EQ(strayInk, 0);
  DeleteDC(dc);
}

TEST(CommentDrawing, LabelFontsAreMadeOncePerSizeAndResolution) {
  HDC dc = platform::CreateRecordingDC(10, 10);
  const Neuvane::DPIFontMap::Entry& a = Neuvane::DPIFontMap::Get(dc, 31, 96);
  const size_t count = Neuvane::DPIFontMap::Size();
  EXPECT_EQ(&Neuvane::DPIFontMap::Get(dc, 31, 96), &a);
  EXPECT_EQ(Neuvane::DPIFontMap::Size(), count);
  Neuvane::DPIFontMap::Get(dc, 31, 97);
  EXPECT_EQ(Neuvane::DPIFontMap::Size(), count + 1);
  EXPECT_GT(a.rotatedHeight, 0);
  EXPECT_EQ(a.rotatedHeight, a.uprightHeight);
  DeleteDC(dc);
}

}  // namespace
