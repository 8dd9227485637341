#pragma once
// The integer list box (`TDBIntComboBox`): a drop-down list bound to one
// field of a table whose stored value is the index of the chosen item.
// Reading selects item n for the value n (nothing for a value outside the
// items or an empty field); choosing stores the index as text into the field
// (empty for no selection). In an editable list the typed text itself is stored.
#include <string>

#include <QComboBox>

#include "db/table.h"

namespace qv::desktop {

class TDBIntComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TDBIntComboBox(QWidget* parent = nullptr);

  // `table` (not owned) outlives the box; `field` is one of its fields.
  void Bind(db::Table* table, std::string field);
  // Selects the item of the field's value in the current record.
  void ReadField();
  // Stores the choice into the field; the table must be in Edit or Insert state.
  void WriteField();

  // The value as text: the stored form of the current choice.
  QString StoredText() const;
  // Selects the item a stored text names.
  void ShowStoredText(const QString& stored);

 private:
  db::Table* table_ = nullptr;
  std::string field_;
};

}  // namespace qv::desktop
