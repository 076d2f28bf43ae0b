/*
 * Joins a recording's own channels with what modules add to them. ReevaluateChannel records which
 * calculation computes a recorded channel, and GetChannel looks there before it asks the recording
 * data. Both answer E_NOTIMPL until UseChannels has supplied that data. Child data sits in a
 * separate map by type id and works without it.
 */
#include "host/child_data_container.h"

#include "host/calc_framework.h"
#include "host/recording_data.h"
#include "host/strings/host_string.h"

namespace Kymora {

ComPtr<ChildDataContainer> ChildDataContainer::Make() {
  return ComPtr<ChildDataContainer>::Adopt(static_cast<ChildDataContainer*>(Create()));
}

ChildDataContainer::~ChildDataContainer() {
  // Members are destroyed after this body, so calculations and child data still kept here are
  // released after the recording data.
  if (channels_) static_cast<IRecordingData*>(channels_)->Release();
}

void ChildDataContainer::UseChannels(RecordingData* data) {
  // The new data is referenced before the old is released: given the same object again, the other
  // order could destroy it. Null just lets go of the present data.
  if (data) static_cast<IRecordingData*>(data)->AddRef();
  if (channels_) static_cast<IRecordingData*>(channels_)->Release();
  channels_ = data;
}

HRESULT ChildDataContainer::CreateOutputSource(const CalcOutputFormat* format, IQMKString* units,
                                               int32_t, int32_t, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!format) return E_POINTER;
  try {
    *out = CalcOutputSource::Create(*format, units ? TextOf(units) : std::u16string());
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

namespace {

// Both kinds lead to the same entry in computing_, which is keyed by index alone, so a calculation
// stored through one kind is found through the other.
bool IsRecordedChannel(ChannelRef ref) {
  return ref.kind == kRecordedChannelRefKind || ref.kind == kRecordedChannelReadKind;
}

}  // namespace

HRESULT ChildDataContainer::ReevaluateChannel(ChannelRef ref, uint32_t, IUnknown* channel) {
  if (!channels_) return E_NOTIMPL;
  ComPtr<IHostCalculationLink> link;
  if (channel) channel->QueryInterface(IHostCalculationLink::kIid, link.OutVoid());
  if (!link || !IsRecordedChannel(ref)) return channels_->Reevaluate(ref);
  // Indexes count from 0, so with 4 channels 3 is accepted and 4 refused. The check keeps entries
  // for missing channels out of computing_.
  if (ref.index >= static_cast<uint32_t>(channels_->TheRecording().ChannelCount()))
    return E_INVALIDARG;
  try {
    // The one it replaces goes only after the new one is kept: it may be the same.
    ComPtr<IUnknown> previous = std::move(computing_[static_cast<int>(ref.index)]);
    // The lookup above has already made the entry, so storing the link here needs no allocation.
    // If that lookup fails, the map is unchanged.
    computing_[static_cast<int>(ref.index)] = link.As<IUnknown>();
    previous.Reset();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ChildDataContainer::GetChannel(ChannelRef ref, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!channels_) return E_NOTIMPL;
  if (IsRecordedChannel(ref)) {
    // A computing calculation stands in for the recorded channel's own object. The map keeps its
    // reference and the caller gets another.
    if (const auto found = computing_.find(static_cast<int>(ref.index));
        found != computing_.end()) {
      *out = found->second.Get();
      (*out)->AddRef();
      return S_OK;
    }
  }
  return channels_->GetChannelObject(ref, out);
}

HRESULT ChildDataContainer::GetHostSource(IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!channels_) return S_FALSE;
  *out = static_cast<IHostSampleSource*>(channels_);
  (*out)->AddRef();
  return S_OK;
}

ComPtr<IUnknown> ChildDataContainer::ComputingCalculation(int channel) const {
  const auto found = computing_.find(channel);
  // The copy carries its own reference, so the calculation stays valid for the caller even if its
  // entry is removed meanwhile.
  return found == computing_.end() ? ComPtr<IUnknown>() : found->second;
}

std::vector<int> ChildDataContainer::ComputedChannels() const {
  // This is a snapshot in ascending order, so a caller can stop channels while walking it.
  std::vector<int> channels;
  for (const auto& [channel, link] : computing_) channels.push_back(channel);
  return channels;
}

// A calculation that was already replaced cannot stop its successor: if B took channel 3 over from
// A, a call with A's link returns false and B stays.
bool ChildDataContainer::StopComputing(int channel, IUnknown* link) {
  const auto found = computing_.find(channel);
  if (found == computing_.end() || !link) return false;
  // Told apart by identity: both are the calculation's IUnknown.
  ComPtr<IUnknown> kept;
  ComPtr<IUnknown> given;
  // One object may show different pointers for its interfaces, but COM requires the same IUnknown
  // pointer on every query, so these two can be compared.
  found->second->QueryInterface(IUnknown::kIid, kept.OutVoid());
  link->QueryInterface(IUnknown::kIid, given.OutVoid());
  if (kept.Get() != given.Get()) return false;
  // The calculation may go with its entry: the entry is gone first.
  ComPtr<IUnknown> gone = std::move(found->second);
  computing_.erase(found);
  return true;
}

void ChildDataContainer::StopComputingAll() {
  std::map<int, ComPtr<IUnknown>> gone;
  // The map is empty before the first calculation is released, so one that calls StopComputing as
  // it goes finds no entry and the map is not changed under the loop.
  gone.swap(computing_);
}

HRESULT ChildDataContainer::AttachChildData(uint32_t, IUnknown* childData) {
  if (!childData) return E_INVALIDARG;
  ComPtr<IKymoDataChildData> child;
  childData->QueryInterface(IKymoDataChildData::kIid, child.OutVoid());
  uint32_t typeId = 0;
  // The object names its own key, so one that cannot report a type id is refused before the map is
  // touched.
  if (!child || FAILED(child->GetTypeId(&typeId))) return E_INVALIDARG;
  try {
    children_[typeId] = std::move(child);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ChildDataContainer::GetChildData(uint32_t, uint32_t typeId, IUnknown** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const auto found = children_.find(typeId);
  if (found == children_.end()) return S_FALSE;
  *out = found->second.Get();
  (*out)->AddRef();
  return S_OK;
}

bool ChildDataContainer::DetachChildData(uint32_t typeId) { return children_.erase(typeId) > 0; }

}  // namespace Kymora
