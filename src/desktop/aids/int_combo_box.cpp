/*
 * Binds a combo box to one table field and translates between the stored value and the selection.
 * ReadField and WriteField move data between the current record and the box through ShowStoredText
 * and StoredText. These use the item index in a fixed list and the typed text in an editable one.
 */
#include "desktop/aids/int_combo_box.h"

#include "db/types.h"

namespace qv::desktop {

TDBIntComboBox::TDBIntComboBox(QWidget* parent) : QComboBox(parent) {}

void TDBIntComboBox::Bind(db::Table* table, std::string field) {
  table_ = table;
  field_ = std::move(field);
}

QString TDBIntComboBox::StoredText() const {
  if (isEditable()) return currentText();
  return currentIndex() < 0 ? QString() : QString::number(currentIndex());
}

void TDBIntComboBox::ShowStoredText(const QString& stored) {
  if (isEditable()) {
    setEditText(stored);
    return;
  }
  bool ok = false;
  const int n = stored.trimmed().toInt(&ok);
  // Example: with 3 items, "2" selects the third item, while "7", "-1" or "x" clear the selection.
  setCurrentIndex(ok && n >= 0 && n < count() ? n : -1);
}

void TDBIntComboBox::ReadField() {
  if (!table_ || table_->IsEmpty() || table_->IsNull(field_)) {
    ShowStoredText({});
    return;
  }
  ShowStoredText(QString::fromStdString(table_->AsString(field_)));
}

void TDBIntComboBox::WriteField() {
  if (!table_) return;
  const QString stored = StoredText();
  const int index = table_->def().FieldIndex(field_);
  // Text fields get the text itself. Other fields get the parsed integer, and text that does not
  // parse clears the field.
  const bool text_field = index >= 0 && db::IsText(table_->def().fields[static_cast<std::size_t>(index)].type);
  if (stored.isEmpty()) {
    table_->Clear(field_);
  } else if (text_field) {
    table_->Set(field_, stored.toStdString());
  } else {
    bool ok = false;
    const long long n = stored.toLongLong(&ok);
    if (ok) table_->Set(field_, std::int64_t{n});
    else table_->Clear(field_);
  }
}

}  // namespace qv::desktop
