#include "host/data_pad_service.h"

#include <algorithm>
#include <climits>
#include <new>

#include "host/framework/zeb_registry.h"
#include "host/strings/host_string.h"

namespace Kymora {

// CellHost: the host object the cells' items are made with: the recording document's side
// as a host document, while the document lives. Items hold it, not the document, so that a
// cell kept past its pad holds no recording alive and asks a document that went for nothing.
class DataPadService::CellHost final : public platform::ComObject<CellHost, IHostDocument> {
 public:
  HRESULT GetDocumentSite(IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return document ? document->GetDocumentSite(out) : E_FAIL;
  }
  HRESULT GetHostService(uint32_t typeId, uint32_t reserved, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return document ? document->GetHostService(typeId, reserved, out) : E_FAIL;
  }

  IHostDocument* document = nullptr;  // not held; cleared when the pad stops serving
};

namespace {

// ValueOf(): the VARIANT as the pad shows it.
DataPadService::CellValue ValueOf(const VARIANT& v) {
  using Kind = DataPadService::CellValue::Kind;
  DataPadService::CellValue value;
  value.type = v.vt;
  switch (v.vt) {
    case VT_EMPTY:
      break;
    case VT_R8:
      value.kind = Kind::kReal;
      value.real = v.dblVal;
      break;
    case VT_I4:
      value.kind = Kind::kInteger;
      value.integer = v.lVal;
      break;
    case VT_BSTR:
      value.kind = Kind::kText;
      if (v.bstrVal) value.text.assign(v.bstrVal, SysStringLen(v.bstrVal));
      break;
    default:
      value.kind = Kind::kOther;
      break;
  }
  return value;
}

// The text a class or item answered, or empty when it answered none.
template <class Ask>
std::u16string AskText(Ask ask) {
  IQMKString* text = nullptr;
  if (FAILED(ask(&text))) {
    if (text) text->Release();
    return {};
  }
  return TakeText(text);
}

}  // namespace

DataPadService::DataPadService()
    : cellHost_(ComPtr<CellHost>::Adopt(static_cast<CellHost*>(CellHost::Create()))) {}

DataPadService::~DataPadService() { Clear(); }

ComPtr<DataPadService> DataPadService::Make() {
  return ComPtr<DataPadService>::Adopt(static_cast<DataPadService*>(Create()));
}

void DataPadService::Serve(IKymoDataDocument* document, IHostDocument* hostSide) {
  document_ = document;
  cellHost_->document = document ? hostSide : nullptr;
}

HRESULT DataPadService::ValuesChanged(uint32_t messageClassId, int32_t flags) {
  try {
    changes_.push_back({messageClassId, flags});
    EvaluateCells();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

void DataPadService::MakeCells() {
  if (!document_) return;
  IUnknown* host = static_cast<IHostDocument*>(cellHost_.Get());
  for (const ComPtr<IZEBClassObject>& object :
       zeb::ClassObjectsOfCategory(kDataPadFunctionCategory)) {
    ComPtr<IDataPadFunctionClass2> functionClass = object.As<IDataPadFunctionClass2>();
    if (!functionClass) continue;
    const bool made = std::any_of(cells_.begin(), cells_.end(), [&](const Cell& cell) {
      return cell.functionClass.Get() == static_cast<IDataPadFunctionClass*>(functionClass.Get());
    });
    if (made) continue;
    Cell cell;
    cell.functionClass = ComPtr<IDataPadFunctionClass>(functionClass.Get());
    if (FAILED(functionClass->CreateFunction2(host, 0, 0, 0, cell.item.Out())) || !cell.item)
      continue;
    if (FAILED(functionClass->GetNumber(host, &cell.number))) cell.number = INT_MAX;
    cells_.push_back(std::move(cell));
  }
  std::stable_sort(cells_.begin(), cells_.end(),
                   [](const Cell& a, const Cell& b) { return a.number < b.number; });
}

void DataPadService::EvaluateCell(Cell& cell) {
  IUnknown* host = static_cast<IHostDocument*>(cellHost_.Get());
  if (ComPtr<IQMKDataFunction> data = cell.item.As<IQMKDataFunction>()) {
    ComPtr<IRecordingObject> recording;
    ComPtr<IRecordingData> source;
    if (document_ && SUCCEEDED(document_->GetRecordingObject(recording.Out())) && recording)
      recording->QueryInterface(IRecordingData::kIid, source.OutVoid());
    data->SetSource(source.Get());
    // The host's selection is the range; its start the point. Without one both are unset.
    TickPosition start{INT_MAX, INT_MAX};
    TickPosition end{INT_MAX, INT_MAX};
    ComPtr<IUnknown> service;
    ComPtr<ISelectionChannels> selection;
    if (document_ && SUCCEEDED(document_->GetService8(service.Out())) && service)
      selection = service.As<ISelectionChannels>();
    if (selection && selection->GetSelection(0, &start, &end) != S_OK)
      start = end = TickPosition{INT_MAX, INT_MAX};
    const SelectionTypeRecord range{kRangeSelectionType, {}};
    data->SetRange(&range, start, end);
    data->SetPoint(&range, start, 0);
  }
  VARIANT value;
  VariantInit(&value);
  cell.result = cell.item->Evaluate(0, 0, &value);
  cell.value = ValueOf(value);
  VariantClear(&value);
  IDataPadFunctionClass* functionClass = cell.functionClass.Get();
  IDataPadFunction* item = cell.item.Get();
  cell.group = AskText([&](IQMKString** out) { return functionClass->GetGroupName(host, out); });
  cell.name = AskText([&](IQMKString** out) { return functionClass->GetFunctionName(host, out); });
  cell.shortName = AskText([&](IQMKString** out) { return item->GetName(1, out); });
  cell.units = AskText([&](IQMKString** out) { return item->GetUnits(out); });
}

void DataPadService::EvaluateCells() {
  // A function that tells of a change while it is being evaluated is not evaluated again.
  if (evaluating_) return;
  evaluating_ = true;
  try {
    for (Cell& cell : cells_) EvaluateCell(cell);
  } catch (...) {
    evaluating_ = false;
    throw;
  }
  evaluating_ = false;
}

const std::vector<DataPadService::Cell>& DataPadService::Evaluate() {
  MakeCells();
  EvaluateCells();
  return cells_;
}

void DataPadService::Clear() {
  std::vector<Cell> cells;
  cells.swap(cells_);
  for (Cell& cell : cells)
    if (cell.item) cell.item->Detach();
}

}  // namespace Kymora
