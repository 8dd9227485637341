#include "desktop/widgets/window_layout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

#include "desktop/widgets/window_geometry.h"

namespace qv::desktop {

namespace {

std::string& SettingsPath() {
  static std::string path;
  return path;
}

// Rows read to size a column: the rows in view and a few more, so that a
// lazy grid over a large table reads no more than a few blocks.
constexpr int kRowsSampled = 200;

QHeaderView* HeaderOf(QTableView* grid) { return grid->horizontalHeader(); }
QHeaderView* HeaderOf(QTreeView* view) { return view->header(); }

template <class View>
void ApplyFill(View* view, int fill_column, int margin) {
  QHeaderView* header = HeaderOf(view);
  if (fill_column < 0 || fill_column >= header->count() || header->isSectionHidden(fill_column)) return;
  int others = 0;
  for (int i = 0; i < header->count(); ++i)
    if (i != fill_column && !header->isSectionHidden(i)) others += header->sectionSize(i);
  const int spare = view->viewport()->width() - others - margin;
  header->resizeSection(fill_column, std::max(header->sectionSizeHint(fill_column), spare));
}

// Keeps the fill column on the spare width when the view is resized.
template <class View>
class FillKeeper : public QObject {
 public:
  FillKeeper(View* view, int fill_column, int margin)
      : QObject(view->viewport()), view_(view), fill_column_(fill_column), margin_(margin) {
    setObjectName("qvFillKeeper");
    view->viewport()->installEventFilter(this);
  }
  void Set(int fill_column, int margin) {
    fill_column_ = fill_column;
    margin_ = margin;
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) ApplyFill(view_, fill_column_, margin_);
    return false;
  }

 private:
  View* view_;
  int fill_column_;
  int margin_;
};

template <class View>
void Fit(View* view, int fill_column, int margin) {
  QHeaderView* header = HeaderOf(view);
  header->setResizeContentsPrecision(kRowsSampled);
  header->setTextElideMode(Qt::ElideNone);
  // Rows outside the sample may be a little wider ("31 Dec" after "1 Jan"),
  // and the current row may be drawn in bold: leave room for two digits.
  const int slack = view->fontMetrics().horizontalAdvance(QStringLiteral("00"));
  for (int i = 0; i < header->count(); ++i) {
    if (i == fill_column || header->isSectionHidden(i)) continue;
    view->resizeColumnToContents(i);
    header->resizeSection(i, header->sectionSize(i) + slack);
  }
  ApplyFill(view, fill_column, margin);
  // The keeper has no meta-object of its own, so it is found by its name.
  QWidget* viewport = view->viewport();
  if (auto* found = viewport->findChild<QObject*>("qvFillKeeper", Qt::FindDirectChildrenOnly))
    static_cast<FillKeeper<View>*>(found)->Set(fill_column, margin);
  else new FillKeeper<View>(view, fill_column, margin);
}

}  // namespace

void SetWindowSettingsPath(std::string path) { SettingsPath() = std::move(path); }
const std::string& WindowSettingsPath() { return SettingsPath(); }

void RememberGeometry(QWidget* window, const char* key, QSize default_size) {
  if (!SettingsPath().empty()) {
    RememberWindowGeometry(window, SettingsPath(), key, default_size);
    return;
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
  QRect wanted(QPoint(0, 0), default_size.expandedTo(window->minimumSizeHint()));
  wanted.moveCenter(area.center());
  window->setGeometry(FitOnScreen(wanted, area));
}

void FitColumns(QTableView* grid, int fill_column, int margin) { Fit(grid, fill_column, margin); }
void FitColumns(QTreeView* view, int fill_column, int margin) { Fit(view, fill_column, margin); }

}  // namespace qv::desktop
