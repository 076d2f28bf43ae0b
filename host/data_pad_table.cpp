/*
 * Opens a view for each analysis view class, has the document's data pad evaluate its cells while
 * the views are open, and writes the cells as a table. If a class opens over no module document,
 * the report carries an error and nothing is evaluated or written. The views that did open are
 * closed on either path.
 */
#include "host/data_pad_table.h"

#include <algorithm>
#include <charconv>

#include "host/framework/host_documents.h"
#include "host/view_pictures.h"
#include "platform/com/codepage.h"
#include "platform/win32/atomic_file.h"

namespace Kymora {
namespace {

// One field of a row: a text's tabs and line breaks would end the field or the row.
std::string Field(const std::u16string& text) {
  std::string field = platform::Utf16ToUtf8(text);
  // Replacing bytes after the conversion is sound, since UTF-8 uses these values for no part of a
  // longer character.
  std::replace_if(
      field.begin(), field.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
      ' ');
  return field;
}

std::string ValueField(const DataPadService::Cell& cell) {
  using Kind = DataPadService::CellValue::Kind;
  // A failed evaluation leaves the field blank, whatever value came with it.
  if (FAILED(cell.result)) return {};
  char digits[32];
  switch (cell.value.kind) {
    case Kind::kReal: {
      // The shortest form of a double takes at most 24 characters, so 32 suffice. to_chars writes
      // no terminator, hence the string built from digits to end.
      const auto [end, error] = std::to_chars(digits, digits + sizeof digits, cell.value.real);
      return error == std::errc() ? std::string(digits, end) : std::string();
    }
    case Kind::kInteger: {
      const auto [end, error] = std::to_chars(digits, digits + sizeof digits, cell.value.integer);
      return error == std::errc() ? std::string(digits, end) : std::string();
    }
    case Kind::kText:
      return Field(cell.value.text);
    case Kind::kNone:
    case Kind::kOther:
      break;
  }
  return {};
}

}  // namespace

std::string DataPadTableText(const std::vector<DataPadService::Cell>& cells) {
  std::string table = "number\tgroup\tname\tshort name\tvalue\tunits\n";
  for (const DataPadService::Cell& cell : cells) {
    table += std::to_string(cell.number) + '\t' + Field(cell.group) + '\t' + Field(cell.name) +
             '\t' + Field(cell.shortName) + '\t' + ValueField(cell) + '\t' + Field(cell.units) +
             '\n';
  }
  return table;
}

DataPadTableReport WriteDataPadTable(RecordingDocument& document,
                                     const DataPadTableOptions& options) {
  DataPadTableReport report;
  std::vector<AnalysisViewClass> classes = AnalysisViewClasses();
  // Moves the chosen class to the front and keeps the others in order: a, b, c with c first
  // becomes c, a, b.
  std::stable_partition(classes.begin(), classes.end(), [&](const AnalysisViewClass& c) {
    return !options.first.empty() && c.fileName == options.first;
  });
  std::vector<IUnknown*> opened;
  for (const AnalysisViewClass& viewClass : classes) {
    // The view opens over the module document that has what it needs.
    IUnknown* over = nullptr;
    for (IUnknown* moduleDocument : document.ModuleDocuments()) {
      if (SUCCEEDED(zeb::OpenView(moduleDocument, viewClass.typeId))) {
        over = moduleDocument;
        break;
      }
    }
    if (!over) {
      // The first failure is the one reported; the remaining classes are still tried.
      if (report.error.empty()) report.error = "the " + viewClass.fileName + " view cannot be opened";
      continue;
    }
    // One module document may take several views, but is listed once so that CloseViews is called
    // once for it.
    if (std::find(opened.begin(), opened.end(), over) == opened.end()) opened.push_back(over);
    report.views.push_back(viewClass.fileName);
    if (options.opened) options.opened(viewClass.fileName);
  }
  if (report.error.empty()) {
    const std::vector<DataPadService::Cell>& cells = document.DataPad().Evaluate();
    std::string message;
    if (platform::WriteFileAtomically(options.path, DataPadTableText(cells), &message))
      report.rows = cells.size();
    else
      report.error = message;
  }
  // Must come after Evaluate, as the cells' values are to reflect the open views.
  for (IUnknown* over : opened) zeb::CloseViews(over);
  return report;
}

}  // namespace Kymora
