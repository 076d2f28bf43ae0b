// DataPadService: the data pad of one recording document, which the document hands its module
// documents (IHostDocument slot 25). It records every notice that a module's data-pad values
// changed, and keeps one cell per data-pad function class registered with the framework: the
// class's item for this document, fed the recording data as its source and the host's
// selection as its range and point, evaluated afresh on demand and at every notice.
//
//   const std::vector<DataPadService::Cell>& cells = document->DataPad().Evaluate();
//   for (const DataPadService::Cell& cell : cells) ... cell.name, cell.value ...
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "sdk/data_pad.h"

namespace Kymora {

class DataPadService final : public platform::ComObject<DataPadService, IDataPadService> {
 public:
  static ComPtr<DataPadService> Make();

  struct Change {
    uint32_t messageClassId;
    int32_t flags;
    friend bool operator==(const Change&, const Change&) = default;
  };

  // CellValue: what a cell's function answered, as the pad shows it.
  struct CellValue {
    enum class Kind { kNone, kReal, kInteger, kText, kOther };
    Kind kind = Kind::kNone;  // kNone: VT_EMPTY, nothing to show
    double real = 0.0;
    int32_t integer = 0;
    std::u16string text;  // empty also for a null BSTR
    VARTYPE type = VT_EMPTY;
  };

  // Cell: one function placed in the pad; its texts as the class and the item give them.
  struct Cell {
    int32_t number = 0;
    std::u16string group;
    std::u16string name;
    std::u16string shortName;
    std::u16string units;
    CellValue value;
    HRESULT result = E_FAIL;  // the last evaluation's
    ComPtr<IDataPadFunctionClass> functionClass;
    ComPtr<IDataPadFunction> item;
  };

  // ValuesChanged(): recorded; the cells made so far are evaluated again.
  HRESULT ValuesChanged(uint32_t messageClassId, int32_t flags) override;

  // Serve(): the recording document the pad belongs to, which it reads its services from, and
  // its side as a host document, which the cells' items ask for module documents (neither is
  // held: the document owns the pad and calls Serve(nullptr, nullptr) before it goes).
  void Serve(IKymoDataDocument* document, IHostDocument* hostSide);
  // Evaluate(): every cell evaluated with reason 0, after a cell was made for every data-pad
  // function class that has none yet; the cells by function number.
  const std::vector<Cell>& Evaluate();
  const std::vector<Cell>& Cells() const { return cells_; }
  // Clear(): the cells let go of, before the modules that made their items unload.
  void Clear();

  // The notices, oldest first.
  const std::vector<Change>& Changes() const { return changes_; }

 private:
  friend class platform::ComObject<DataPadService, IDataPadService>;
  class CellHost;
  DataPadService();
  ~DataPadService() override;

  void MakeCells();
  void EvaluateCells();
  void EvaluateCell(Cell& cell);

  std::vector<Change> changes_;
  IKymoDataDocument* document_ = nullptr;
  ComPtr<CellHost> cellHost_;
  std::vector<Cell> cells_;
  bool evaluating_ = false;
};

}  // namespace Kymora
