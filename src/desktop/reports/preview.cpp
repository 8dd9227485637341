/*
 * Shows a report's pages in a dialog while a page source is still producing them. A zero-interval
 * timer calls GenerateSome repeatedly, and each call pulls pages for one time slice into `pages_`.
 * PageArrived shows the first page at width zoom and refreshes the buttons and status panels. Once
 * the source runs dry it is released, the status becomes Finished and printing and saving are
 * enabled. PageView paints the current page at the scale SetZoom derives from the scroll area's
 * size, and a viewport resize recomputes that scale. Print, save and export work on the stored
 * pages, and loading a report file replaces them and stops generation.
 */
#include "preview.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/settings.h"
#include "desktop/widgets/qt_messages.h"
#include "desktop/widgets/window_layout.h"
#include "reporting/engine/painter.h"

namespace qv::desktop {

namespace {

constexpr int kPreviewHelpContext = 250;
// Pages are made in slices of this many milliseconds, so the window stays responsive.
constexpr int kGenerateSliceMs = 40;
// Margin in pixels on every side of the page: Resize adds it twice to each dimension, and
// paintEvent shifts the drawing by it.
constexpr double kPageGapPx = 12;

}  // namespace

// Paints the shown page at the preview's scale.
class PageView : public QWidget {
 public:
  // paintEvent fills its whole rectangle, so Qt need not clear the background first.
  explicit PageView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

  // Both setters resize the widget, so its size always matches page times scale and the scroll
  // area's range follows.
  void SetPage(report::Page page) {
    page_ = std::move(page);
    Resize();
  }
  void SetScale(double dots_per_mm) {
    scale_ = dots_per_mm;
    Resize();
  }
  const report::Page& page() const { return page_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(kPageGapPx, kPageGapPx);
    report::RenderPage(page_, painter, scale_);
  }

 private:
  void Resize() {
    // The page size is multiplied by the scale in dots per mm. For example, a page 210 wide at
    // scale 3 gives 630 + 24 = 654 pixels.
    setFixedSize(int(page_.width * scale_ + 2 * kPageGapPx), int(page_.height * scale_ + 2 * kPageGapPx));
    update();
  }

  report::Page page_;
  // Used until SetZoom first runs.
  double scale_ = 3;
};

TQuorPreview::TQuorPreview(QWidget* parent, std::unique_ptr<report::PageSource> source)
    : QDialog(parent), source_(std::move(source)) {
  setObjectName("QuorPreview");
  setProperty("helpContext", kPreviewHelpContext);
  // A null source is accepted: the title stays empty, the timer never starts and the status stays
  // Ready.
  title_ = source_ ? source_->Title() : std::string();
  setWindowTitle(title_.empty() ? QStringLiteral("Quorvant   -  Reports Preview version 1.4")
                                : QString::fromStdString(title_));
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(this);
  BuildToolBar(bar);
  layout->addWidget(bar);

  area_ = new QScrollArea(this);
  area_->setFocusPolicy(Qt::NoFocus);
  area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  area_->setBackgroundRole(QPalette::Dark);
  view_ = new PageView(area_);
  area_->setWidget(view_);
  // A viewport resize reaches eventFilter, which reapplies the current zoom.
  area_->viewport()->installEventFilter(this);
  layout->addWidget(area_, 1);

  auto* status = new QStatusBar(this);
  status->setSizeGripEnabled(false);
  // The panels hold the title (the only one that stretches), the status and the page count.
  const int widths[3] = {200, 150, 120};
  const char* texts[3] = {"Title:", "Status: 0%", "Page"};
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel(texts[i], status);
    panels_[i]->setMinimumWidth(widths[i]);
    status->addWidget(panels_[i], i == 0 ? 1 : 0);
  }
  layout->addWidget(status);

  timer_ = new QTimer(this);
  // With interval 0 the timer fires whenever the event loop is idle, so generation runs between
  // other events.
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, &TQuorPreview::GenerateSome);
  // The arrow keys scroll the page wherever the focus is while the preview is open.
  qApp->installEventFilter(this);
  UpdateStatus();
  RememberGeometry(this, "Windows/QuorPreview", QSize(1000, 800));
  // Pages are only made once an event loop runs, for example the exec() in ShowReportPreview.
  if (source_) timer_->start();
}

// Undoes the application-wide filter from the constructor, so later events are not sent to a
// destroyed object.
TQuorPreview::~TQuorPreview() { qApp->removeEventFilter(this); }

void TQuorPreview::BuildToolBar(QToolBar* bar) {
  bar->setMovable(false);
  bar->setFocusPolicy(Qt::NoFocus);
  // Buttons with an icon show only the icon (their hint names them); the others their text.
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  const auto add = [&](const QString& text, QStyle::StandardPixmap icon, const QString& hint, auto slot) {
    // SP_CustomBase marks an action without an icon.
    QAction* action = bar->addAction(icon == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(icon), text);
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  bar->addSeparator();
  first_ = add("First", QStyle::SP_MediaSkipBackward, "First page <Home>", &TQuorPreview::btnFirstClick);
  previous_ = add("Previous", QStyle::SP_MediaSeekBackward, "Previous page <Pg Up>", &TQuorPreview::btnPriorClick);
  next_ = add("Next", QStyle::SP_MediaSeekForward, "Next page <Pg Down>", &TQuorPreview::btnNextClick);
  last_ = add("Last", QStyle::SP_MediaSkipForward, "Last page <End>", &TQuorPreview::btnLastClick);
  bar->addSeparator();
  auto* zooms = new QActionGroup(this);
  const auto add_zoom = [&](const QString& text, Zoom zoom) {
    QAction* action = bar->addAction(text);
    action->setToolTip(text);
    action->setCheckable(true);
    zooms->addAction(action);
    connect(action, &QAction::triggered, this, [this, zoom] {
      QCoreApplication::processEvents();
      SetZoom(zoom);
    });
    return action;
  };
  zoom_fit_ = add_zoom("Zoom to fit", Zoom::Fit);
  zoom_100_ = add_zoom("100%", Zoom::Actual);
  zoom_width_ = add_zoom("Zoom to width", Zoom::Width);
  // Matches the default `zoom_` of Width.
  zoom_width_->setChecked(true);
  bar->addSeparator();
  print_ = add("Print", QStyle::SP_CustomBase, "Print <Ctrl>P", &TQuorPreview::btnPrintClick);
  // EnableOutput turns Print and Save on once generation has stopped and a page has been shown.
  print_->setEnabled(false);
  bar->addSeparator();
  save_ = add("Save", QStyle::SP_DialogSaveButton, "Save Report <Ctrl>S", &TQuorPreview::btnSaveClick);
  load_ = add("Open", QStyle::SP_DialogOpenButton, "Open report (<ctrl> L)", &TQuorPreview::btnLoadClick);
  bar->addSeparator();
  // Close calls reject, as Escape does. Only this button shows its text beside its icon.
  QAction* close = add("&Close", QStyle::SP_DialogCloseButton, "Close preview <ESC>", &QDialog::reject);
  if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(close)))
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

QAction* TQuorPreview::zoom_action(Zoom zoom) const {
  // Any value other than Fit or Actual maps to the width action.
  return zoom == Zoom::Fit ? zoom_fit_ : zoom == Zoom::Actual ? zoom_100_ : zoom_width_;
}

QScrollArea* TQuorPreview::page_area() const { return area_; }

// Each call pulls pages until 40 ms have passed or the source ends. For example, at 15 ms a page,
// pages start at 0, 15 and 30 ms, so a slice adds three. After the source is reset, later calls
// return at once. PageArrived runs only when pages came or the report just ended, so a report that
// ends with no pages still shows FINISHED and the empty message.
void TQuorPreview::GenerateSome() {
  if (!source_) return;
  status_ = Status::Busy;
  QElapsedTimer clock;
  clock.start();
  bool arrived = false;
  while (clock.elapsed() < kGenerateSliceMs) {
    auto page = source_->NextPage();
    if (!page) {
      status_ = Status::Finished;
      timer_->stop();
      source_.reset();  // releases the report's cursors
      break;
    }
    pages_.Add(*page);
    arrived = true;
  }
  if (arrived || status_ == Status::Finished) PageArrived();
}

// Blocks the event loop until the source ends. It returns at once when there is no source.
void TQuorPreview::FinishGenerating() {
  while (source_) GenerateSome();
}

void TQuorPreview::PageArrived() {
  // The first page is shown only once, at width zoom. Later arrivals only refresh buttons and
  // status, leaving the page the user is on.
  if (first_page_pending_ && pages_.size() > 0) {
    first_page_pending_ = false;
    SetZoom(Zoom::Width);
    ShowPage(1);
  }
  EnableOutput();
  UpdateStatus();
}

void TQuorPreview::EnableOutput() {
  // An empty report never clears `first_page_pending_`, so Print and Save stay disabled for it. A
  // loaded report clears it.
  const bool ready = status_ != Status::Busy && !first_page_pending_;
  print_->setEnabled(ready);
  save_->setEnabled(ready);
}

void TQuorPreview::UpdateStatus() {
  const int count = pages_.size();
  // With no pages `current_` is 0, so all four navigation buttons are disabled.
  first_->setEnabled(current_ > 1);
  previous_->setEnabled(current_ > 1);
  next_->setEnabled(current_ < count);
  last_->setEnabled(current_ < count);
  panels_[0]->setText(QString::fromStdString("Title: " + title_));
  // While Ready with no pages, the panel keeps its initial "Status: 0%" text.
  if (status_ != Status::Ready || count > 0) {
    const char* word = status_ == Status::Busy ? "BUSY" : status_ == Status::Finished ? "FINISHED" : "READY";
    panels_[1]->setText(QStringLiteral("Status: ") + word);
  }
  panels_[2]->setText(QStringLiteral("Page %1 of %2").arg(current_).arg(count));
  // `told_empty_` makes the message appear once per report. LoadReport clears it.
  if (status_ == Status::Finished && count == 0 && !told_empty_) {
    told_empty_ = true;
    messages().Information("No records matching search criteria!");
  }
}

void TQuorPreview::ShowPage(int page) {
  if (pages_.size() == 0) return;
  // Out-of-range requests go to the nearest end: with 5 pages, ShowPage(7) shows page 5 and
  // ShowPage(0) shows page 1. The zoom is reapplied because the new page may differ in size.
  current_ = std::clamp(page, 1, pages_.size());
  view_->SetPage(pages_.At(current_ - 1));
  SetZoom(zoom_);
  UpdateStatus();
}

void TQuorPreview::SetZoom(Zoom zoom) {
  zoom_ = zoom;
  zoom_action(zoom)->setChecked(true);
  const auto& page = view_->page();
  // Room inside the frame, always less a vertical scroll bar, so the scale
  // does not change with the bar coming and going.
  const int bar = area_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const double room_width = area_->contentsRect().width() - bar - 2 * kPageGapPx;
  const double room_height = area_->contentsRect().height() - 2 * kPageGapPx;
  // Actual size: logical DPI / 25.4 gives dots per mm. For example, 96 dpi gives about 3.78.
  double scale = logicalDpiX() / 25.4;
  // For example, 800 px of room and a page 210 wide give a scale of about 3.81. The scale never
  // goes below 0.5.
  if (zoom == Zoom::Width) scale = std::max(0.5, room_width / page.width);
  // Fit takes the smaller ratio, so the whole page fits both ways.
  if (zoom == Zoom::Fit) scale = std::max(0.5, std::min(room_width / page.width, room_height / page.height));
  view_->SetScale(scale);
}

void TQuorPreview::ScrollBy(int increments) {
  auto* bar = area_->verticalScrollBar();
  // Steps are multiples of the bar's single step, and negative values scroll up. setValue keeps
  // the value inside the bar's range.
  bar->setValue(bar->value() + increments * bar->singleStep());
}

Messages& TQuorPreview::messages() {
  // Injected messages take precedence. Otherwise message boxes are created once on first use and
  // owned here.
  if (messages_) return *messages_;
  if (!boxes_) boxes_ = std::make_unique<QtMessages>(this);
  return *boxes_;
}

void TQuorPreview::btnFirstClick() { ShowPage(1); }

void TQuorPreview::btnPriorClick() {
  QCoreApplication::processEvents();
  if (current_ > 1) ShowPage(current_ - 1);
}

void TQuorPreview::btnNextClick() {
  QCoreApplication::processEvents();
  if (current_ < pages_.size()) ShowPage(current_ + 1);
}

void TQuorPreview::btnLastClick() { ShowPage(pages_.size()); }

void TQuorPreview::keyPressEvent(QKeyEvent* event) {
  // `ctrl` is true for any combination that includes Ctrl. Home and End below require exactly
  // Ctrl.
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  auto* bar = area_->verticalScrollBar();
  switch (event->key()) {
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_PageUp:
      // Ctrl+Page Up scrolls within the page instead of changing page.
      if (ctrl) ScrollBy(-40);
      else btnPriorClick();
      return;
    case Qt::Key_PageDown:
      if (ctrl) ScrollBy(40);
      else btnNextClick();
      return;
    case Qt::Key_Home:
      // Ctrl+Home goes to the first page. Home alone, or with other modifiers, scrolls to the top
      // of the shown page.
      if (event->modifiers() == Qt::ControlModifier) btnFirstClick();
      else bar->setValue(bar->minimum());
      return;
    case Qt::Key_End:
      if (event->modifiers() == Qt::ControlModifier) btnLastClick();
      else bar->setValue(bar->maximum());
      return;
    case Qt::Key_L:
    case Qt::Key_P:
    case Qt::Key_S:
      if (ctrl) {
        if (event->key() == Qt::Key_L) btnLoadClick();
        // The Print and Save keys follow the buttons' enabled state. Load is always available.
        if (event->key() == Qt::Key_P && print_->isEnabled()) btnPrintClick();
        if (event->key() == Qt::Key_S && save_->isEnabled()) btnSaveClick();
      }
      return;  // swallowed without Ctrl
    default: QDialog::keyPressEvent(event);
  }
}

// Through the application-wide filter this sees every key press in the program, but it acts only
// while the preview is the active window. The base call returns false, so no event is consumed
// here.
bool TQuorPreview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_->viewport() && event->type() == QEvent::Resize) {
    SetZoom(zoom_);
  } else if (event->type() == QEvent::KeyPress && isActiveWindow()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up) ScrollBy(-2);
    if (key == Qt::Key_Down) ScrollBy(2);
  }
  return QDialog::eventFilter(watched, event);
}

void TQuorPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The output buttons are recomputed whenever the window is shown or activated again.
  EnableOutput();
}

void TQuorPreview::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) EnableOutput();
}

void TQuorPreview::btnPrintClick() {
  QPrinter printer(QPrinter::HighResolution);
  // A page range is offered only for a finished report. While pages are still being made the count
  // passed is 0.
  const int pages = status_ == Status::Finished ? pages_.size() : 0;
  const bool confirmed = print_setup_ ? print_setup_(printer, pages) : [&] {
    QPrintDialog dialog(&printer, this);
    if (pages > 0) {
      dialog.setMinMax(1, pages);
      dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    }
    return dialog.exec() == QDialog::Accepted;
  }();
  if (!confirmed) return;
  // Without a page range, 0, 0 is passed, which prints all pages.
  const bool range = printer.printRange() == QPrinter::PageRange;
  PrintPages(printer, range ? printer.fromPage() : 0, range ? printer.toPage() : 0);
}

void TQuorPreview::PrintPages(QPrinter& printer, int first, int last) {
  // The stored pages and title are wrapped as a page source for painting. A negative result from
  // PaintPages is reported as a failure.
  report::StoredPages source(pages_, title_);
  printer.setDocName(QString::fromStdString(title_));
  if (report::PaintPages(source, printer, first, last) < 0) messages().Error("The report could not be printed.");
}

namespace {
constexpr char kLastSaveFormatKey[] = "Reports/LastSaveFormat";
}  // namespace

QString SavePathWithExtension(const QString& chosen, const report::FormatInfo& format) {
  // The suffix comparison ignores case: "report.PDF" under a "pdf" type is kept, and "report"
  // becomes "report.pdf". A name ending in another type's extension still gets this type's
  // extension appended.
  if (QFileInfo(chosen).suffix().compare(QLatin1String(format.extension), Qt::CaseInsensitive) == 0) return chosen;
  return chosen + QStringLiteral(".") + QLatin1String(format.extension);
}

void TQuorPreview::btnSaveClick() {
  const auto& formats = report::ExportFormats();
  QStringList filters;
  // Filters are in the same order as the formats, so a filter's index is its format's index.
  for (const auto& f : formats) filters << f.caption;
  // The last type used, else the first export type.
  std::size_t preselected = 1;
  if (!settings_path_.empty()) {
    const std::string last = Settings(settings_path_).Get(kLastSaveFormatKey, "");
    for (std::size_t i = 0; i < formats.size(); ++i)
      if (last == formats[i].name) preselected = i;
  }
  QFileDialog dialog(this, "Save report");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.value(static_cast<int>(preselected)));
  // A plain name gets the extension of the type chosen, once.
  dialog.setDefaultSuffix(QLatin1String(formats[preselected].extension));
  // Keeps the default suffix in step with the type picked in the dialog. The captures by reference
  // stay valid because the dialog is only run within this function.
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, &formats](const QString& filter) {
    const auto i = filters.indexOf(filter);
    if (i >= 0) dialog.setDefaultSuffix(QLatin1String(formats[static_cast<std::size_t>(i)].extension));
  });
  // A test hook can replace exec() here.
  const bool chosen_file = save_dialog_run_ ? save_dialog_run_(dialog) : dialog.exec() == QDialog::Accepted;
  if (!chosen_file || dialog.selectedFiles().isEmpty()) return;
  // An unknown filter gives -1, which max() turns into the first format.
  const int chosen = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  const auto& format = formats.at(static_cast<size_t>(std::max(chosen, 0)));
  // The chosen type is remembered only after a successful save.
  if (!SaveReport(SavePathWithExtension(dialog.selectedFiles().front(), format), format.format)) return;
  if (!settings_path_.empty()) {
    Settings settings(settings_path_);
    settings.Set(kLastSaveFormatKey, format.name);
    settings.Save();
  }
}

bool TQuorPreview::SaveReport(const QString& path, report::ExportFormat format) {
  report::StoredPages source(pages_, title_);
  auto written = report::ExportReport(source, format, path.toStdString());
  if (!written) messages().Error(written.error());
  return written.ok();
}

void TQuorPreview::btnLoadClick() {
  const QString path = QFileDialog::getOpenFileName(this, "Load report", QString(), "Quorvant report (*.QRP *.qrp)");
  if (!path.isEmpty()) LoadReport(path);
}

bool TQuorPreview::LoadReport(const QString& path) {
  auto loaded = report::ReadReportFile(path.toStdString());
  if (!loaded) {
    // A missing file is reported as information and other read errors as errors. Nothing has been
    // changed before these returns.
    if (loaded.error() == "File does not exist") messages().Information(loaded.error());
    else messages().Error(loaded.error());
    return false;
  }
  // Generation is stopped before the pages are replaced, so no later slice adds pages of the old
  // report to the loaded ones.
  timer_->stop();
  source_.reset();
  pages_ = std::move(loaded->pages);
  title_ = loaded->title;
  if (!title_.empty()) setWindowTitle(QString::fromStdString(title_));
  status_ = Status::Finished;
  first_page_pending_ = false;
  told_empty_ = false;
  // If the loaded report has no pages, ShowPage returns early and the status reads "Page 0 of 0".
  current_ = 0;
  EnableOutput();
  ShowPage(1);
  UpdateStatus();
  return true;
}

void ShowReportPreview(QWidget* parent, std::unique_ptr<report::PageSource> source,
                       const std::string& settings_path) {
  // The preview lives on the stack. exec() runs its own event loop, in which the timer makes the
  // pages, and the window and its source are destroyed when it returns.
  TQuorPreview preview(parent, std::move(source));
  preview.SetSettingsPath(settings_path);
  preview.setWindowState(Qt::WindowMaximized);
  preview.exec();
}

}  // namespace qv::desktop
