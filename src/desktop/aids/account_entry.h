#pragma once
// The account entry (`TfraAccount`): the label "Account", a text field, a
// lookup drop-down and an up/down control over one register. The text is
// raised to upper case and read as a number (a packed code when the caller
// marks the register as keyed by packed codes; "*12" is debtor/creditor 12,
// stored as -12). The drop-down shows one text of a record while closed and
// another while open, both given by the caller; choosing from it writes the
// record's number, as text, into the field. Up and down move to the previous
// and next record of the register; a failed move is ignored. Delete on the
// drop-down empties the entry.
//
// The drop-down reads a window of records around the typed number through a
// cursor of its own, never the whole register.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "db/table.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace qv::desktop {

class DateStepper;

class TfraAccount : public QWidget {
  Q_OBJECT

 public:
  using RecordText = std::function<QString(const db::Record&)>;

  explicit TfraAccount(QWidget* parent = nullptr);
  ~TfraAccount() override;

  // `table` (not owned, open, with an "idxNo" index) outlives the entry.
  // `closed` is the drop-down's text while closed, `open` while open.
  void Setup(const QString& caption, db::Table& table, bool packed, RecordText closed, RecordText open);
  void SetText(const QString& text);
  QString text() const;
  // The number of the text; nullopt when it is empty or no number.
  std::optional<std::int64_t> number() const;

  QLineEdit* field() const { return ed_account_; }
  QComboBox* list() const { return cmb_lookup_; }

 signals:
  void textChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<std::int64_t> NumberOf(const QString& text) const;
  QString TextOf(std::int64_t number) const;
  // Refills the drop-down around the typed number.
  void FillList();
  void Step(int delta);

  std::unique_ptr<db::Table> cursor_;
  bool packed_ = false;
  RecordText closed_;
  RecordText open_;
  QLabel* lbl_caption_ = nullptr;
  QLineEdit* ed_account_ = nullptr;
  QComboBox* cmb_lookup_ = nullptr;
  DateStepper* ud_account_ = nullptr;
};

}  // namespace qv::desktop
