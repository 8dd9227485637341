#pragma once
// The usual shape of a page's edit window: made from the shell's accounting
// and messages, started in the browse window's mode on the page's current
// record, run modally. A window whose constructor takes that shape
// registers with
//   const BrowseEditorRegistrar r(accounting::BrowsePage::kPayables, ModalEditor<TfrmEditDebCred>());
#include "users/table_mode.h"
#include "desktop/app/shell.h"
#include "desktop/browse/browse_editors.h"

class QWidget;

namespace qv::desktop {

// Starts `window` in `mode` and runs it modally; its data-written flag.
template <class Window>
bool RunModalEditor(Window& window, accounting::TableMode mode) {
  window.Start(mode);
  window.exec();
  return window.data_written();
}

// The editor of a page whose window is `Window(acc, messages, parent)`.
template <class Window>
BrowseEditor ModalEditor() {
  return [](Shell& shell, QWidget* parent, accounting::TableMode mode) {
    Window window(shell.acc(), shell.messages(), parent);
    return RunModalEditor(window, mode);
  };
}

}  // namespace qv::desktop
