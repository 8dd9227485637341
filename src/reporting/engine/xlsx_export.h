#pragma once
// The spreadsheet export: the report as one table (table_export.h) with a bold
// heading row, amounts as number cells and dates as date cells.
#include <string>

#include "band_report.h"
#include "base/error.h"

namespace qv::report {

Result<int> WriteXlsx(PageSource& source, const std::string& path);

}  // namespace qv::report
