/*
 * Evaluates one data-pad function for one cell of a host document and keeps the latest value and
 * result. The host hands over source, channels, range and point through setters, which store a
 * change and mark it in dirtyFlags_. Evaluate then clears value_, lets Compute fill it, copies it
 * out and resets the marks; GetValue repeats that outcome without computing again. The analysis
 * document is found anew through the host object at each use, so after Detach the document-based
 * calls fail.
 */
#include "module/data_pad_item.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "analysis/spike_doc.h"
#include "framework/com_object_root.h"
#include "module/data_pad_function_class.h"
#include "module/data_pad_texts.h"

namespace Neuvane {
namespace {

// The first two 32-bit words of a selection record: its type and the first payload word.
bool SameHead(const SelectionTypeRecord& a, const SelectionTypeRecord& b) {
  // Records that differ only in later payload words count as the same, so the setters do not store
  // such a change.
  return a.typeId == b.typeId && std::memcmp(a.payload, b.payload, 4) == 0;
}

// Two sets are equal when every word is; a set's words beyond its stored ones are its fill
// word, and fill words count as set or not.
bool SameChannels(const QMK::BitsetPtr& a, const QMK::BitsetPtr& b) {
  const QMK::BitsetRep* x = a.Rep();
  const QMK::BitsetRep* y = b.Rep();
  // Without words on one side there is nothing to compare: two null sets are equal, a null and a
  // non-null set are not.
  if (!x || !y) return x == y;
  // The longer count makes stored words meet the other set's fill: {5} with fill 0 equals {5, 0}
  // with fill 0.
  const unsigned words = std::max(x->WordCount(), y->WordCount());
  for (unsigned i = 0; i < words; ++i)
    if (x->Word(i) != y->Word(i)) return false;
  return (x->FillWord() != 0) == (y->FillWord() != 0);
}

}  // namespace

SpikeDoc* FindSpikeDoc(IUnknown* host) {
  if (!host) return nullptr;
  ComPtr<IHostDocument> document;
  if (FAILED(host->QueryInterface(IHostDocument::kIid, document.OutVoid())) || !document)
    return nullptr;
  const uint16_t number = ClassNumber<SpikeDocGUID>();
  // Class number 0 means no number could be had, so no type id can be formed from it.
  if (number == 0) return nullptr;
  ComPtr<IUnknown> child;
  // The type id is the class number in the high 16 bits with index 0; number 0x12 asks for
  // 0x120000.
  if (FAILED(document->GetHostService(uint32_t{number} << 16, 0, child.Out())) || !child)
    return nullptr;
  ComPtr<ISpikeDocInterface> marker;
  if (FAILED(child->QueryInterface(ISpikeDocInterface::kIid, marker.OutVoid())) || !marker)
    return nullptr;
  // The smart pointers drop their references on return, so the result is borrowed: use it within
  // the current call and do not store it.
  return dynamic_cast<SpikeDoc*>(marker.Get());
}

// ---- DataPadFuncBase ----

DataPadFuncBase::DataPadFuncBase(DataPadFuncClassBase* classObject, IUnknown* host,
                                 int32_t channel)
    : classObject_(classObject), channel_(channel), hostObject_(host) {
  // VariantClear reads the type field, so value_ has to be a valid empty VARIANT before anything
  // clears it.
  VariantInit(&value_);
  if (hostObject_) hostObject_->AddRef();
}

DataPadFuncBase::~DataPadFuncBase() {
  if (hostObject_) hostObject_->Release();
  VariantClear(&value_);
}

HRESULT DataPadFuncBase::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IUnknown::kIid && iid != IDataPadFunction::kIid) return E_NOINTERFACE;
  *out = static_cast<IDataPadFunction*>(this);
  AddRef();
  return S_OK;
}

ULONG DataPadFuncBase::AddRef() { return static_cast<ULONG>(++refs_); }

// The count is kept in a local because the member is gone once the item has deleted itself.
ULONG DataPadFuncBase::Release() {
  const int32_t left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT DataPadFuncBase::GetName(int32_t kind, IQMKString** out) {
  if (!out) return E_POINTER;
  const DataPadFunctionDescriptor& d = classObject_->Descriptor();
  const QMK::String* text = &d.name;
  if ((kind == 1 || kind == 2) && !d.shortName.IsEmpty()) text = &d.shortName;
  // Kind 2 falls back step by step: with short name "Amp" and no shortest name, the choice made
  // above stands and "Amp" is answered.
  if (kind == 2 && !d.shortestName.IsEmpty()) text = &d.shortestName;
  *out = text->AddRefRep();
  return S_OK;
}

HRESULT DataPadFuncBase::CopyValueTo(VARIANT* out) const {
  if (!out || out == &value_) return S_OK;
  // VariantCopy first clears its destination, so out must already be an initialised VARIANT.
  const HRESULT hr = VariantCopy(out, &value_);
  if (FAILED(hr)) {
    // What out held could not be let go: it becomes the error, and the caller hears of it.
    out->vt = VT_ERROR;
    out->scode = hr;
  }
  return hr;
}

// Before the first evaluation this gives an empty value with E_FAIL. A failed copy takes
// precedence over lastResult_.
HRESULT DataPadFuncBase::GetValue(VARIANT* out) {
  if (!out) return E_POINTER;
  const HRESULT copied = CopyValueTo(out);
  return FAILED(copied) ? copied : lastResult_;
}

// lastResult_ stays, so a following GetValue gives an empty value with the earlier result.
HRESULT DataPadFuncBase::ClearValue() {
  VariantClear(&value_);
  return S_OK;
}

HRESULT DataPadFuncBase::Detach() {
  if (hostObject_) hostObject_->Release();
  // The null keeps a second Detach or the destructor from releasing the host again.
  hostObject_ = nullptr;
  return S_OK;
}

HRESULT DataPadFuncBase::GetUpdateMessageId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = classObject_->UpdateMessageId();
  return *out ? S_OK : E_FAIL;
}

HRESULT DataPadFuncBase::GetTypeId(uint32_t* out) {
  if (!out) return E_POINTER;
  *out = classObject_->TypeId();
  return *out ? S_OK : E_FAIL;
}

HRESULT DataPadFuncBase::GetClass(IDataPadFunctionClass** out) {
  if (!out) return E_POINTER;
  *out = static_cast<IDataPadFunctionClass2*>(classObject_);
  (*out)->AddRef();
  return S_OK;
}

// ---- ChanValueFunc ----

ChanValueFunc::ChanValueFunc(DataPadFuncClassBase* classObject, IUnknown* host, int32_t channel)
    : DataPadFuncBase(classObject, host, channel) {}

ChanValueFunc::~ChanValueFunc() {
  unitsText_.Clear();
  propertyText_.Clear();
  channels_.Release();
  if (source_) source_->Release();
  source_ = nullptr;
}

HRESULT ChanValueFunc::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IQMKDataFunction::kIid) {
    *out = static_cast<IQMKDataFunction*>(this);
    AddRef();
    return S_OK;
  }
  // IUnknown is left to the base, so it has the same pointer whichever face is asked, as COM
  // identity requires.
  return DataPadFuncBase::QueryInterface(iid, out);
}

HRESULT ChanValueFunc::GetChannelProperty(IUnknown** out) {
  if (!out) return E_POINTER;
  int64_t flags = 0;
  classObject_->GetFlags(hostObject_, &flags);
  // The shift is done before the mask, so bit 29 of the high half is tested, which is bit 61 of
  // the whole flags.
  const bool wanted = (static_cast<uint64_t>(flags) >> 32 & 0x20000000u) != 0;
  if (channel_ >= 0 && wanted && source_) {
    source_->GetChannelPropertyObject(kChannelObjectAsShown, channel_, 0, out);
    return S_OK;
  }
  *out = nullptr;
  return S_FALSE;
}

HRESULT ChanValueFunc::GetUnits(IQMKString** out) {
  if (!out) return E_POINTER;
  if (!rangeComplete_) {
    *out = nullptr;
    return S_FALSE;
  }
  *out = unitsText_.AddRefRep();
  return S_OK;
}

HRESULT ChanValueFunc::Evaluate(int32_t reason, int32_t channel, VARIANT* out) {
  VariantClear(&value_);
  abortRequested_ = VARIANT_FALSE;
  // Reason 0 marks everything; the others add one bit to what the setters left. Reason 1 sets bit
  // 2, as SetRange and SetChannels do, and reason 2 sets bit 1, as SetPoint does: SetPoint
  // followed by reason 1 gives 3.
  switch (reason) {
    case 0:
      dirtyFlags_ = 0x1F;
      break;
    case 1:
      dirtyFlags_ |= 2;
      break;
    case 2:
      dirtyFlags_ |= 1;
      break;
    case 8:
      dirtyFlags_ |= 8;
      break;
    case 16:
      dirtyFlags_ |= 16;
      break;
    default:
      break;
  }
  // Must come before channel_ is overwritten, or the change could not be seen.
  channelChanged_ = channel != channel_;
  channel_ = channel;
  // Leaving here keeps dirtyFlags_ and lastResult_, so pending changes wait for an evaluation with
  // a source.
  if (!source_) return E_FAIL;
  try {
    lastResult_ = Compute();
  } catch (...) {
    // No exception may cross the COM interface, so it becomes the result of this evaluation.
    lastResult_ = QMK::HResultFromException();
  }
  const HRESULT copied = CopyValueTo(out);
  textRefreshFlag_ = 0;
  dirtyFlags_ = 0;
  HRESULT result = lastResult_;
  // The flag was cleared on entry, so just an abort asked during this evaluation counts. E_ABORT
  // is stored too, and GetValue repeats it.
  if (abortRequested_) result = lastResult_ = E_ABORT;
  abortRequested_ = VARIANT_FALSE;
  return FAILED(copied) ? copied : result;
}

HRESULT ChanValueFunc::Detach() {
  DataPadFuncBase::Detach();
  if (source_) source_->Release();
  source_ = nullptr;
  return S_OK;
}

HRESULT ChanValueFunc::SetSource(IRecordingData* source) {
  if (source == source_) return S_OK;
  dirtyFlags_ |= 8;
  // The new source is held before the old one goes, in case the old one keeps the new one alive.
  if (source) source->AddRef();
  if (source_) source_->Release();
  source_ = source;
  // The default goes in first, so nothing of the former source's selection is left if the new one
  // fills in nothing.
  sourceSelection_ = SelectionTypeRecord{kRangeSelectionType, {}};
  if (source_) source_->GetSelectionType(0, &sourceSelection_);
  return S_OK;
}

HRESULT ChanValueFunc::SetChannels(IQMKBitset* channels) {
  try {
    // The copy is made before any member changes; if it throws, the former channels and flags
    // stand.
    QMK::BitsetPtr copy(channels);
    if (!SameChannels(copy, channels_)) {
      dirtyFlags_ |= 2;
      channels_ = std::move(copy);
    }
    return S_OK;
  } catch (...) {
    // A set that does not tell its words is not taken.
    return QMK::HResultFromException();
  }
}

HRESULT ChanValueFunc::SetRange(const SelectionTypeRecord* type, TickPosition start,
                                TickPosition end) {
  if (!type) return E_POINTER;
  if (SameHead(*type, rangeSelection_) && start == rangeStart_ && end == rangeEnd_) return S_OK;
  dirtyFlags_ |= 2;
  rangeSelection_ = *type;
  rangeStart_ = start;
  rangeEnd_ = end;
  // INT_MAX marks an end that is not set: start record 0 with end record INT_MAX is stored but is
  // not complete.
  rangeComplete_ = start.record != INT_MAX && end.record != INT_MAX;
  return S_OK;
}

HRESULT ChanValueFunc::SetPoint(const SelectionTypeRecord* type, TickPosition position,
                                int32_t arg) {
  if (!type) return E_POINTER;
  if (SameHead(*type, pointSelection_) && position == point_ && arg == pointArg_) return S_OK;
  dirtyFlags_ |= 1;
  pointSelection_ = *type;
  point_ = position;
  pointArg_ = arg;
  pointSet_ = position.record != INT_MAX;
  return S_OK;
}

// E_FAIL is the normal answer even when the copy works, and GetValue repeats it until the next
// evaluation.
HRESULT ChanValueFunc::ResetValue(uint32_t, uint32_t, VARIANT* out) {
  VariantClear(&value_);
  const HRESULT copied = CopyValueTo(out);
  lastResult_ = E_FAIL;
  return FAILED(copied) ? copied : E_FAIL;
}

// Takes effect just while Evaluate is running, which looks at the flag after Compute returns; an
// earlier request is wiped on entry.
HRESULT ChanValueFunc::SetAbort(int16_t flag) {
  abortRequested_ = flag != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

void ChanValueFunc::RefreshPropertyText() {
  if (!textRefreshFlag_ || !source_) {
    propertyText_.Clear();
    return;
  }
  IQMKString* text = nullptr;
  if (SUCCEEDED(source_->GetChannelText(0xC0002000, textPropertyArg_, channel_, &text)) && text)
    propertyText_.Attach(text);
  else
    propertyText_.Clear();
}

// ---- SpikeDataPadItem ----

SpikeDataPadItem::SpikeDataPadItem(DataPadFuncClassBase* classObject, IUnknown* host,
                                   int32_t channel, int32_t functionNumber)
    : ChanValueFunc(classObject, host, channel), functionNumber_(functionNumber) {}

HRESULT SpikeDataPadItem::GetName(int32_t, IQMKString** out) {
  // The document is needed just as a condition here; the text itself comes from the module's
  // tables.
  if (!FindSpikeDoc(hostObject_)) return E_FAIL;
  return DataPadShortName(functionNumber_, out);
}

HRESULT SpikeDataPadItem::GetUnits(IQMKString** out) {
  const SpikeDoc* doc = FindSpikeDoc(hostObject_);
  if (!doc) return E_FAIL;
  return DataPadUnits(*doc, functionNumber_, out);
}

HRESULT SpikeDataPadItem::Compute() {
  SpikeDoc* doc = FindSpikeDoc(hostObject_);
  if (!doc) return E_FAIL;
  // Evaluate has already cleared value_, so the document writes into an empty VARIANT.
  return doc->DataPadValue(functionNumber_, &value_);
}

}  // namespace Neuvane
