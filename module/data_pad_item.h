// The data-pad items, one function in one cell of a host document's data pad: DataPadFuncBase
// (the item's count, class, channel, value and host object), ChanValueFunc (the host's data
// source, channels, range and point, and the evaluation with its abort) and SpikeDataPadItem,
// which computes one of the module's 80 functions against the analysis document of its host.
// The item looks its document up again at every call (FindSpikeDoc), so a cell that outlives
// the analysis document answers E_FAIL.
//
//   IDataPadFunction* item = ...;  // from SpikeDataPadClass::CreateFunction
//   item->QueryInterface(IQMKDataFunction::kIid, ...)->SetSource(recordingData);
//   VARIANT v;  VariantInit(&v);  item->Evaluate(0, channel, &v);
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>

#include "foundation/bitset.h"
#include "foundation/qmk_string.h"
#include "sdk/data_pad.h"

namespace Neuvane {

class DataPadFuncClassBase;
class SpikeDoc;

// FindSpikeDoc(): the analysis document of the host object's host document: asked of its
// IHostDocument slot 25 by the document class's type id; null when there is none. No
// reference is kept.
SpikeDoc* FindSpikeDoc(IUnknown* host);

class DataPadFuncBase : public IDataPadFunction {
 public:
  // Holds a reference to host; one count for the caller.
  DataPadFuncBase(DataPadFuncClassBase* classObject, IUnknown* host, int32_t channel);
  DataPadFuncBase(const DataPadFuncBase&) = delete;
  DataPadFuncBase& operator=(const DataPadFuncBase&) = delete;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  // Release(): at 0 the item deletes itself.
  ULONG Release() override;

  // GetName(): kind 1 the short name, kind 2 the shortest (else the short) name, when not
  // empty; the name otherwise.
  HRESULT GetName(int32_t kind, IQMKString** out) override;
  // GetValue(): the last value and lastResult; a copy that fails leaves out VT_ERROR with
  // the failure and answers it.
  HRESULT GetValue(VARIANT* out) override;
  HRESULT ClearValue() override;
  HRESULT Detach() override;
  HRESULT GetUpdateMessageId(uint32_t* out) override;
  HRESULT GetTypeId(uint32_t* out) override;
  HRESULT GetClass(IDataPadFunctionClass** out) override;

 protected:
  virtual ~DataPadFuncBase();
  // Compute(): the function's value into value_ (freshly cleared); its HRESULT.
  virtual HRESULT Compute() = 0;

  // CopyValueTo(): value_ into out (nothing for out == &value_ or null); a failure leaves out
  // VT_ERROR carrying the code, which is answered.
  HRESULT CopyValueTo(VARIANT* out) const;
  IUnknown* HostObject() const { return hostObject_; }
  DataPadFuncClassBase* ClassObject() const { return classObject_; }

  std::atomic<int32_t> refs_{1};
  DataPadFuncClassBase* classObject_;  // static, so no reference is held
  int32_t dirtyFlags_ = 0x1F;
  int32_t channel_;
  VARIANT value_;
  HRESULT lastResult_ = E_FAIL;
  IUnknown* hostObject_;  // one reference
  VARIANT_BOOL abortRequested_ = VARIANT_FALSE;
};

class ChanValueFunc : public DataPadFuncBase, public IQMKDataFunction {
 public:
  ChanValueFunc(DataPadFuncClassBase* classObject, IUnknown* host, int32_t channel);

  // IUnknown of both faces: one count.
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return DataPadFuncBase::AddRef(); }
  ULONG Release() override { return DataPadFuncBase::Release(); }

  // IDataPadFunction (and the same slots of IQMKDataFunction)
  // GetChannelProperty(): the source's channel object when the class's flags ask for one;
  // *out null and S_FALSE otherwise (always, for the module's functions).
  HRESULT GetChannelProperty(IUnknown** out) override;
  HRESULT GetName(int32_t kind, IQMKString** out) override {
    return DataPadFuncBase::GetName(kind, out);
  }
  // GetUnits(): the units text once a complete range is set; *out null and S_FALSE before.
  HRESULT GetUnits(IQMKString** out) override;
  // Evaluate(): value_ cleared and computed (E_FAIL, *out untouched, without a source), then
  // copied to out; E_ABORT, the value still copied, when an abort was asked meanwhile.
  HRESULT Evaluate(int32_t reason, int32_t channel, VARIANT* out) override;
  HRESULT GetValue(VARIANT* out) override { return DataPadFuncBase::GetValue(out); }
  HRESULT ClearValue() override { return DataPadFuncBase::ClearValue(); }
  // Detach(): the host object and the source go.
  HRESULT Detach() override;
  HRESULT GetUpdateMessageId(uint32_t* out) override {
    return DataPadFuncBase::GetUpdateMessageId(out);
  }
  HRESULT GetTypeId(uint32_t* out) override { return DataPadFuncBase::GetTypeId(out); }

  // IQMKDataFunction
  HRESULT SetSource(IRecordingData* source) override;
  HRESULT SetChannels(IQMKBitset* channels) override;
  // SetRange(): a change unless the record's type id and first payload word, start and end
  // are the stored ones.
  HRESULT SetRange(const SelectionTypeRecord* type, TickPosition start, TickPosition end) override;
  HRESULT SetPoint(const SelectionTypeRecord* type, TickPosition position, int32_t arg) override;
  // ResetValue(): value_ emptied and copied to out; lastResult E_FAIL, which is answered.
  HRESULT ResetValue(uint32_t reserved1, uint32_t reserved2, VARIANT* out) override;
  HRESULT SetAbort(int16_t flag) override;
  HRESULT Reserved17() override { return E_NOTIMPL; }
  HRESULT Reserved18() override { return E_NOTIMPL; }

  // What the host set, for tests of the item.
  int32_t DirtyFlags() const { return dirtyFlags_; }
  const SelectionTypeRecord& SourceSelection() const { return sourceSelection_; }
  const SelectionTypeRecord& RangeSelection() const { return rangeSelection_; }
  bool RangeComplete() const { return rangeComplete_; }
  bool PointSet() const { return pointSet_; }
  bool ChannelChanged() const { return channelChanged_; }

 protected:
  ~ChanValueFunc() override;
  // RefreshPropertyText(): the source's property text while textRefreshFlag_ is set, else
  // empty. Nothing in the module sets the flag.
  virtual void RefreshPropertyText();

  IRecordingData* source_ = nullptr;  // one reference
  SelectionTypeRecord sourceSelection_{kRangeSelectionType, {}};
  SelectionTypeRecord rangeSelection_{kRangeSelectionType, {}};
  SelectionTypeRecord pointSelection_{kRangeSelectionType, {}};
  int16_t textRefreshFlag_ = 0;
  int32_t textPropertyArg_ = 0;
  TickPosition rangeStart_{INT_MAX, INT_MAX};
  TickPosition rangeEnd_{INT_MAX, INT_MAX};
  QMK::BitsetPtr channels_;
  QMK::String propertyText_;
  QMK::String unitsText_;
  TickPosition point_{INT_MAX, INT_MAX};
  int32_t pointArg_ = 0;
  bool rangeComplete_ = false;
  bool pointSet_ = false;
  bool channelChanged_ = true;
};

class SpikeDataPadItem final : public ChanValueFunc {
 public:
  // The item of the class's function for host's cell.
  SpikeDataPadItem(DataPadFuncClassBase* classObject, IUnknown* host, int32_t channel,
                   int32_t functionNumber);

  // GetName(): the function's short name for every kind; E_FAIL without an analysis document.
  HRESULT GetName(int32_t kind, IQMKString** out) override;
  // GetUnits(): the function's units; E_FAIL without an analysis document.
  HRESULT GetUnits(IQMKString** out) override;

  int32_t FunctionNumber() const { return functionNumber_; }

 protected:
  // Compute(): the document's DataPadValue; E_FAIL without an analysis document.
  HRESULT Compute() override;

 private:
  ~SpikeDataPadItem() override = default;

  int32_t functionNumber_;
};

}  // namespace Neuvane
