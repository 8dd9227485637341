#pragma once
// The report preview `TQuorPreview`: shows the pages of a report while they
// are still being made (status "BUSY"), pages and zooms through them, prints
// them, saves them as a report file or exports them, and loads a saved
// report. Every report of the program is shown through ShowReportPreview.
#include <QDialog>
#include <functional>
#include <memory>

#include "base/messages.h"
#include "reporting/engine/band_report.h"
#include "reporting/engine/exports.h"
#include "reporting/engine/report_file.h"

class QAction;
class QFileDialog;
class QLabel;
class QPrinter;
class QScrollArea;
class QTimer;

namespace qv::desktop {

class PageView;

class TQuorPreview : public QDialog {
  Q_OBJECT

 public:
  enum class Zoom { Fit, Actual, Width };
  enum class Status { Ready, Busy, Finished };

  // Takes the source of the pages; making them starts once the event loop runs.
  TQuorPreview(QWidget* parent, std::unique_ptr<report::PageSource> source);
  ~TQuorPreview() override;

  // Where the window's messages go; message boxes unless set (not owned).
  void SetMessages(Messages* messages) { messages_ = messages; }

  Status status() const { return status_; }
  int page_count() const { return pages_.size(); }
  int current_page() const { return current_; }  // 1-based; 0 without pages
  Zoom zoom() const { return zoom_; }
  const report::PageStore& pages() const { return pages_; }

  // The window's own actions, for the tool bar and its keys.
  QAction* first_page_action() const { return first_; }
  QAction* previous_page_action() const { return previous_; }
  QAction* next_page_action() const { return next_; }
  QAction* last_page_action() const { return last_; }
  QAction* print_action() const { return print_; }
  QAction* save_action() const { return save_; }
  QAction* load_action() const { return load_; }
  QAction* zoom_action(Zoom zoom) const;
  QLabel* status_panel(int index) const { return panels_[index]; }
  QScrollArea* page_area() const;

  void ShowPage(int page);
  void SetZoom(Zoom zoom);
  // Makes pages until the report is complete (tests and callers that cannot wait).
  void FinishGenerating();
  // Loads a saved report in place of the shown one; shows "File does not
  // exist" or the reason the file cannot be read and keeps the report.
  bool LoadReport(const QString& path);
  // Saves (report file) or exports all pages; shows the error on failure.
  bool SaveReport(const QString& path, report::ExportFormat format);
  // Prints pages first..last (1-based; 0 = all) on a set-up printer.
  void PrintPages(QPrinter& printer, int first = 0, int last = 0);
  // What sets up the printer when "Print" is pressed: given the printer and
  // the page count of a finished report (0 while pages are still made), it
  // returns true to print with the printer's settings. The print dialog
  // unless replaced (a test prints to a PDF file through it).
  using PrintSetup = std::function<bool(QPrinter& printer, int pages)>;
  void SetPrintSetup(PrintSetup setup) { print_setup_ = std::move(setup); }
  // What runs the "Save" file dialog, set up with the file types and the last
  // type used preselected: returns true when a file was chosen. The dialog's
  // exec() unless replaced (a test fills the dialog in instead).
  using SaveDialogRun = std::function<bool(QFileDialog& dialog)>;
  void SetSaveDialogRun(SaveDialogRun run) { save_dialog_run_ = std::move(run); }
  // The settings file that remembers the last file type saved ("" for none).
  void SetSettingsPath(std::string path) { settings_path_ = std::move(path); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private slots:
  void GenerateSome();
  void btnFirstClick();
  void btnPriorClick();
  void btnNextClick();
  void btnLastClick();
  void btnPrintClick();
  void btnSaveClick();
  void btnLoadClick();

 private:
  void BuildToolBar(class QToolBar* bar);
  void PageArrived();
  void UpdateStatus();
  void EnableOutput();
  void ScrollBy(int increments);
  Messages& messages();

  std::unique_ptr<report::PageSource> source_;
  report::PageStore pages_;
  std::string title_;
  Status status_ = Status::Ready;
  Zoom zoom_ = Zoom::Width;
  int current_ = 0;
  bool first_page_pending_ = true;
  bool told_empty_ = false;
  PageView* view_ = nullptr;
  QScrollArea* area_ = nullptr;
  QTimer* timer_ = nullptr;
  QAction* first_ = nullptr;
  QAction* previous_ = nullptr;
  QAction* next_ = nullptr;
  QAction* last_ = nullptr;
  QAction* zoom_fit_ = nullptr;
  QAction* zoom_100_ = nullptr;
  QAction* zoom_width_ = nullptr;
  QAction* print_ = nullptr;
  QAction* save_ = nullptr;
  QAction* load_ = nullptr;
  QLabel* panels_[3] = {};
  Messages* messages_ = nullptr;
  std::unique_ptr<Messages> boxes_;
  PrintSetup print_setup_;
  SaveDialogRun save_dialog_run_;
  std::string settings_path_;
};

// The file a report is saved to under a chosen type: the type's extension is
// added unless the name already ends in it (in any case).
QString SavePathWithExtension(const QString& chosen, const report::FormatInfo& format);

// Shows the report in a preview window and returns when it is closed; the
// settings file remembers the last file type saved.
void ShowReportPreview(QWidget* parent, std::unique_ptr<report::PageSource> source,
                       const std::string& settings_path = {});

}  // namespace qv::desktop
