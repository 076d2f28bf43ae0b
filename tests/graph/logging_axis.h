// A host axis for the drawer's tests: every IAxis call it gets is written into a shared log
// as text ("x.SetInterval(3,2)"), and its answers are set by the test.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "foundation/qmk_string.h"
#include "platform/com/com_object.h"
#include "sdk/axis.h"

namespace graph_test {

using Log = std::vector<std::string>;

class LoggingAxis : public platform::ComObject<LoggingAxis, IAxis> {
 public:
  // The log is kept by reference, so it must outlive the axis and its clones.
  static ComPtr<LoggingAxis> Make(std::string name, Log& log) {
    return ComPtr<LoggingAxis>::Adopt(static_cast<LoggingAxis*>(Create(std::move(name), log)));
  }

  // Answers.
  AxisTransform pixelTransform{1.0, 0.0};
  // With a failure code here, GetPixelTransform leaves the caller's transform as it was;
  // marginResult works the same way for MeasureMargin.
  HRESULT pixelTransformResult = S_OK;
  int32_t margin = 0;
  HRESULT marginResult = S_OK;
  // SetFlags2 overwrites this and GetFlags2 reads it back, so unlike the first set of flags it
  // remembers what it was given.
  int32_t flags2 = 0;
  bool answersFullInterface = true;  // QueryInterface for IAxis

  // Refuses only IAxis; other interface ids still go to the base class.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IAxis::kIid && !answersFullInterface) {
      if (out) *out = nullptr;
      return E_NOINTERFACE;
    }
    return ComObject::QueryInterface(iid, out);
  }

  // A null argument is written as a dash, so two nulls on axis x give x.SetUnits(-,-).
  HRESULT SetUnits(const AxisTransform* transform, IQMKString* text) override {
    Write("SetUnits(" + (transform ? Pair(transform->scale, transform->offset) : "-") + "," +
          (text ? Text(text) : "-") + ")");
    return S_OK;
  }
  // Either output may be null. The text comes back null, so the caller has nothing to release.
  HRESULT GetUnits(AxisTransform* transform, IQMKString** text) override {
    Write("GetUnits");
    if (transform) *transform = AxisTransform{};
    if (text) *text = nullptr;
    return S_OK;
  }
  HRESULT SetInterval(const double maxMin[2]) override {
    Write("SetInterval(" + Number(maxMin[0]) + "," + Number(maxMin[1]) + ")");
    return S_OK;
  }
  HRESULT GetInterval(double maxMin[2]) override {
    Write("GetInterval");
    // Answers 0 to 1, maximum first, whatever SetInterval was given; that call is logged but its
    // values are not kept.
    maxMin[0] = 1.0;
    maxMin[1] = 0.0;
    return S_OK;
  }
  HRESULT SetRect(const RECT* r) override {
    Write("SetRect(" + Number(r->left) + "," + Number(r->top) + "," + Number(r->right) + "," +
          Number(r->bottom) + ")");
    return S_OK;
  }
  HRESULT GetPixelTransform(void*, AxisTransform* inOut) override {
    Write("GetPixelTransform");
    if (SUCCEEDED(pixelTransformResult)) *inOut = pixelTransform;
    return pixelTransformResult;
  }
  HRESULT MeasureMargin(int32_t mode, HDC, int32_t, int32_t* out) override {
    Write("MeasureMargin(" + Number(mode) + ")");
    if (SUCCEEDED(marginResult)) *out = margin;
    return marginResult;
  }
  // Writes no line and fills no output; the two observer calls below do the same.
  HRESULT GetGridSpacing(void*, double*, double*) override { return E_NOTIMPL; }
  HRESULT SetTitle(IQMKString* title) override {
    Write("SetTitle(" + Text(title) + ")");
    return S_OK;
  }
  // VARIANT_TRUE is -1, so a true option is logged as SetOption(-1).
  HRESULT SetOption(VARIANT_BOOL option) override {
    Write("SetOption(" + Number(option) + ")");
    return S_OK;
  }
  HRESULT Draw(HDC, HDC, int32_t parts) override {
    Write("Draw(" + Number(parts) + ")");
    return S_OK;
  }
  HRESULT SetAutoScaleExtent(const double maxMin[2]) override {
    Write("SetAutoScaleExtent(" + Number(maxMin[0]) + "," + Number(maxMin[1]) + ")");
    return S_OK;
  }
  HRESULT AddObserver(IDragScaleObserver*) override { return E_NOTIMPL; }
  HRESULT RemoveObserver(IDragScaleObserver*) override { return E_NOTIMPL; }
  HRESULT SetBounds(double max, double min) override {
    Write("SetBounds(" + Number(max) + "," + Number(min) + ")");
    return S_OK;
  }
  HRESULT SetMinSpan(double span, double second) override {
    Write("SetMinSpan(" + Number(span) + "," + Number(second) + ")");
    return S_OK;
  }
  HRESULT SetFlags1(int32_t flags) override {
    Write("SetFlags1(" + Number(flags) + ")");
    return S_OK;
  }
  // Answers 0 even after SetFlags1, so a caller that reads the flags and writes them back starts
  // from a clear value each time.
  HRESULT GetFlags1(int32_t* out) override {
    Write("GetFlags1");
    *out = 0;
    return S_OK;
  }
  HRESULT GetFlags2(int32_t* out) override {
    Write("GetFlags2");
    *out = flags2;
    return S_OK;
  }
  HRESULT SetFlags2(int32_t flags) override {
    Write("SetFlags2(" + Number(flags) + ")");
    flags2 = flags;
    return S_OK;
  }
  HRESULT Clone(int32_t reserved, IAxis** out) override {
    Write("Clone(" + Number(reserved) + ")");
    // The clone writes to the same log with a quote mark after its name, so drawing part 1 on a
    // clone of x reads x'.Draw(1). It starts with the default answers, not with those set on this
    // axis.
    auto copy = Make(name_ + "'", log_);
    *out = copy.Detach();
    // Detach has given up the reference, so the caller now owns the clone and must release it.
    return S_OK;
  }

 private:
  // The base class creates the object and needs access to the private constructor.
  friend class platform::ComObject<LoggingAxis, IAxis>;
  LoggingAxis(std::string name, Log& log) : name_(std::move(name)), log_(log) {}

  template <class T>
  static std::string Number(T value) {
    // A stream prints six significant digits by default, so 2.0 is logged as 2 and 1.0 / 3 as
    // 0.333333; expected lines have to be written that way.
    std::ostringstream text;
    text << value;
    return text.str();
  }
  static std::string Pair(double a, double b) { return "{" + Number(a) + "," + Number(b) + "}"; }
  static std::string Text(IQMKString* text) {
    std::string narrow;
    // Cuts each UTF-16 unit down to one char, so only ASCII text is logged as it was.
    for (char16_t c : QMK::String(text).View()) narrow += static_cast<char>(c);
    return narrow;
  }
  void Write(const std::string& call) { log_.push_back(name_ + "." + call); }

  std::string name_;
  // Axes that share one log show the order of calls between them, not just within each.
  Log& log_;
};

}  // namespace graph_test
