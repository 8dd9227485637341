/*
 * Runs the help system. Help pages are HTML files in the ":/help" resource directory, shown in a
 * single top-level viewer that lives behind a static QPointer: it is created on first use and
 * deleted by CloseHelp. ShowHelp falls back to the contents page when a context has no page. The
 * Help menu and the application-wide F1 filter both resolve the window's context and call
 * ShowHelp. The about box reads its texts from the program file and the build's version macro.
 */
#include "desktop/widgets/help.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "desktop/widgets/qt_messages.h"

namespace qv::desktop {
namespace {

// For example, kVoucherEditor gives "qrc:/help/1200.html".
QString TopicUrl(int context) { return QStringLiteral("qrc:/help/%1.html").arg(context); }

// The viewer: a keyword field above the page. One window for the program.
class HelpViewer : public QWidget {
 public:
  // Has no parent, so it is a window of its own and is never hidden or deleted along with the
  // window it helps.
  HelpViewer() : QWidget(nullptr, Qt::Window) {
    setObjectName("helpViewer");
    setWindowTitle("Quorvant Accounts Help");
    resize(640, 520);
    keyword_ = new QLineEdit(this);
    keyword_->setObjectName("edtKeyword");
    keyword_->setPlaceholderText("Keyword");
    browser_ = new QTextBrowser(this);
    browser_->setObjectName("helpBrowser");
    // Links in the pages and in the search results open inside the browser.
    browser_->setOpenLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(keyword_);
    layout->addWidget(browser_);
    // Return in the keyword field runs a search and replaces the page with the list of hits.
    connect(keyword_, &QLineEdit::returnPressed, this, [this] { Search(keyword_->text()); });
  }

  void Open(const QString& url) {
    browser_->setSource(QUrl(url));
    Present();
  }
  void FocusKeyword() {
    Present();
    keyword_->setFocus();
  }
  QTextBrowser* browser() { return browser_; }

 protected:
  // Escape closes the viewer, as it does any window of the program; the page
  // and the keyword field leave the key to it.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  void Present() {
    // Over a modal dialog the viewer is modal itself, or it could not be read
    // until the dialog closes.
    QWidget* modal = QApplication::activeModalWidget();
    // A modal dialog that is active makes the viewer application-modal. The viewer's own modality
    // is ignored, so it never bases this choice on itself.
    const Qt::WindowModality wanted = modal && modal != this ? Qt::ApplicationModal : Qt::NonModal;
    // A change of modality takes effect only when the window is shown again, so the viewer is
    // hidden first. When nothing changes it is not hidden, which avoids a flicker.
    if (windowModality() != wanted) {
      hide();
      setWindowModality(wanted);
    }
    show();
    raise();
    activateWindow();
  }

  // Lists every page whose text holds the keyword, with links to them.
  void Search(const QString& keyword) {
    QString html = "<h2>Pages about \"" + keyword.toHtmlEscaped() + "\"</h2><ul>";
    int found = 0;
    // Lists only the files directly in the resource directory.
    QDirIterator it(":/help", {"*.html"});
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QString page = QString::fromUtf8(file.readAll());
      // A blank or whitespace keyword matches no page and ends in "No page holds this word." The
      // match uses the trimmed keyword, but the heading shows it as typed.
      if (keyword.trimmed().isEmpty() || !page.contains(keyword.trimmed(), Qt::CaseInsensitive)) continue;
      // A page without a title element gets a link with empty text.
      const auto title = QRegularExpression("<title>(.*)</title>").match(page).captured(1);
      // The resource path ":/help/x.html" becomes the link "qrc:/help/x.html", which the browser
      // can open.
      html += QStringLiteral("<li><a href=\"qrc%1\">%2</a></li>").arg(path, title.toHtmlEscaped());
      ++found;
    }
    if (found == 0) html += "<li>No page holds this word.</li>";
    browser_->setHtml(html + "</ul>");
  }

  QLineEdit* keyword_;
  QTextBrowser* browser_;
};

// F1 anywhere: the topic of the window the key was typed in.
class HelpKeyFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    // As an application filter it sees key presses for every widget, modal dialogs included.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    // A field that records keys claims F1 through the shortcut override.
    QKeyEvent probe(QEvent::ShortcutOverride, key->key(), key->modifiers());
    probe.ignore();
    QCoreApplication::sendEvent(watched, &probe);
    if (probe.isAccepted()) return false;
    ShowHelp(HelpContextOf(static_cast<QWidget*>(watched)));
    return true;
  }
};

// The QPointer turns null when the viewer is deleted, so EnsureViewer builds a new one on the next
// request.
QPointer<HelpViewer>& Viewer() {
  static QPointer<HelpViewer> viewer;
  return viewer;
}

HelpViewer& EnsureViewer() {
  if (!Viewer()) Viewer() = new HelpViewer;
  return *Viewer();
}

}  // namespace

int WindowHelpContext(const QString& object_name) {
  static const QHash<QString, int> kWindows{
      {"frmBrowse", help_context::kBrowse},
      {"frmEditVoucher", help_context::kVoucherEditor},
      {"frmVoucherNo", help_context::kVoucherEditor},
      {"frmLookUp", help_context::kEntryAids},
      {"frmCalendar", help_context::kEntryAids},
      {"frmEditFavText", help_context::kEntryAids},
      {"frmAutoVoucherAid", help_context::kEntryAids},
      {"frmEditCurrency", help_context::kExchangeRates},
      {"TfrmEditAccount", help_context::kAccountEditor},
      {"TfrmEditDebCred", help_context::kDebCredEditor},
      {"TfrmEditDim", help_context::kDimEditor},
      {"frmDCTree", help_context::kGroupTree},
      {"frmEdGroup", help_context::kGroupTree},
      {"frmEditCostSharing", help_context::kCostDistribution},
      {"frmAudit", help_context::kAudit},
      {"frmLedges", help_context::kMonthlyBalances},
      {"frmUpdate", help_context::kRecalculation},
      {"frmReports", help_context::kReportGenerator},
      {"frmTools", help_context::kTools},
      {"frmNameCopy", help_context::kSetup},
      {"frmBalCopy", help_context::kSetup},
      {"frmAccSetup", help_context::kSetup},
      {"frmSelectCostSharing", help_context::kSetup},
  };
  // An unknown name gives 0. Several windows share a page; for example, "frmCalendar" and
  // "frmLookUp" both give kEntryAids.
  return kWindows.value(object_name, 0);
}

bool HasHelpTopic(int context) { return QFile::exists(QStringLiteral(":/help/%1.html").arg(context)); }

void ShowHelp(int context) {
  // Any context without a page, including the 0 given for unknown windows when no such page
  // exists, shows the contents instead.
  if (!HasHelpTopic(context)) return ShowHelpContents();
  EnsureViewer().Open(TopicUrl(context));
}

void ShowHelpContents() { EnsureViewer().Open("qrc:/help/contents.html"); }
void ShowKeywordSearch() { EnsureViewer().FocusKeyword(); }

// Deleting through data() is harmless when no viewer exists, and the QPointer clears itself
// afterwards.
void CloseHelp() { delete Viewer().data(); }

void AddHelpMenu(QMainWindow* window) {
  QMenu* menu = window->menuBar()->addMenu("&Help");
  menu->setObjectName("mnuHelp");
  // Resolved when the entry is chosen, not when the menu is built, so it follows whichever window
  // is active then.
  const auto active_window_help = [window] {
    QWidget* active = QApplication::activeWindow();
    // The help window itself has no topic: the page of the window it helps.
    if (!active || active == Viewer().data()) active = window;
    ShowHelp(HelpContextOf(active));
  };
  menu->addAction("&Contents", [] { ShowHelpContents(); })->setObjectName("mnuHelpContents");
  menu->addAction("Help on &This window", active_window_help)->setObjectName("mnuHelpWindow");
  menu->addAction("Context &sensitive help", active_window_help)->setObjectName("mnuHelpContext");
  menu->addAction("&Keyword Search", [] { ShowKeywordSearch(); })->setObjectName("mnuHelpKeyword");
  menu->addAction("How to &use Help", [] { ShowHelp(help_context::kUsingHelp); })->setObjectName("mnuHelpUsing");
  menu->addSeparator();
  menu->addAction("&About this software", [window] { ShowAbout(window); });

  // Each main window calls this, and InstallHelpKey's own guard keeps a single filter.
  InstallHelpKey();
}

void InstallHelpKey() {
  // The filter is owned by qApp, so it lasts as long as the application, and the guard stops a
  // second installation.
  static QPointer<HelpKeyFilter> filter;
  if (filter) return;
  filter = new HelpKeyFilter(qApp);
  qApp->installEventFilter(filter);
}

ProgramInfo ReadProgramInfo() {
  ProgramInfo info;
  // QStringLiteral accepts only a string literal, so QV_VERSION must expand to one.
  info.file_version = QStringLiteral(QV_VERSION);
  info.product_name = "Quorvant Accounts";
  const QFileInfo exe(QApplication::applicationFilePath());
  // Uses the program file's modification time, written in the system locale's short format.
  info.compiled = QLocale::system().toString(exe.lastModified(), QLocale::ShortFormat);
  info.file_size = exe.size();
  return info;
}

QString FileSizeText(qint64 bytes) {
  // Thousands separators as in "1,234,567", whatever the workstation's locale.
  return "EXE file size: " + QLocale(QLocale::English).toString(bytes) + " bytes";
}

void ShowAbout(QWidget* parent) {
  const ProgramInfo info = ReadProgramInfo();
  // Lives on the stack and blocks in exec. Its labels and button are its children and are freed
  // along with it.
  QDialog box(parent);
  box.setObjectName("aboutBox");
  box.setWindowTitle("About....");
  auto* layout = new QVBoxLayout(&box);
  auto* maker = new QLabel("Quorvant", &box);
  QFont big = maker->font();
  big.setPointSize(big.pointSize() + 8);
  big.setBold(true);
  maker->setFont(big);
  layout->addWidget(maker);
  layout->addWidget(new QLabel("File Version: " + info.file_version, &box));
  layout->addWidget(new QLabel("Product Name: " + info.product_name, &box));
  layout->addWidget(new QLabel("EXE compiled (date+time): " + info.compiled, &box));
  layout->addWidget(new QLabel(FileSizeText(info.file_size), &box));
  auto* great = new QPushButton("&Great!", &box);
  // As the default button, "&Great!" also takes Enter.
  great->setDefault(true);
  QObject::connect(great, &QPushButton::clicked, &box, &QDialog::accept);
  layout->addWidget(great, 0, Qt::AlignHCenter);
  box.exec();
}

}  // namespace qv::desktop
