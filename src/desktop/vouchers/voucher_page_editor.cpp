// The voucher editor is the editor of the browse window's transactions page:
// "&Add" opens a new voucher, "&Edit"/"&View" the voucher of the current line.
#include "desktop/app/shell.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/vouchers/voucher_editor.h"

namespace qv::desktop {
namespace {

const BrowseEditorRegistrar kVoucherPage(accounting::BrowsePage::kTransactions, [](Shell& shell, QWidget* parent,
                                                                                   accounting::TableMode mode) {
  std::optional<int> voucher_no;
  if (mode != accounting::TableMode::tmInsert) {
    auto& lines = shell.acc().table("tblTrans");
    if (!lines.active() || lines.IsEmpty()) return false;
    voucher_no = static_cast<int>(lines.AsInt("VoucherNo"));
  }
  // "Voucher" of the registration dialog prints as the browse window's "Voucher" does.
  OpenVoucherEditor(shell, parent, mode, voucher_no, [&shell, parent](std::int64_t saved) {
    PrintVoucherHardcopy(shell, parent, static_cast<int>(saved));
  });
  // The editor marks the accounting for recalculation itself when a save wrote anything.
  return false;
});

}  // namespace
}  // namespace qv::desktop
