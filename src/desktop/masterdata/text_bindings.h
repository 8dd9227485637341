#pragma once
// The controls of a register's text fields, bound through its field table:
// one line edit (or memo) per field, filled from the editor's form and read
// back into it, and found by stored field when a problem names it.
#include <string>
#include <vector>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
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
    for (const auto& field : fields)
      if (field.multi_line == memos) AddRow(rows, field);
  }

  // Adds the row of one field, with `beside` (when given) to the right of
  // its control; returns the control.
  QWidget* AddRow(QFormLayout* rows, const Field& field, QWidget* beside = nullptr) {
    QWidget* control;
    if (field.multi_line) {
      auto* memo = new QPlainTextEdit;
      memo->setTabChangesFocus(true);
      control = memo;
    } else {
      auto* line = new QLineEdit;
      if (field.max_length > 0) {
        line->setMaxLength(field.max_length);
        line->setPlaceholderText(QString("up to %1 characters").arg(field.max_length));
      }
      control = line;
    }
    control->setObjectName(field.control);
    if (beside) {
      auto* row = new QHBoxLayout;
      row->addWidget(control);
      row->addWidget(beside);
      rows->addRow(field.caption, row);
      bound_.push_back({&field, control, qobject_cast<QLabel*>(rows->labelForField(row))});
    } else {
      rows->addRow(field.caption, control);
      bound_.push_back({&field, control, qobject_cast<QLabel*>(rows->labelForField(control))});
    }
    return control;
  }

  void Show(const Form& form) const {
    for (const auto& b : bound_) {
      const QString text = QString::fromStdString(form.*b.field->member);
      if (auto* line = qobject_cast<QLineEdit*>(b.control)) line->setText(text);
      else static_cast<QPlainTextEdit*>(b.control)->setPlainText(text);
    }
  }

  void Read(Form& form) const {
    for (const auto& b : bound_) {
      const auto* line = qobject_cast<QLineEdit*>(b.control);
      form.*b.field->member =
          (line ? line->text() : static_cast<QPlainTextEdit*>(b.control)->toPlainText()).toStdString();
    }
  }

  QWidget* ControlOf(const std::string& stored) const {
    for (const auto& b : bound_)
      if (stored == b.field->field) return b.control;
    return nullptr;
  }

  // Captions a field's row anew, for captions that name the accounting's languages.
  void SetCaption(const std::string& stored, const std::string& caption) const {
    for (const auto& b : bound_)
      if (stored == b.field->field && b.label) b.label->setText(QString::fromStdString(caption));
  }

 private:
  struct Bound {
    const Field* field;
    QWidget* control;
    QLabel* label;  // owned by the form
  };
  std::vector<Bound> bound_;
};

}  // namespace qv::desktop
