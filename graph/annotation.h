// Annotations: the drawers inside a plot that react to the mouse. BasicAnnotation is the hover
// marker (a cross on the data item nearest the mouse, a caret on the plot edge when the item
// lies above or below it, with the item's hint text); BinAnnotation also tells its receivers
// when the text under a resting marker changed with the data (every histogram pane has one);
// ClickAnnotation hands clicks to its owner with an id (the scatter plot and the waveform
// overlay derive from it).
//
//   MGraph1::BinAnnotation hover;
//   hover.SetSource(&pane, 0, /*owned=*/false);
//   hover.AddReceiver(&pane);        // HintTextChangedMsg
//   drawer.AddAnnotation(&hover, false);
#pragma once

#include <cfloat>
#include <string>

#include "graph/graph_drawer.h"
#include "graph/message_system.h"

namespace MGraph1 {

class PlotData;

// Annotation: what the drawer asks of every annotation.
class Annotation : public GraphDrawer {
 public:
  // HandleClick(): a release within 2 pixels of the press; true stops the offer to the
  // annotations before this one.
  virtual bool HandleClick(const TRect& plotRect, unsigned keys, const TPoint& down,
                           const TPoint& up) = 0;  // 19
  // OnMouseMove(): the mouse in client pixels; true when the annotation must be drawn again.
  virtual bool OnMouseMove(int x, int y, const TRect& plotRect, const TRect& clipRect) = 0;  // 20
  // SetPointAt(): the same for a position in data units.
  virtual bool SetPointAt(double x, double y, const TRect& plotRect) = 0;  // 21
  // GetHintText(): the current hint text; false when there is none.
  virtual bool GetHintText(std::u16string& text) = 0;  // 22
  // ResetMarker(): forgets the marker drawn last (the window was repainted under it).
  virtual void ResetMarker() = 0;  // 23
  // IsInverting(): drawing the marker again removes it, so the drawer updates it in place.
  virtual bool IsInverting() = 0;  // 24
  // OnClick(): the click for the owner, with the annotation's id.
  virtual bool OnClick(int id, const TRect& plotRect, unsigned keys, const TPoint& down,
                       const TPoint& up) = 0;  // 25
};

// BasicAnnotation: the hover marker over a plot-data source.
class BasicAnnotation : public Annotation {
 public:
  // Deletes the source when it owns it.
  ~BasicAnnotation() override;

  // Draw(): the marker of a found hit inside the plot's columns. An inverting marker drawn
  // before is removed first, also when there is no hit any more.
  void Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) override;

  bool HandleClick(const TRect&, unsigned, const TPoint&, const TPoint&) override { return false; }
  // OnMouseMove(): asks the source for the item nearest the mouse. Also true when an inverting
  // marker is on the screen, so that the drawer lets Draw move or remove it.
  bool OnMouseMove(int x, int y, const TRect& plotRect, const TRect& clipRect) override;
  // SetPointAt(): asks the source for the item nearest (x, y); always true.
  bool SetPointAt(double x, double y, const TRect& plotRect) override;
  bool GetHintText(std::u16string& text) override;
  void ResetMarker() override { markerDrawn = false; }
  // IsInverting(): the mix mode is R2_NOT.
  bool IsInverting() override;
  bool OnClick(int, const TRect&, unsigned, const TPoint&, const TPoint&) override { return false; }

  // SetSource(): the source asked for hints, the series passed to it (also the click id) and
  // whether the annotation deletes it. An owned source it held before is deleted.
  void SetSource(PlotData* value, int seriesIndex, bool owned);

  int ropMode = 13;  // R2_COPYPEN
  int markerHalfSize = 3;
  int markerStyle = 1;  // 1: cross or caret; other values draw nothing
  bool hasPoint = false;
  double pointX = -DBL_MAX;  // data units
  double pointY = -DBL_MAX;
  std::u16string hintText;
  PlotData* source = nullptr;
  int series = -1;
  bool ownsSource = false;
  // The source reported an item under the mouse (a bin or a point), not just the nearest.
  bool hit = false;
  int lastMarkerX = 0;
  int lastMarkerY = 0;
  bool markerDrawn = false;

 protected:
  // Query(): the source's item for a hint record, as the hover and the re-query ask; the record
  // keeps the source's answer. False, with no point kept, when the source gives none.
  bool Query(HintInfo& record, const TRect& plotRect);
  void DrawMarker(HDC dc, int x, int y, const TRect& plotRect) const;
};

// HintTextChangedMsg: the text under a BinAnnotation's marker changed with the data.
struct HintTextChangedMsg : MessSys::Message {
  HintTextChangedMsg(int seriesId_, const std::u16string* text_)
      : seriesId(seriesId_), text(text_) {}
  int seriesId;                // the annotation's series
  const std::u16string* text;  // valid only during the send
};

// BinAnnotation: the hover marker of a histogram, which asks its source again when the data
// changed and tells its receivers when the item under the marker moved.
class BinAnnotation : public BasicAnnotation, public MessSys::MessageSender {
 public:
  void Draw(HDC dc, HDC attributeDc, TRect& plotRect, TRect& clipRect) override;
};

// ClickAnnotation: no hover; clicks go to the owner's OnClick with clickId.
class ClickAnnotation : public Annotation {
 public:
  bool HandleClick(const TRect& plotRect, unsigned keys, const TPoint& down,
                   const TPoint& up) override {
    return OnClick(clickId, plotRect, keys, down, up);
  }
  bool OnMouseMove(int, int, const TRect&, const TRect&) override { return false; }
  bool SetPointAt(double, double, const TRect&) override { return false; }
  bool GetHintText(std::u16string&) override { return false; }
  void ResetMarker() override {}
  bool IsInverting() override { return false; }

  int clickId = 0;
};

}  // namespace MGraph1
