#pragma once
// The spreadsheet export: one worksheet row per printed line, amounts as numbers.
#include <string>

#include "band_report.h"
#include "base/error.h"

namespace qv::report {

Result<int> WriteXlsx(PageSource& source, const std::string& path);

}  // namespace qv::report
