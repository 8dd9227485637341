#pragma once
// The edit windows the browse window opens for the register of a page. Each
// editor registers from its own file:
//   static BrowseEditorRegistrar r(accounting::BrowsePage::kAccounts, [](Shell& s, QWidget* parent,
//                                  accounting::TableMode mode) { ...; return data_written; });
// A page without a registered editor shows that its editor is not available.
// Other windows the browse window opens (the group tree of "&Groups")
// register themselves as named actions the same way.
#include <functional>
#include <string>

#include "db/table.h"
#include "users/table_mode.h"
#include "views/browse_rules.h"

class QWidget;

namespace qv::desktop {

class Shell;

// Opens the editor modally; returns the record edit cycle's data-written flag.
using BrowseEditor = std::function<bool(Shell& shell, QWidget* parent, accounting::TableMode mode)>;

void RegisterBrowseEditor(accounting::BrowsePage page, BrowseEditor editor);
// Null when no editor (or an empty one) is registered for the page.
const BrowseEditor* FindBrowseEditor(accounting::BrowsePage page);

struct BrowseEditorRegistrar {
  BrowseEditorRegistrar(accounting::BrowsePage page, BrowseEditor editor) {
    RegisterBrowseEditor(page, std::move(editor));
  }
};

// Prints the hardcopy of voucher `voucher_no` as the browse window's
// "Voucher" does (the print hook the report code sets); nothing while none is set.
void PrintVoucherHardcopy(Shell& shell, QWidget* parent, int voucher_no);

// Opens a window modally for the browse window's current page.
using BrowseAction = std::function<void(Shell& shell, QWidget* parent, accounting::BrowsePage page)>;

// The action behind the "&Groups" button.
inline constexpr const char* kGroupsAction = "groups";
// The action behind "Bud": the budgets of tblAccount's current account.
inline constexpr const char* kRevealBudgetAction = "reveal budget";

void RegisterBrowseAction(const std::string& name, BrowseAction action);
// Null when no action of that name is registered.
const BrowseAction* FindBrowseAction(const std::string& name);

struct BrowseActionRegistrar {
  BrowseActionRegistrar(const std::string& name, BrowseAction action) { RegisterBrowseAction(name, std::move(action)); }
};

}  // namespace qv::desktop
