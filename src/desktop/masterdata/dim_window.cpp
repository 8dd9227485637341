/*
 * Builds the dimension edit window, one class serving four browse pages, and moves data between
 * its widgets and the dimension editor. Each registrar passes a fixed level to OpenDimWindow,
 * which rejects a level the accounting does not use before any window is built. ShowRecord takes
 * the caption, the key state and the name-field captions from the editor's state, because these
 * depend on the level. ReadRecord copies the key and the texts back and never reports failure.
 */
#include "desktop/masterdata/dim_window.h"

#include <stdexcept>

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "accounting/accounting.h"
#include "desktop/app/shell.h"
#include "desktop/browse/modal_editor.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"

namespace qv::desktop {
namespace {

// The level is checked first, so an unused level ends in an error message and a false result
// before any window is built.
bool OpenDimWindow(Shell& shell, QWidget* parent, int level, accounting::TableMode mode) {
  if (!masterdata::DimLevelInUse(shell.acc(), level)) {
    shell.messages().Error("This accounting does not use dimension level " + std::to_string(level) + ".");
    return false;
  }
  TfrmEditDim window(shell.acc(), shell.messages(), level, parent);
  return RunModalEditor(window, mode);
}

// The department and the three free dimensions are levels 2..5.
const BrowseEditorRegistrar kDim0Page(accounting::BrowsePage::kDim0,
                                      [](Shell& s, QWidget* p, accounting::TableMode mode) {
                                        // Each page maps to a fixed level: kDim0 to 2, kDim1 to 3,
                                        // kDim2 to 4 and kDim3 to 5.
                                        return OpenDimWindow(s, p, 2, mode);
                                      });
const BrowseEditorRegistrar kDim1Page(accounting::BrowsePage::kDim1,
                                      [](Shell& s, QWidget* p, accounting::TableMode mode) {
                                        return OpenDimWindow(s, p, 3, mode);
                                      });
const BrowseEditorRegistrar kDim2Page(accounting::BrowsePage::kDim2,
                                      [](Shell& s, QWidget* p, accounting::TableMode mode) {
                                        return OpenDimWindow(s, p, 4, mode);
                                      });
const BrowseEditorRegistrar kDim3Page(accounting::BrowsePage::kDim3,
                                      [](Shell& s, QWidget* p, accounting::TableMode mode) {
                                        return OpenDimWindow(s, p, 5, mode);
                                      });

}  // namespace

TfrmEditDim::TfrmEditDim(accounting::Accounting& acc, Messages& messages, int level, QWidget* parent)
    : RegisterEditWindow(acc, messages, parent, level) {
  setObjectName("TfrmEditDim");

  key_ = new QLineEdit;
  key_->setObjectName("edNo");
  key_hint_ = AddKeyRow("Dim no/code:", key_);
  texts_.AddRows(fields(), masterdata::kDimTexts, false);
  original_name_ = new QLabel;
  original_name_->setObjectName("lblOriginalName");
  fields()->addRow("Original Norwegian text (if any):", original_name_);
  RememberGeometry(this, "DimEditor", {560, 300});
}

TfrmEditDim::~TfrmEditDim() = default;

void TfrmEditDim::ShowRecord() {
  const auto& form = editor_.form;
  const auto& state = editor_.state();
  // The title and the two name captions are refreshed on every show because they come from the
  // level's state rather than from fixed text.
  setWindowTitle(Q(state.caption));
  key_->setText(Q(form.key));
  key_->setEnabled(state.key_enabled);
  ShowKeyHint(key_, key_hint_, state.key_hint);
  texts_.Show(form);
  texts_.SetCaption("NativeName", state.native_label);
  texts_.SetCaption("ForeignName", state.foreign_label);
  original_name_->setText(Q(state.original_name));
}

// The quiet flag is ignored because nothing here can fail: the key and the texts are copied
// exactly as typed.
bool TfrmEditDim::ReadRecord(bool) {
  editor_.form.key = key_->text().toStdString();
  texts_.Read(editor_.form);
  return true;
}

QWidget* TfrmEditDim::ControlOf(const std::string& field) const {
  // Numeric and code levels share one key field, so both field names map to it.
  if (field == "No" || field == "Code") return key_;
  return texts_.ControlOf(field);
}

}  // namespace qv::desktop
