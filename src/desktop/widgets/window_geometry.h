#pragma once
// Remembered window sizes and positions. A window calls
//   RememberWindowGeometry(this, shell.settings_path(), "VoucherEditor", {1100, 640});
// once after building its controls: the stored geometry ("Windows/<key>" in
// the per-user settings file) is restored, or the default size is used, and
// the result is moved and shrunk as needed so the whole window (title bar
// included) lies on the screen. The geometry is written back each time the
// window is hidden or closed.
#include <QRect>
#include <QSize>
#include <string>

class QWidget;

namespace qv::desktop {

void RememberWindowGeometry(QWidget* window, const std::string& settings_path, const char* key, QSize default_size);

// True when the settings file holds a usable geometry for the window `key`
// (a window placed by its own rule the first time asks before placing it).
bool HasRememberedGeometry(const std::string& settings_path, const char* key);

// Moves a shown window so that its frame, title bar included, lies on the
// screen: at once, and again once the window manager has framed it.
void KeepOnScreen(QWidget* window);

// The rectangle `wanted` moved and shrunk into `screen` (both in global
// coordinates), keeping `frame_top` pixels above it for the title bar.
QRect FitOnScreen(const QRect& wanted, const QRect& screen, int frame_top = 32);

}  // namespace qv::desktop
