#include "painting.h"

#include <cstdlib>

#include "base/leftovers.h"

namespace qv::cli {

std::unique_ptr<QGuiApplication> MakePaintingApplication() {
  if (QGuiApplication::instance()) return nullptr;
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "quorvant-cli";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

Result<int> WriteReportFile(report::PageSource& source, report::ExportFormat format, const std::string& path,
                            Messages& messages) {
  if (const auto note = LeftoversNote(report::RemoveStaleReportTemporaries(path)); !note.empty())
    messages.Information(note);
  return report::ExportReport(source, format, path);
}

}  // namespace qv::cli
