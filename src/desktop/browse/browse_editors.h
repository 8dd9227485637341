#pragma once
// The edit windows the browse window opens for the register of a page. Each
// editor registers from its own file:
//   static BrowseEditorRegistrar r(accounting::BrowsePage::kAccounts, [](Shell& s, QWidget* parent,
//                                  accounting::TableMode mode) { ...; return data_written; });
// The mode is also in the page table's `mode` when the editor opens. A page
// without a registered editor shows that its editor is not available.
#include <functional>

#include "accounting/browse_rules.h"
#include "accounting/table_mode.h"
#include "db/table.h"

class QWidget;

namespace qv::desktop {

class Shell;

// Opens the editor modally; returns the record edit cycle's data-written flag.
using BrowseEditor = std::function<bool(Shell& shell, QWidget* parent, accounting::TableMode mode)>;

void RegisterBrowseEditor(accounting::BrowsePage page, BrowseEditor editor);
// Null when no editor is registered for the page.
const BrowseEditor* FindBrowseEditor(accounting::BrowsePage page);

struct BrowseEditorRegistrar {
  BrowseEditorRegistrar(accounting::BrowsePage page, BrowseEditor editor) {
    RegisterBrowseEditor(page, std::move(editor));
  }
};

}  // namespace qv::desktop
