#pragma once
// The files the report generator reads and writes: filter files (".flt",
// and the export filter prefix + ".EXP"), the budget list and the corporate
// budget file (";"-separated). Every file is written to a temporary file
// beside the target and renamed over it, so a failed write leaves the target
// as it was.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/accounting.h"
#include "base/error.h"
#include "recalc/filtered_tables.h"

namespace qv::reports {

// The list boxes of the filter panel, in file order.
inline constexpr const char* kFilterListNames[recalc::kFilterLists] = {"FiltDepts", "FiltDim1", "FiltDim2", "FiltDim3"};
using FilterLists = std::array<std::vector<std::string>, recalc::kFilterLists>;

// The text of a filter file: per list box a token line "%%FiltDepts%%" and its entries.
std::string FilterFileText(const FilterLists& lists);
// Reads that text: "Listbox name token (%%) not found" for an entry before
// the first token, "Cannot find listbox <name>" for an unknown list box.
// Empty lines are passed over.
// With `lines`, the line (from 1) each entry stood on.
using FilterLines = std::array<std::vector<int>, recalc::kFilterLists>;
Result<FilterLists> ParseFilterFile(std::string_view text, FilterLines* lines = nullptr);
Result<FilterLists> ReadFilterFile(const std::string& path, FilterLines* lines = nullptr);
// Why an entry of a filter list cannot name a record of its level: its key
// (the first word; the filter panel adds the name after it) holds a control
// character, or is no number of at most `width` digits on a number level, or
// is longer than `width` characters on a code level. "" for a sound entry
// and for "[all]" and "[only empty]".
std::string FilterEntryProblem(std::string_view entry, bool code_level, std::size_t width);
// The filter panel offers only records that exist; a file may name anything.
// Every entry of `lists` read from `path` must be sound for its level's mask
// and name a record of that level, on a level in use; the error names the
// file, the line and the entry.
Result<void> CheckFilterFileEntries(accounting::Accounting& acc, const std::string& path, const FilterLists& lists,
                                    const FilterLines& lines);
Result<void> WriteFilterFile(const std::string& path, const FilterLists& lists);
// The export filter file of an accounting in `folder`: prefix + ".EXP".
std::string ExportFilterPath(const std::string& folder, const std::string& prefix);

// Replaces `path` with `content` through a temporary file and a rename; a
// clear message naming the file when it cannot be written.
Result<void> WriteFileReplacing(const std::string& path, std::string_view content);
// A field of a ";"-separated line: quoted (quotes doubled) when it holds
// the separator, a quote or a line break.
std::string CsvField(std::string_view text);

// "Budget list": a header of the level names in use from the department on,
// "Budget Name", "Responsible", "Budget total", "Notes", then one line per
// budget master in `idxAllDims` order.
std::string BudgetListText(accounting::Accounting& acc);
Result<void> WriteBudgetList(accounting::Accounting& acc, const std::string& path);
// "Make Corporate file": "Kontonr.;Kontonavn;Budsjett", one line per
// corporate account in `idxNo` order with its budget sum (empty when zero),
// and the closing sum line.
std::string CorporateFileText(accounting::Accounting& acc);
Result<void> WriteCorporateFile(accounting::Accounting& acc, const std::string& path);

}  // namespace qv::reports
