#pragma once
// The report generator's filter panel (`pnlFilter`): one list per
// department and dimension level in use, each filled from the table lookup
// list (its "Select" button opens it; a drag, Insert or double click there
// adds the record) and emptied by Delete or by dragging an entry out onto
// the panel or a button; "&Load filter " and "&Save current filter" with
// the `.flt` files; and the budgets chosen for the result report.
#include <array>
#include <memory>

#include <QWidget>

#include "recalc/filtered_tables.h"
#include "reports/report_files.h"

class QListWidget;
class QPushButton;

namespace qv::desktop {

class Shell;
class TfrmLookUp;

class ReportFilterPanel : public QWidget {
  Q_OBJECT

 public:
  // `shell` is not owned and outlives the panel.
  ReportFilterPanel(Shell& shell, QWidget* parent);
  ~ReportFilterPanel() override;

  QListWidget* list(int level_index) const { return lists_[level_index]; }
  // The lookup list the "Select" buttons open; null before the first.
  TfrmLookUp* lookup() const { return lookup_.get(); }

  // Every list holds "[all]" alone.
  void Reset();
  // The entry "key name" goes to the list of `level_index` (0 department ..
  // 3 Dim3), after a leading "[all]" or "[only empty]" is taken away.
  void AddEntry(int level_index, const QString& entry);
  reports::FilterLists Texts() const;
  // Loads or saves the four lists; a bad file shows its message.
  bool LoadFrom(const QString& path);
  bool SaveTo(const QString& path);
  // "&Select available budgets": the lists start anew with the dimensions
  // of the budgets picked in a list of every budget.
  void ChooseBudgets();
  void CloseLookup();

 private slots:
  void LoadClick();
  void SaveClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetTexts(const reports::FilterLists& lists);
  void OpenLookup(int level_index);
  void RemoveCurrentEntry(int level_index);
  bool HandleListEvent(int level_index, QEvent* event);
  // The list entry of record `number` of the level.
  QString EntryOf(int level_index, qint64 number) const;

  Shell& shell_;
  std::unique_ptr<TfrmLookUp> lookup_;
  std::array<QPushButton*, recalc::kFilterLists> buttons_{};
  std::array<QListWidget*, recalc::kFilterLists> lists_{};
};

}  // namespace qv::desktop
