#pragma once
// The table lookup list (`TfrmLookUp`, "Table lookup list"): the records
// (number and name) of one dimension level, chosen in its level list among
// the levels in use (department, Dim1..Dim3, named in the user's language).
// Insert or a double click hands the selected record out through
// `recordPicked`; the window that fills its filter lists from it listens.
// Rows can also be dragged out: the drag carries kLookupRecordMime with the
// text "level index;number;key".
// The list reads only the rows in view, so a register of any size opens at once.
#include <array>
#include <memory>

#include <QDialog>

#include "db/table.h"

class QComboBox;
class QTableView;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

class LazyTableModel;

inline constexpr const char* kLookupRecordMime = "application/x-quorvant-lookup-record";

class TfrmLookUp : public QDialog {
  Q_OBJECT

 public:
  // `acc` is not owned and outlives the window.
  explicit TfrmLookUp(accounting::Accounting& acc, QWidget* parent = nullptr);
  ~TfrmLookUp() override;

  // Shows level index 0 (department) .. 3 (Dim3); a level not in use is ignored.
  void SetLevel(int level_index);
  int level_index() const { return level_index_; }
  QTableView* grid() const { return grid_; }
  // The drag data of a row ("level index;number;key").
  QString DragText(int row) const;

 signals:
  // `key` is the record's code as shown (the number, or its packed code).
  void recordPicked(int level_index, qint64 number, const QString& key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PickCurrent();

  accounting::Accounting& acc_;
  int level_index_ = -1;
  std::unique_ptr<db::Table> cursor_;
  LazyTableModel* model_ = nullptr;
  QComboBox* cmb_level_ = nullptr;
  QTableView* grid_ = nullptr;
};

}  // namespace qv::desktop
