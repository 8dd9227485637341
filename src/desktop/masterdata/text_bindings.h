#pragma once
// The controls of a register's text fields, bound through its field table:
// one line edit (or memo) per field, filled from the editor's form and read
// back into it, and found by stored field when a problem names it.
#include <string>
#include <utility>
#include <vector>

#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "masterdata/register_fields.h"

namespace qv::desktop {

template <typename Form>
class TextBindings {
 public:
  using Field = masterdata::TextField<Form>;

  // Adds a row to `rows` for every field of `fields` whose multi_line equals `memos`.
  template <typename Table>
  void AddRows(QFormLayout* rows, const Table& fields, bool memos) {
    for (const auto& field : fields) {
      if (field.multi_line != memos) continue;
      QWidget* control;
      if (field.multi_line) {
        auto* memo = new QPlainTextEdit;
        memo->setTabChangesFocus(true);
        control = memo;
      } else {
        control = new QLineEdit;
      }
      control->setObjectName(field.control);
      rows->addRow(field.caption, control);
      bound_.emplace_back(&field, control);
    }
  }

  void Show(const Form& form) const {
    for (const auto& [field, control] : bound_) {
      const QString text = QString::fromStdString(form.*field->member);
      if (auto* line = qobject_cast<QLineEdit*>(control)) line->setText(text);
      else static_cast<QPlainTextEdit*>(control)->setPlainText(text);
    }
  }

  void Read(Form& form) const {
    for (const auto& [field, control] : bound_) {
      const auto* line = qobject_cast<QLineEdit*>(control);
      form.*field->member =
          (line ? line->text() : static_cast<QPlainTextEdit*>(control)->toPlainText()).toStdString();
    }
  }

  QWidget* ControlOf(const std::string& stored) const {
    for (const auto& [field, control] : bound_)
      if (stored == field->field) return control;
    return nullptr;
  }

 private:
  std::vector<std::pair<const Field*, QWidget*>> bound_;
};

}  // namespace qv::desktop
