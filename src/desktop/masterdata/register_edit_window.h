#pragma once
// What the account, debtor/creditor and dimension windows declare alike: the
// register's headless editor, the rows of its text fields (laid out, filled
// and read from the register's field table), and the editor state's focus
// field and added/modified stamps that the edit cycle shows.
#include <string>

#include "desktop/masterdata/master_edit_window.h"
#include "desktop/masterdata/text_bindings.h"

namespace qv::desktop {

template <class Editor, class Form>
class RegisterEditWindow : public MasterEditWindow {
 public:
  Editor& editor() { return editor_; }

 protected:
  // The editor is made from `acc`, `messages` and `editor_args` (the
  // dimension level); `acc` and `messages` are not owned and outlive the window.
  template <class... EditorArgs>
  RegisterEditWindow(accounting::Accounting& acc, Messages& messages, QWidget* parent, EditorArgs... editor_args)
      : MasterEditWindow(acc, messages, parent), editor_(acc, messages, editor_args...) {
    Bind(editor_);
  }

  std::string FocusField() const override { return editor_.state().focus; }
  std::string AddedText() const override { return editor_.state().added_text; }
  std::string ModifiedText() const override { return editor_.state().modified_text; }

  Editor editor_;
  TextBindings<Form> texts_;
};

}  // namespace qv::desktop
