#include "views/spike_view_base.h"

namespace Neuvane {

void SpikeViewBase::OnAnalysisEvent(const AnalysisEvent&) {}
void SpikeViewBase::OnSpike(uint32_t, const AnalysisEvent&) {}
void SpikeViewBase::ClearAnalysis(bool) {}
void SpikeViewBase::AddUnitPane(uint32_t, const UnitDisplayInfo*) {}
void SpikeViewBase::RemoveUnitPane(int32_t) {}
void SpikeViewBase::UpdateDisplay() {}
HRESULT SpikeViewBase::OnSamplingInfo(IUnknown*) { return E_NOTIMPL; }
HRESULT SpikeViewBase::QueryOnlineRequirement(uint32_t, uint32_t, uint32_t, int32_t*) {
  return E_NOTIMPL;
}

}  // namespace Neuvane
