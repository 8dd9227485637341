/*
 * Helpers that report commands share for their output. MakePaintingApplication gives a GUI
 * application that can paint without a display. TakeOutputOption collects the output options one
 * pair at a time. OutputFormat turns the --format name into an export format, and WriteReportFile
 * writes the report to the --output path. A command calls them in that order: collect the options,
 * resolve the format, then write while the application object is alive.
 */
#include "painting.h"

#include <cstdlib>
#include <iostream>

#include <fmt/format.h>

#include "base/leftovers.h"
#include "cli_io.h"

namespace qv::cli {

std::unique_ptr<QGuiApplication> MakePaintingApplication() {
  // Returns null rather than building a second application when the process already has one.
  if (QGuiApplication::instance()) return nullptr;
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Static because QGuiApplication keeps references to argc and argv, which must stay valid for
  // its whole life.
  static int argc = 1;
  static char name[] = "quorvant-cli";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

Result<bool> TakeOutputOption(const std::string& option, const std::string& value, ReportOutput& out) {
  if (option == "--currency") {
    out.currency = value;
  } else if (option == "--language") {
    if (value != "native" && value != "foreign") return Error{"--language takes native or foreign"};
    // Any other value has already returned an error, so language is only ever 0 or 1.
    out.language = value == "native" ? 0 : 1;
  } else if (option == "--format") {
    out.format = value;
  } else if (option == "--output") {
    out.output = value;
  } else {
    return false;
  }
  return true;
}

Result<report::ExportFormat> OutputFormat(const ReportOutput& out) {
  const auto format = report::FormatFromName(out.format.value_or(""));
  if (!format) return Error{"--format takes pdf, csv, xlsx, html, svg, odt or qrp"};
  return *format;
}

int WriteReportFile(report::PageSource& source, report::ExportFormat format, const ReportOutput& out,
                    Messages& messages) {
  // value() throws std::bad_optional_access when --output was never given, so callers must make
  // sure it was set before calling.
  const std::string& path = out.output.value();
  if (const auto note = LeftoversNote(report::RemoveStaleReportTemporaries(path)); !note.empty())
    messages.Information(note);
  const auto written = report::ExportReport(source, format, path);
  if (!written) return Fail(written.error(), exit_code::kRefused);
  std::cerr << fmt::format("{} page(s) written to {}\n", *written, path);
  return exit_code::kDone;
}

}  // namespace qv::cli
