#pragma once
// The report generator (`TfrmReports`, "Report generator"): ten tabs, one
// per report, whose shared controls (table, display selection, number and
// period ranges, voucher range, level of detail; report_range_panels.h)
// move onto the tab shown; the filter panel with the department and
// dimension lists (report_filter_panel.h); "Budget list" and "Make
// Corporate file".
// "&Preview report" builds the request, lets the core prepare it and hands it
// to the preview registered for its page. Registered for the main window's
// "&Reports" button.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>

#include "desktop/reports/report_range_panels.h"
#include "recalc/filtered_tables.h"
#include "reports/report_files.h"
#include "reports/report_preparation.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;

namespace qv::desktop {

class Shell;
class TfrmLookUp;
class ErrorListWindow;
class ReportFilterPanel;

inline constexpr char kReportNotAvailable[] = "This report is not available yet.";

// Shows a prepared report in the preview and returns when the preview
// closes. `tables` are the memory tables of a filtered report.
using ReportPreview =
    std::function<void(QWidget* parent, const reports::PreparedReport& report, recalc::ReportTables& tables)>;
// The preview of a page's report; the report engine registers its reports
// here. Pages without one say kReportNotAvailable.
void RegisterReportPreview(reports::ReportPage page, ReportPreview preview);
const ReportPreview* FindReportPreview(reports::ReportPage page);

class TfrmReports : public QDialog {
  Q_OBJECT

 public:
  // `shell` is not owned; the accounting is open with a user logged in.
  explicit TfrmReports(Shell& shell, QWidget* parent = nullptr);
  ~TfrmReports() override;

  // The request the window's controls make for the active page.
  reports::ReportRequest BuildRequest() const;
  QTabWidget* page_control() const { return PageControl_; }
  QListWidget* filter_list(int level_index) const;
  TfrmLookUp* lookup() const;
  Shell& shell() const { return shell_; }

  // The entry "key name" goes to the list of `level_index` (0 department ..
  // 3 Dim3), after a leading "[all]" or "[only empty]" is taken away.
  void AddFilterEntry(int level_index, const QString& entry);
  // Loads or saves the four lists; a bad file shows its message.
  bool LoadFilterFrom(const QString& path);
  bool SaveFilterTo(const QString& path);
  bool WriteBudgetListTo(const QString& path);
  // Previews the page's report, then writes the corporate budget file.
  bool WriteCorporateFileTo(const QString& path);

 public slots:
  void btnPreviewClick();
  void PageControlChange(int page);
  void cmbSelTableChange(int index);
  void btnBudgetListClick();
  void btnCorporateClick();
  void btnExportFilterClick();

 protected:
  void done(int result) override;

 private:
  void BuildPages();
  QWidget* BuildBottomBar();
  void FormShow();
  // Moves a shared panel onto the active page, at the end of its controls.
  void MoveToPage(QWidget* panel, int page);
  void TakeNumberRange();
  void FillCurrencyList();
  void cmbCurrencyChange(int index);
  void cmbLanguageChange(int index);
  int ReportLevel() const;
  reports::ReportPage page() const;
  std::string ExportFilterPath() const;

  Shell& shell_;
  // A fresh error list per preview; the preparation writes to it through `forward_errors_`.
  std::unique_ptr<ErrorListWindow> errors_;
  std::unique_ptr<ErrorList> forward_errors_;
  std::unique_ptr<reports::ReportPreparation> preparation_;
  ReportRangePanels ranges_;
  ReportFilterPanel* filter_ = nullptr;
  bool in_preview_ = false;
  bool filling_ = false;

  QTabWidget* PageControl_ = nullptr;
  std::array<QVBoxLayout*, reports::kReportPages> page_layouts_{};
  // Page controls.
  QPushButton* btnMultiAcc_ = nullptr;
  QRadioButton* rb_balance_accounts_ = nullptr;
  QRadioButton* rb_deb_crd_accounts_ = nullptr;
  QComboBox* cmbCurrBudg_ = nullptr;
  QCheckBox* ck_sorted_groups_ = nullptr;
  std::array<QCheckBox*, 2> ck_all_offices_{};  // on the Balances and the Result page
  QLineEdit* ed_exp_code_ = nullptr;
  // Bottom bar.
  QComboBox* cmb_language_ = nullptr;
  QComboBox* cmbCurrency_ = nullptr;
  QPushButton* btn_preview_ = nullptr;
  QPushButton* btnClose_ = nullptr;
};

// Shows the generator modally over `main` and discards it when it closes.
void OpenReportGenerator(Shell& shell, QWidget* main);

}  // namespace qv::desktop
