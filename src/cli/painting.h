#pragma once
// Reports paint their text, which needs a GUI application even without a display.
#include <memory>
#include <string>

#include <QGuiApplication>

#include "base/error.h"
#include "base/messages.h"
#include "reporting/engine/exports.h"

namespace qv::cli {

// A GUI application on the offscreen platform (unless QT_QPA_PLATFORM says
// otherwise); null when one exists already. Keep it alive while painting.
std::unique_ptr<QGuiApplication> MakePaintingApplication();

// Writes a report to `path` after removing, and telling, what a killed
// earlier run left beside it; the page count or the error naming the file.
Result<int> WriteReportFile(report::PageSource& source, report::ExportFormat format, const std::string& path,
                            Messages& messages);

}  // namespace qv::cli
