/*
 * Restores, fits and saves window rectangles in the settings file. RememberWindowGeometry takes
 * the stored rectangle or centres the default size on the screen, then fits it with FitOnScreen.
 * It also installs a GeometryKeeper, which re-fits the window on every show and writes its
 * geometry on hide or close. The values are stored as text "x,y,w,h"; StoredRect reads them back
 * and rejects malformed or too small entries. FitOnScreen is the single place where the clamping
 * rules live, used both before showing and, with frame_top 0, on the real frame.
 */
#include "desktop/widgets/window_geometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "base/settings.h"

namespace qv::desktop {

namespace {

// Every window key lives in one section: "VoucherEditor" becomes "Windows/VoucherEditor".
std::string SettingKey(const char* key) { return std::string("Windows/") + key; }

QRect ScreenFor(const QRect& rect) {
  // The screen holding the rectangle's centre, else the primary screen, else a fixed 1280 by 800
  // area when Qt reports no screen.
  QScreen* screen = QGuiApplication::screenAt(rect.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

std::optional<QRect> StoredRect(const std::string& settings_path, const char* key) {
  const auto text = Settings(settings_path).Get(SettingKey(key));
  if (!text) return std::nullopt;
  const QStringList parts = QString::fromStdString(*text).split(',');
  // Exactly four comma-separated integers are accepted; anything else counts as no stored
  // geometry.
  if (parts.size() != 4) return std::nullopt;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
  }
  // A collapsed rectangle is not restored; for example, "10,20,50,400" is rejected because its
  // width is under 100.
  if (v[2] < 100 || v[3] < 60) return std::nullopt;
  return QRect(v[0], v[1], v[2], v[3]);
}

// Once shown, the window's frame is known: a window placed by its inner
// rectangle alone may stick out by the frame's width at the bottom or right.
void KeepFrameOnScreen(QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect screen = ScreenFor(frame);
  if (screen.contains(frame)) return;
  // The frame already includes the title bar, so no room is reserved above it.
  const QRect fitted = FitOnScreen(frame, screen, 0);
  // The inner size shrinks by as much as the frame was cut; a 1300-wide frame on a 1280-wide
  // screen loses 20 pixels.
  window->resize(window->size() - (frame.size() - fitted.size()));
  window->move(fitted.topLeft());
}

}  // namespace

void KeepOnScreen(QWidget* window) {
  KeepFrameOnScreen(window);
  // A window manager frames the window only after it is shown; look again
  // once the frame (and its title bar) is known.
  QTimer::singleShot(300, window, [window] { KeepFrameOnScreen(window); });
}

namespace {

// Keeps the shown window's frame on the screen; writes the window's geometry
// back when it is hidden or closed.
class GeometryKeeper : public QObject {
 public:
  GeometryKeeper(QWidget* window, std::string settings_path, const char* key)
      : QObject(window), settings_path_(std::move(settings_path)), key_(key) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow()) return false;
    if (event->type() == QEvent::Show) KeepOnScreen(w);
    // A minimised window's geometry is not written, so the last normal rectangle survives.
    if ((event->type() == QEvent::Hide || event->type() == QEvent::Close) && !w->isMinimized()) Store(w->geometry());
    return false;
  }

 private:
  // Each store opens the settings file, sets this one key and saves it at once.
  void Store(const QRect& r) const {
    Settings settings(settings_path_);
    settings.Set(SettingKey(key_),
                 QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString());
    settings.Save();
  }

  std::string settings_path_;
  const char* key_;
};

}  // namespace

QRect FitOnScreen(const QRect& wanted, const QRect& screen, int frame_top) {
  QRect r = wanted;
  // The floor of 100 keeps a usable height even when frame_top takes up almost all of a small
  // screen.
  const int usable_height = std::max(100, screen.height() - frame_top);
  r.setWidth(std::min(r.width(), screen.width()));
  r.setHeight(std::min(r.height(), usable_height));
  const int min_x = screen.left();
  // QRect's right edge is inclusive, hence the +1: on a 0..1279 screen, a 1000-wide window may
  // start at most at 280.
  const int max_x = screen.right() - r.width() + 1;
  const int min_y = screen.top() + frame_top;
  const int max_y = screen.bottom() - r.height() + 1;
  // std::clamp needs its low bound not above its high bound; the max guards the case where the
  // 100-pixel floor makes the window taller than the space below frame_top.
  r.moveLeft(std::clamp(r.left(), min_x, std::max(min_x, max_x)));
  r.moveTop(std::clamp(r.top(), min_y, std::max(min_y, max_y)));
  return r;
}

bool HasRememberedGeometry(const std::string& settings_path, const char* key) {
  return StoredRect(settings_path, key).has_value();
}

void RememberWindowGeometry(QWidget* window, const std::string& settings_path, const char* key, QSize default_size) {
  QRect wanted;
  if (auto stored = StoredRect(settings_path, key)) {
    wanted = *stored;
  } else {
    const QRect screen = ScreenFor(window->geometry());
    // The default is never smaller than the layout's minimum size hint.
    const QSize size = default_size.expandedTo(window->minimumSizeHint());
    wanted = QRect(QPoint(0, 0), size);
    wanted.moveCenter(screen.center());
  }
  // The rectangle is fitted on the screen under its own centre, reserving the default 32 pixels
  // for the title bar.
  const QRect fitted = FitOnScreen(wanted, ScreenFor(wanted));
  window->setGeometry(fitted);
  window->installEventFilter(new GeometryKeeper(window, settings_path, key));
}

}  // namespace qv::desktop
