// The analysis document as the host's online data sink: with "Analyze while sampling" on, the
// current channel is analysed block by block as the host samples it, each arrival of samples
// adding the events found after the last one the block added; the host's online queries go on
// to the views.
#include <algorithm>
#include <climits>

#include "analysis/document_texts.h"
#include "analysis/spike_doc.h"
#include "platform/owl/window.h"
#include "resources/module_strings.h"
#include "views/analysis_view.h"
#include "views/discriminator/discriminator_view.h"

namespace Neuvane {
namespace {

// The recording data's question for the record sampling writes.
constexpr uint32_t kSamplingRecordQuery = 0xC0000000;
constexpr int32_t kNoRequirement = INT32_MIN;  // 0x80000000
constexpr int32_t kFixedValue = 200;

}  // namespace

HRESULT SpikeDoc::CanSample(IQMKString** message, VARIANT_BOOL* can) {
  if (message) *message = nullptr;
  if (can) *can = VARIANT_TRUE;
  try {
    const DetectionSettingsRecord& record = RecordOf(CurrentChannel());
    if (!record.dataSourceIsSelection || !settings->analyzeWhileSampling) return S_OK;
    static const QMK::String refusal = DocumentText(StringId::kSamplingSelectionOnline);
    if (message) {
      *message = refusal.Rep();
      (*message)->AddRef();
    }
    if (can) *can = VARIANT_FALSE;
    return E_FAIL;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

HRESULT SpikeDoc::OnSamplingStarted() {
  try {
    const int32_t channel = CurrentChannel();
    if (settings->analyzeWhileSampling) {
      // A missing record starts with the empty range {0, 0} .. {0, 0}.
      RecordOf(channel).analysed = true;
      RedetectAllChannels();
    }
    sampling = true;
    redetectPending = false;
    if (settings->analyzeWhileSampling) {
      onlineActive = true;
      UpdateAllViews();
      GetDetectorCalc(channel);
    }
    if (auto* discriminator = dynamic_cast<DiscriminatorViewEx*>(views[kDiscriminatorKind].view)) {
      discriminator->UpdateDisplay();
      discriminator->UpdateUnitButtons();
    }
    return S_OK;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

HRESULT SpikeDoc::OnBlockStarted(uint32_t, uint32_t, int32_t hostValue, const void*, uint64_t,
                                 int32_t, VARIANT_BOOL analyse) {
  try {
    blockAnalysed = analyse;
    blockInProgress = true;
    samplesInBlock = 0;
    onlineFrom = BlockStreamTicks{};
    onlineStimulus = kNoChannel;
    onlineReference = kNoChannel;
    IRecordingData* data = RecordingData();
    int32_t record = 0;
    if (!data || FAILED(data->GetSamplingRecord(kSamplingRecordQuery, &record, hostValue))) {
      // Without its record the block is not analysed at all: no arrival may read another
      // record in its name, and no block-end event may follow a start that was never sent.
      blockAnalysed = VARIANT_FALSE;
      return E_FAIL;
    }
    samplingRecord = record;
    if (blockAnalysed && settings->IsAnalyzedOnline(CurrentChannel())) {
      const auto calc = spikeData->DetectorCalcs().find(CurrentChannel());
      const ChannelRef detector =
          calc != spikeData->DetectorCalcs().end() ? calc->second : kNoChannel;
      spikeData->BeginBlock(detector, samplingRecord, 0);
    }
    NotifyDataPadChanged();
    return S_OK;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

HRESULT SpikeDoc::OnDataArrived(int32_t newSamples) {
  try {
    // The count is the host's: a negative one adds nothing, and the total saturates.
    samplesInBlock = static_cast<int32_t>(
        std::min<int64_t>(int64_t{samplesInBlock} + std::max(newSamples, 0), INT32_MAX));
    const int32_t channel = CurrentChannel();
    if (!blockInProgress || !settings->IsAnalyzedOnline(channel) || !blockAnalysed) return S_OK;
    const auto calc = spikeData->DetectorCalcs().find(channel);
    const ChannelRef detector =
        calc != spikeData->DetectorCalcs().end() ? calc->second : kNoChannel;
    // A source is looked up by counting its events over the recording: once found it is kept
    // for the rest of the block rather than counted again at every arrival.
    if (onlineStimulus.index == kNoChannel.index) onlineStimulus = ResolveStimulusSource(channel);
    if (onlineReference.index == kNoChannel.index)
      onlineReference = ResolveReferenceSource(channel);
    BlockStreamTicks last{onlineFrom.spikes - 1, onlineFrom.stimulus - 1, onlineFrom.reference - 1};
    int32_t count = 0;
    const bool done = ReadBlock(detector, onlineStimulus, onlineReference, samplingRecord,
                                onlineFrom, samplesInBlock, count, &last);
    // Every event up to the last one added is the block's now; the next arrival reads on.
    onlineFrom = BlockStreamTicks{last.spikes + 1, last.stimulus + 1, last.reference + 1};
    if (done) UpdateAllViews();
    return S_OK;
  } catch (...) {
    // Sampling goes on whatever became of the analysis.
    return S_OK;
  }
}

HRESULT SpikeDoc::OnBlockEnded(uint32_t, uint32_t) {
  try {
    OnDataArrived(0);
    blockInProgress = false;
    // Only a block that was opened is closed: no end without its start.
    if (settings->IsAnalyzedOnline(CurrentChannel()) && blockAnalysed && spikeData->InBlock())
      spikeData->EndBlock(samplesInBlock);
    NotifyDataPadChanged();
    return S_OK;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

HRESULT SpikeDoc::OnSamplingStopped() {
  try {
    sampling = false;
    onlineActive = false;
    if (redetectPending) {
      RedetectChannel(CurrentChannel());
      redetectPending = false;
    }
    if (settings->analyzeWhileSampling) {
      ExtendAnalyzedRanges();
      UpdateAllViews();
    }
    if (auto* discriminator = dynamic_cast<DiscriminatorViewEx*>(views[kDiscriminatorKind].view)) {
      discriminator->UpdateDisplay();
      discriminator->UpdateUnitButtons();
    }
    return S_OK;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

HRESULT SpikeDoc::OnSamplingInfo(IUnknown* hostObject) {
  try {
    for (const ViewSlot& slot : views)
      if (slot.view) slot.view->OnSamplingInfo(hostObject);
    NotifyDataPadChanged();
    return S_OK;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

HRESULT SpikeDoc::GetFixedValue(int32_t* out) {
  if (!out) return E_POINTER;
  *out = kFixedValue;
  return S_OK;
}

HRESULT SpikeDoc::QueryOnlineRequirement(uint32_t a, uint32_t b, uint32_t c, int32_t* value) {
  if (!value) return E_POINTER;
  *value = kNoRequirement;
  try {
    for (const ViewSlot& slot : views)
      if (slot.view) slot.view->QueryOnlineRequirement(a, b, c, value);
    return S_OK;
  } catch (...) {
    return QMK::HResultFromException();
  }
}

}  // namespace Neuvane
