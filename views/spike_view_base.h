// SpikeViewBase: what the analysis document and its spike store call on every open analysis
// view (analysis events, unit panes, clearing, redrawing, the sampling queries). The views
// derive from it; the defaults are those of a view that shows no analysis.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "views/analysis_event.h"

namespace Neuvane {

struct UnitDisplayInfo;

class SpikeViewBase {
 public:
  virtual ~SpikeViewBase() = default;

  // OnAnalysisEvent(): every event of the analysis, in analysis order.
  virtual void OnAnalysisEvent(const AnalysisEvent& event);
  // OnSpike(): after OnAnalysisEvent for a spike (with its unit) and for a reference event
  // (with kReferenceUnitKey).
  virtual void OnSpike(uint32_t unitKey, const AnalysisEvent& event);
  // ClearAnalysis(): forgets what was binned; removePanes also deletes the unit panes.
  virtual void ClearAnalysis(bool removePanes);
  // AddUnitPane(): a pane for the unit; info supplies the defaults of its name and colour.
  virtual void AddUnitPane(uint32_t unitId, const UnitDisplayInfo* info);
  virtual void RemoveUnitPane(int32_t unitId);
  virtual void UpdateDisplay();
  // OnSamplingInfo(), QueryOnlineRequirement(): the document ignores the answers.
  virtual HRESULT OnSamplingInfo(IUnknown* hostObject);
  virtual HRESULT QueryOnlineRequirement(uint32_t a, uint32_t b, uint32_t c, int32_t* value);

 protected:
  SpikeViewBase() = default;
  SpikeViewBase(const SpikeViewBase&) = default;
  SpikeViewBase& operator=(const SpikeViewBase&) = default;
};

}  // namespace Neuvane
