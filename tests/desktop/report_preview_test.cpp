// The report preview over sample reports: status panels, buttons, keys,
// generation while the window is open, saving and loading.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <regex>

#include "desktop/reports/preview.h"
#include "reporting/sample_report.h"
#include "support/test_db.h"

namespace qv::desktop {
namespace {

// The sample is held by a shared_ptr that is handed to the generator together with its definition,
// so the rows stay alive for as long as the generator can still read them.
std::unique_ptr<report::PageSource> Sample(int rows) {
  auto r = std::make_shared<qv::test::SampleReport>(qv::test::ManyRows(rows, 50));
  return std::make_unique<report::BandReportGenerator>(r->def, r);
}

// A report whose every band is left out: no page at all.
std::unique_ptr<report::PageSource> Empty() {
  auto r = std::make_shared<qv::test::SampleReport>(std::vector<qv::test::SampleRow>{});
  // Each band is reached by dereferencing it, so the definition must hold all four bands. The
  // handler sets `print` to false on every call.
  for (auto* band : {&*r->def.page_header, &*r->def.column_header, &*r->def.summary, &*r->def.page_footer})
    band->before_print = [](report::Band&, bool& print) { print = false; };
  return std::make_unique<report::BandReportGenerator>(r->def, r);
}

// The members are declared with `messages` first, so the log is built before the window that
// points to it and is destroyed after it.
struct Preview {
  explicit Preview(std::unique_ptr<report::PageSource> source) : window(nullptr, std::move(source)) {
    window.SetMessages(&messages);
    window.resize(900, 700);
    window.show();
    // This waits until the window is on screen, so generation and key handling in the tests act on
    // a shown window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // As the tests read them, panel 0 holds the title, panel 1 the status and panel 2 the page
  // position.
  QString Panel(int i) const { return window.status_panel(i)->text(); }
  // Gives the enabled state of the first, previous, next and last page actions, in that order.
  std::vector<bool> Navigation() const {
    return {window.first_page_action()->isEnabled(), window.previous_page_action()->isEnabled(),
            window.next_page_action()->isEnabled(), window.last_page_action()->isEnabled()};
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&window, static_cast<Qt::Key>(key), modifiers);
  }

  RecordedMessages messages;
  TQuorPreview window;
};

TEST(ReportPreview, AOnePageReportHasNoPagingAndShowsPageOneOfOne) {
  Preview p(Sample(10));
  EXPECT_EQ(p.window.windowTitle(), "Sample");
  p.window.FinishGenerating();
  EXPECT_EQ(p.window.page_count(), 1);
  // All four paging actions are off for a single page, because page 1 is both the first and the
  // last.
  EXPECT_EQ(p.Navigation(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(p.Panel(0), "Title: Sample");
  EXPECT_EQ(p.Panel(1), "Status: FINISHED");
  EXPECT_EQ(p.Panel(2), "Page 1 of 1");
  EXPECT_TRUE(p.window.print_action()->isEnabled());
  EXPECT_TRUE(p.window.save_action()->isEnabled());
  EXPECT_EQ(p.window.zoom(), TQuorPreview::Zoom::Width);
}

TEST(ReportPreview, ShowsTheFirstPageWhileBusyAndKeepsPrintAndSaveOffUntilFinished) {
  // With 200000 rows the generation lasts far longer than one slice, so the window is still busy
  // when it is checked.
  Preview p(Sample(200000));
  QTest::qWait(1);  // one slice of generation
  // Lets the preview show the pages made so far before the count is read.
  QApplication::processEvents();
  ASSERT_GT(p.window.page_count(), 0);
  EXPECT_EQ(p.window.status(), TQuorPreview::Status::Busy);
  EXPECT_EQ(p.Panel(1), "Status: BUSY");
  EXPECT_EQ(p.window.current_page(), 1);
  EXPECT_FALSE(p.window.print_action()->isEnabled());
  EXPECT_FALSE(p.window.save_action()->isEnabled());
  // Page 1 is shown and more pages are still coming, so only next and last are on.
  EXPECT_EQ(p.Navigation(), (std::vector<bool>{false, false, true, true}));
  p.window.FinishGenerating();
  EXPECT_EQ(p.Panel(1), "Status: FINISHED");
  EXPECT_GT(p.window.page_count(), 3000);
  EXPECT_TRUE(p.window.print_action()->isEnabled());
  EXPECT_TRUE(p.window.save_action()->isEnabled());
  // Pages are kept packed: far less than their display lists would take.
  EXPECT_LT(p.window.pages().Bytes() / static_cast<size_t>(p.window.page_count()), 4000u);
}

// Pages of a PDF file as pdfinfo counts them; -1 when it cannot be read.
int PdfPages(const std::string& path) {
  std::string out;
  // If popen fails, `out` stays empty and the search below finds nothing.
  if (FILE* pipe = ::popen(("pdfinfo '" + path + "' 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  std::smatch m;
  // The page count is the first number after "Pages:"; without a match the result is -1.
  return std::regex_search(out, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : -1;
}

// "Print" goes through the printer set-up and prints on the QPrinter it set
// up: here a PDF file, all pages or a chosen range; while pages are still
// made it does nothing.
TEST(ReportPreview, PrintsThroughThePrinterItSetUpOnlyWhenFinished) {
  const std::string dir = qv::test::TempDir();
  int offered = -1;
  std::string file;
  int from = 0, to = 0;
  // The lambda records the page count it is offered. It sends the print to a PDF at `file`, sets a
  // page range only when `from` is positive, and returns true so that printing goes ahead. It
  // captures by reference, so the loop below can change the file and range between prints.
  auto setup = [&](QPrinter& printer, int pages) {
    offered = pages;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    if (from > 0) {
      printer.setPrintRange(QPrinter::PageRange);
      printer.setFromTo(from, to);
    }
    return true;
  };
  {
    Preview busy(Sample(200000));
    busy.window.SetPrintSetup(setup);
    QTest::qWait(1);
    ASSERT_EQ(busy.window.status(), TQuorPreview::Status::Busy);
    busy.Key(Qt::Key_P, Qt::ControlModifier);
    busy.window.print_action()->trigger();
    // Neither Ctrl+P nor the action reached the set-up while the preview was busy, so `offered` is
    // still -1.
    EXPECT_EQ(offered, -1);
  }

  Preview p(Sample(400));
  p.window.SetPrintSetup(setup);
  p.window.FinishGenerating();
  const int pages = p.window.page_count();
  ASSERT_GT(pages, 3);
  const struct {
    const char* name;
    int from, to, expected;
  } cases[] = {{"all.pdf", 0, 0, pages}, {"range.pdf", 2, 3, 2}};
  for (const auto& c : cases) {
    file = dir + "/" + c.name;
    from = c.from;
    to = c.to;
    p.Key(Qt::Key_P, Qt::ControlModifier);
    // The set-up is offered the full page count even when a range is printed.
    EXPECT_EQ(offered, pages) << c.name;
    EXPECT_EQ(PdfPages(file), c.expected) << c.name;
  }
  EXPECT_TRUE(p.messages.log.empty());
}

TEST(ReportPreview, KeysPageScrollAndClose) {
  Preview p(Sample(400));
  p.window.FinishGenerating();
  const int pages = p.window.page_count();
  ASSERT_GT(pages, 3);
  // At actual size a page is taller than the viewport, so the scroll bar has room to move. The
  // assertion below makes sure it does.
  p.window.SetZoom(TQuorPreview::Zoom::Actual);
  auto* bar = p.window.page_area()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);

  p.Key(Qt::Key_PageDown);
  EXPECT_EQ(p.window.current_page(), 2);
  // Plain End and Home only scroll inside the current page. Ctrl+End and Ctrl+Home change the
  // page.
  p.Key(Qt::Key_End);  // scrolls only
  EXPECT_EQ(p.window.current_page(), 2);
  EXPECT_EQ(bar->value(), bar->maximum());
  p.Key(Qt::Key_Home);
  EXPECT_EQ(bar->value(), 0);
  p.Key(Qt::Key_Down);
  // One Down press moves the bar by two single steps.
  EXPECT_EQ(bar->value(), 2 * bar->singleStep());
  p.Key(Qt::Key_PageDown, Qt::ControlModifier);
  // From 2 steps, Ctrl+PageDown adds 40 more steps, giving 42, clamped to the maximum; the page
  // stays the same.
  EXPECT_EQ(bar->value(), std::min(bar->maximum(), 42 * bar->singleStep()));
  EXPECT_EQ(p.window.current_page(), 2);
  p.Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(p.window.current_page(), pages);
  EXPECT_EQ(p.Panel(2), QString("Page %1 of %1").arg(pages));
  EXPECT_EQ(p.Navigation(), (std::vector<bool>{true, true, false, false}));
  p.Key(Qt::Key_PageUp);
  EXPECT_EQ(p.window.current_page(), pages - 1);
  p.Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(p.window.current_page(), 1);
  // A plain S is not taken as Save. Escape then hides the window.
  p.Key(Qt::Key_S);  // swallowed without Ctrl
  EXPECT_TRUE(p.window.isVisible());
  p.Key(Qt::Key_Escape);
  EXPECT_FALSE(p.window.isVisible());
}

TEST(ReportPreview, ZoomButtonsScaleThePage) {
  Preview p(Sample(10));
  p.window.FinishGenerating();
  auto* page = p.window.page_area()->widget();
  // This is the page widget's width at the default Width zoom.
  const int width = page->width();
  p.window.zoom_action(TQuorPreview::Zoom::Fit)->trigger();
  EXPECT_EQ(p.window.zoom(), TQuorPreview::Zoom::Fit);
  // Fit makes the whole page fit the viewport's height, so it becomes narrower. Going back to
  // Width restores the exact first width.
  EXPECT_LE(page->height(), p.window.page_area()->viewport()->height());
  EXPECT_LT(page->width(), width);
  p.window.zoom_action(TQuorPreview::Zoom::Width)->trigger();
  EXPECT_EQ(page->width(), width);
}

// "Save" adds the chosen type's extension once to a plain name and opens the
// next time with the type used last, which the settings file remembers.
TEST(ReportPreview, SaveAddsTheChosenExtensionOnceAndPreselectsTheLastType) {
  const std::string dir = qv::test::TempDir();
  // The settings file is new in a temporary folder, so the first save has no remembered type.
  const std::string settings = dir + "/Accounts.conf";
  // A format's caption serves both as the dialog's name filter and as the value compared with
  // `offered`.
  const auto caption = [](report::ExportFormat f) { return QString::fromLatin1(report::InfoOf(f).caption); };
  QString offered;
  // Types the name and picks the type as a user would.
  const auto choose = [&](const QString& name, report::ExportFormat format) {
    // The returned run records the filter the dialog opened with, picks the format's filter, and
    // emits filterSelected as a user's pick does. It then types the name and returns true, as an
    // accepted dialog would. `offered` is captured by reference because it is read after the save.
    return [&offered, name, format, caption](QFileDialog& dialog) {
      offered = dialog.selectedNameFilter();
      dialog.selectNameFilter(caption(format));
      emit dialog.filterSelected(caption(format));
      dialog.selectFile(name);
      return true;
    };
  };
  const auto save = [&](const QString& name, report::ExportFormat format) {
    // Each save makes a new preview, so the preselected type can only come from the settings file.
    Preview p(Sample(10));
    p.window.SetSettingsPath(settings);
    p.window.FinishGenerating();
    p.window.SetSaveDialogRun(choose(name, format));
    p.window.save_action()->trigger();
    EXPECT_TRUE(p.messages.Texts(RecordedMessages::Entry::kError).empty());
  };
  save(QString::fromStdString(dir + "/plain"), report::ExportFormat::Pdf);
  EXPECT_EQ(offered, caption(report::ExportFormat::Odt));  // nothing remembered yet
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir + "/plain.pdf")));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir + "/plain.QRP.pdf")));

  // An extension in another case counts as present, so ".PDF" is not followed by ".pdf".
  save(QString::fromStdString(dir + "/again.PDF"), report::ExportFormat::Pdf);
  EXPECT_EQ(offered, caption(report::ExportFormat::Pdf));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir + "/again.PDF")));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir + "/again.PDF.pdf")));

  save(QString::fromStdString(dir + "/sheet"), report::ExportFormat::Xlsx);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(dir + "/sheet.xlsx")));
  save(QString::fromStdString(dir + "/next"), report::ExportFormat::Csv);
  // The Xlsx save before this one is what the dialog offers next.
  EXPECT_EQ(offered, caption(report::ExportFormat::Xlsx));

  EXPECT_EQ(SavePathWithExtension("r.csv", report::InfoOf(report::ExportFormat::Csv)), "r.csv");
  // ".QRP" is not the PDF extension, so ".pdf" is appended after it.
  EXPECT_EQ(SavePathWithExtension("r.QRP", report::InfoOf(report::ExportFormat::Pdf)), "r.QRP.pdf");
}

TEST(ReportPreview, SavesAndLoadsTheSamePagesAndKeepsTheReportWhenTheFileIsMissing) {
  const std::string dir = qv::test::TempDir();
  const QString path = QString::fromStdString(dir + "/saved.QRP");
  std::vector<report::Page> saved;
  {
    Preview p(Sample(300));
    p.window.FinishGenerating();
    ASSERT_TRUE(p.window.SaveReport(path, report::ExportFormat::Qrp));
    // The pages are copied so they can be compared with the loaded ones later.
    for (int i = 0; i < p.window.page_count(); ++i) saved.push_back(p.window.pages().At(i));
    // The folder does not exist, so the save fails and reports exactly one error.
    EXPECT_FALSE(p.window.SaveReport(QString::fromStdString(dir + "/none/x.csv"), report::ExportFormat::Csv));
    EXPECT_EQ(p.messages.Texts(RecordedMessages::Entry::kError).size(), 1u);
  }
  Preview q(Sample(10));
  q.window.FinishGenerating();
  // A missing file gives an information message, not an error, and the one-page sample stays
  // shown.
  EXPECT_FALSE(q.window.LoadReport(QString::fromStdString(dir + "/missing.QRP")));
  EXPECT_EQ(q.messages.Texts(RecordedMessages::Entry::kInformation), std::vector<std::string>{"File does not exist"});
  EXPECT_EQ(q.window.page_count(), 1);
  ASSERT_TRUE(q.window.LoadReport(path));
  ASSERT_EQ(q.window.page_count(), static_cast<int>(saved.size()));
  // The loaded pages equal the saved ones page by page, and the view starts again at page 1.
  for (int i = 0; i < q.window.page_count(); ++i) EXPECT_EQ(q.window.pages().At(i), saved[static_cast<size_t>(i)]);
  EXPECT_EQ(q.window.current_page(), 1);
  EXPECT_EQ(q.Panel(2), QString("Page 1 of %1").arg(saved.size()));
}

TEST(ReportPreview, AFinishedReportWithoutPagesSaysSoOnce) {
  Preview p(Empty());
  p.window.FinishGenerating();
  EXPECT_EQ(p.window.page_count(), 0);
  EXPECT_EQ(p.Panel(2), "Page 0 of 0");
  // Even after FinishGenerating, the no-records notice appears exactly once.
  EXPECT_EQ(p.messages.Texts(RecordedMessages::Entry::kInformation),
            std::vector<std::string>{"No records matching search criteria!"});
}

}  // namespace
}  // namespace qv::desktop
