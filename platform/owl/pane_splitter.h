// The window library's pane splitter: a window that holds panes side by side with a bar
// between them that the user drags to share the width out anew. It takes one pane, or two
// split by a vertical bar; the Discriminator holds its scatter plot and spike plot in one.
//
//   auto* splitter = new TPaneSplitter(view, u"Spliter");
//   splitter->SetSplitterWidth(10);
//   splitter->SplitPane(left, nullptr, TPaneSplitter::psNone);       // once it exists
//   splitter->SplitPane(left, right, TPaneSplitter::psVertical, 0.5f);
#pragma once

#include "platform/owl/window.h"

class TPaneSplitter : public TWindow {
 public:
  // psVertical: the new pane beside the target, a vertical bar between them. psHorizontal
  // (one above the other) is not offered. psNone: the first pane, alone.
  enum TSplitDirection { psHorizontal, psVertical, psNone };

  // The bar's width when the constructor is given 0.
  static constexpr int kDefaultSplitterWidth = 4;

  // splitterWidth: the bar's width in pixels; 0 takes the default.
  explicit TPaneSplitter(TWindow* parent, LPCWSTR title = nullptr, int splitterWidth = 0,
                         TModule* module = nullptr);

  // SplitPane(): with psNone and no pane yet, target becomes the only pane (newPane unused);
  // with psVertical, target being the only pane, newPane goes to its right and target keeps
  // the share percent (0 to 1) of the width the bar leaves. The panes become the splitter's
  // children, created at once when it exists. False for anything else (a third pane, a
  // target that is not the pane, psHorizontal), which changes nothing.
  bool SplitPane(TWindow* target, TWindow* newPane, TSplitDirection direction,
                 float percent = 0.5f);

  int PaneCount() const;
  // The left (or only) pane and the right one; null where there is none.
  TWindow* LeftPane() const { return left_; }
  TWindow* RightPane() const { return right_; }

  int GetSplitterWidth() const { return barWidth_; }
  // SetSplitterWidth(): the bar's width (negative counts as 0); lays the panes out again.
  void SetSplitterWidth(int width);
  // The left pane's share of the width the bar leaves.
  float GetSplitFraction() const { return fraction_; }
  // BarRect(): the bar in client coordinates; empty without two panes.
  TRect BarRect() const;
  bool IsDragging() const { return dragging_; }

  // LayoutPanes(): the panes and the bar over the client area, the left pane
  // round(fraction × (width − bar)) wide.
  void LayoutPanes();
  // The bar in the button-face colour; the panes paint themselves.
  void Paint(TDC& dc, bool erase, TRect& rect) override;

 protected:
  void SetupWindow() override;

  void EvSize(uint sizeType, const TSize& size);
  void EvLButtonDown(uint modKeys, const TPoint& point);
  void EvMouseMove(uint modKeys, const TPoint& point);
  void EvLButtonUp(uint modKeys, const TPoint& point);
  void EvCaptureChanged(HWND hWndCapture);
  // The west-east arrows over the bar.
  bool EvSetCursor(HWND hWndCursor, uint codeHitTest, uint mouseMsg);

 private:
  // Adopt(): the pane as a visible child of this window, created when this one exists.
  void Adopt(TWindow* pane);
  // MoveBarTo(): the bar's left edge at x (kept inside the client area).
  void MoveBarTo(int x);

  TWindow* left_ = nullptr;   // children: deleted with the splitter
  TWindow* right_ = nullptr;
  int barWidth_;
  float fraction_ = 0.5f;
  bool dragging_ = false;
  int grabOffset_ = 0;  // from the bar's left edge to the press

  DECLARE_RESPONSE_TABLE(TPaneSplitter);
};
