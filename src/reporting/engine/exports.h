#pragma once
// Writing a report's pages to files: PDF, SVG, ODF text, spreadsheet (XLSX),
// HTML, CSV with "," and the program's own saved-report file. Every file is
// written under a temporary name beside the target and renamed when complete,
// so a failure never leaves a half-written file under the target's name.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "band_report.h"
#include "base/error.h"

class QPagedPaintDevice;

namespace qv::report {

enum class ExportFormat { Pdf, Svg, Odt, Xlsx, Html, Csv, Qrp };

struct FormatInfo {
  ExportFormat format;
  const char* name;       // as typed on the command line: "pdf"
  const char* extension;  // without the dot
  const char* caption;    // for a file dialog
};
const std::vector<FormatInfo>& ExportFormats();
std::optional<ExportFormat> FormatFromName(std::string_view name);
const FormatInfo& InfoOf(ExportFormat format);

// Writes every page the source still yields to `path`; the page count, or the
// error text naming the file.
Result<int> ExportReport(PageSource& source, ExportFormat format, const std::string& path);

// For writers that take a file name: runs `write` on a temporary name beside
// `path` (which it may fill and close as it likes) and renames the result onto
// `path` when `write` returns a count; otherwise removes it. The error names the file.
Result<int> WriteThroughTempPath(const std::string& path, const std::function<int(const std::string&)>& write);
// Removes the temporaries of `path` (".NAME.PID.tmp") that a killed earlier
// run left beside it; another running process's stay. The paths removed.
std::vector<std::string> RemoveStaleReportTemporaries(const std::string& path);

// Quotes a CSV field when it holds a comma, a quote or a line break (RFC 4180).
std::string CsvField(std::string_view text);

// The rows of a page as exports write them: one row per printed line that
// holds any text, its texts left to right.
std::vector<std::vector<const TextItem*>> PageRows(const Page& page);

// Paints every page of the source on a paged device (printer, PDF writer),
// starting a new device page for each; `first`..`last` (1-based, 0 = no
// limit) choose the pages. Returns the number of pages painted.
int PaintPages(PageSource& source, QPagedPaintDevice& device, int first = 0, int last = 0);

}  // namespace qv::report
