#pragma once
// Reports paint their text, which needs a GUI application even without a display.
#include <memory>
#include <optional>
#include <string>

#include <QGuiApplication>

#include "base/error.h"
#include "base/messages.h"
#include "reporting/engine/exports.h"

namespace qv::cli {

// A GUI application on the offscreen platform (unless QT_QPA_PLATFORM says
// otherwise); null when one exists already. Keep it alive while painting.
std::unique_ptr<QGuiApplication> MakePaintingApplication();

// The options every report takes for its output: --currency CODE,
// --language native|foreign, --format F and --output FILE.
struct ReportOutput {
  std::optional<std::string> currency, format, output;
  std::optional<int> language;  // 0 the native language, 1 the foreign one
};

// Takes `option` with its `value` into `out` when it is one of the output
// options: true when taken, false when it is another option; an error for a
// language other than native or foreign.
Result<bool> TakeOutputOption(const std::string& option, const std::string& value, ReportOutput& out);

// The export format --format names; the usage error when it names none.
Result<report::ExportFormat> OutputFormat(const ReportOutput& out);

// Writes a report to the --output file after removing, and telling, what a
// killed earlier run left beside it, then tells the pages written on standard
// error; the command's exit status (refused, with the error naming the file,
// when the file cannot be written).
int WriteReportFile(report::PageSource& source, report::ExportFormat format, const ReportOutput& out,
                    Messages& messages);

}  // namespace qv::cli
