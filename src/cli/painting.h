#pragma once
// Reports paint their text, which needs a GUI application even without a display.
#include <memory>

#include <QGuiApplication>

namespace qv::cli {

// A GUI application on the offscreen platform (unless QT_QPA_PLATFORM says
// otherwise); null when one exists already. Keep it alive while painting.
std::unique_ptr<QGuiApplication> MakePaintingApplication();

}  // namespace qv::cli
