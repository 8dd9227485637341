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
  using Spec = masterdata::TextFieldSpec<Form>;

  // Adds a row to `rows` for every field of `specs` whose multi_line equals `memos`.
  template <typename Specs>
  void AddRows(QFormLayout* rows, const Specs& specs, bool memos) {
    for (const auto& spec : specs) {
      if (spec.multi_line != memos) continue;
      QWidget* control;
      if (spec.multi_line) {
        auto* memo = new QPlainTextEdit;
        memo->setTabChangesFocus(true);
        control = memo;
      } else {
        control = new QLineEdit;
      }
      control->setObjectName(spec.control);
      rows->addRow(spec.caption, control);
      bound_.emplace_back(&spec, control);
    }
  }

  void Show(const Form& form) const {
    for (const auto& [spec, control] : bound_) {
      const QString text = QString::fromStdString(form.*spec->member);
      if (auto* line = qobject_cast<QLineEdit*>(control)) line->setText(text);
      else static_cast<QPlainTextEdit*>(control)->setPlainText(text);
    }
  }

  void Read(Form& form) const {
    for (const auto& [spec, control] : bound_) {
      const auto* line = qobject_cast<QLineEdit*>(control);
      form.*spec->member =
          (line ? line->text() : static_cast<QPlainTextEdit*>(control)->toPlainText()).toStdString();
    }
  }

  QWidget* ControlOf(const std::string& field) const {
    for (const auto& [spec, control] : bound_)
      if (field == spec->field) return control;
    return nullptr;
  }

 private:
  std::vector<std::pair<const Spec*, QWidget*>> bound_;
};

}  // namespace qv::desktop
