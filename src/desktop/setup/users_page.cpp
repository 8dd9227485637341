/*
 * Builds and fills the setup window's users table and opens the user editor to add or edit a user.
 * Fill reads `tblUser` in number order into a read-only grid, keeping each user's No on the ID
 * cell; AddUser and EditUser read that No to find or select a user. After an editor has written,
 * the accounting's user list is read again and the grid refilled. EnableFor sets the buttons from
 * the rights, and AddUser and EditUser check administration rights again themselves, because a
 * double click reaches EditUser whatever the buttons' state.
 */
#include "desktop/setup/users_page.h"

#include <optional>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "users/users.h"
#include "db/value_text.h"
#include "desktop/app/shell.h"
#include "desktop/app/user_editor.h"
#include "desktop/setup/wrapped_label.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"

namespace qv::desktop {
namespace {

QTableWidgetItem* ReadOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Clears the editable flag on each cell as well as the grid's NoEditTriggers.
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

void UsersPage::EnableFor(bool admin) {
  btn_add_user_->setEnabled(admin);
  // Editing also needs at least one row.
  btn_edit_user_->setEnabled(admin && grd_users_->rowCount() > 0);
}

QWidget* UsersPage::Build() {
  auto* page = new QWidget(window_);
  auto* layout = new QVBoxLayout(page);
  // Four text columns, then four rights columns filled with ticks.
  grd_users_ = new QTableWidget(0, 8, page);
  grd_users_->setObjectName("grdUsers");
  grd_users_->setHorizontalHeaderLabels(
      {"ID", "LastName", "FirstName", "Last logged in", "Admin.", "Add/Delete", "Vouchers", "Browse"});
  grd_users_->verticalHeader()->hide();
  grd_users_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grd_users_->setSelectionMode(QAbstractItemView::SingleSelection);
  grd_users_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // `window_` is the connection's context, so the lambda goes when the window does.
  QObject::connect(grd_users_, &QTableWidget::cellDoubleClicked, window_, [this] { EditUser(); });
  btn_add_user_ = NamedButton(page, "btnAddUser", "Add user");
  btn_edit_user_ = NamedButton(page, "btnEditUser", "&Edit user");
  QObject::connect(btn_add_user_, &QPushButton::clicked, window_, [this] { AddUser(); });
  QObject::connect(btn_edit_user_, &QPushButton::clicked, window_, [this] { EditUser(); });
  layout->addWidget(grd_users_, 1);
  auto* row = new QHBoxLayout;
  row->addWidget(WrappedLabel("Please add user names with appropriate rights here.       NOTE! You can't delete "
                              "users, nor modify their user ID later.",
                              page),
                 1);
  row->addWidget(btn_add_user_);
  row->addWidget(btn_edit_user_);
  layout->addLayout(row);
  return page;
}

void UsersPage::Fill() {
  auto& users = shell_.acc().table("tblUser");
  users.SetIndex("idxNo");
  users.Refresh();
  grd_users_->setRowCount(0);
  for (users.First(); !users.Eof(); users.Next()) {
    const int row = grd_users_->rowCount();
    grd_users_->insertRow(row);
    auto* id = ReadOnlyItem(Q(users.AsString("UserID")));
    // The user's No rides on the ID cell as an int, the type AddUser and EditUser read back.
    id->setData(Qt::UserRole, static_cast<int>(users.AsInt("No")));
    grd_users_->setItem(row, 0, id);
    grd_users_->setItem(row, 1, ReadOnlyItem(Q(users.AsString("LastName"))));
    grd_users_->setItem(row, 2, ReadOnlyItem(Q(users.AsString("FirstName"))));
    QString last, since;
    // The stamp is written at log-off; whoever is logged in now is shown so,
    // with the time of the login on the cell's tooltip.
    const auto& login = shell_.acc().login;
    // Only the logged-in user's row with a login time shows "Logged in now"; everyone else shows
    // the stored stamp, or nothing when it is null.
    if (login.LoggedIn() && login.user_no == users.AsInt("No") && login.login_time) {
      last = "Logged in now";
      since = "Logged in since " + Q(db::ValueToText(db::Value(*login.login_time)));
    } else if (!users.IsNull("LastLoggedIn")) {
      last = Q(db::ValueToText(users.Get("LastLoggedIn")));
    }
    auto* last_item = ReadOnlyItem(last);
    last_item->setToolTip(since);
    grd_users_->setItem(row, 3, last_item);
    // In the order of the grid columns 4 to 7.
    static constexpr const char* kRights[] = {"RightsAdmin", "RightsAccounts", "RightsVouchers", "RightsBrowse"};
    for (int i = 0; i < 4; ++i) {
      auto* tick = ReadOnlyItem(users.AsBool(kRights[i]) ? QString::fromUtf8("\u2713") : QString());
      tick->setTextAlignment(Qt::AlignCenter);
      grd_users_->setItem(row, 4 + i, tick);
    }
  }
  // Leaves the table on `idxUser` once the scan in number order is done.
  users.SetIndex("idxUser");
  // A current row that already exists is kept.
  if (grd_users_->rowCount() > 0 && grd_users_->currentRow() < 0) grd_users_->setCurrentCell(0, 0);
  FitColumns(grd_users_, 1);
  // Edit follows Add, whose state EnableFor set from the rights.
  btn_edit_user_->setEnabled(btn_add_user_->isEnabled() && grd_users_->rowCount() > 0);
}

void UsersPage::AddUser() {
  // Checked here as well as by the button's state.
  if (shell_.acc().login.rights_level < accounting::kAdministration) return;
  TfrmEditUser editor(shell_.acc(), shell_.messages(), std::nullopt, window_);
  editor.exec();
  // A cancelled editor leaves the grid and user list as they were.
  if (!editor.data_written()) return;
  shell_.acc().user_list = accounting::ReadUserList(shell_.acc().table("tblUser"));
  Fill();
  for (int row = 0; row < grd_users_->rowCount(); ++row)
    if (grd_users_->item(row, 0)->data(Qt::UserRole).toInt() == editor.saved_no()) grd_users_->setCurrentCell(row, 0);
}

void UsersPage::EditUser() {
  // A double click reaches here even when the edit button is disabled, so rights and a current row
  // are checked here.
  if (shell_.acc().login.rights_level < accounting::kAdministration || grd_users_->currentRow() < 0) return;
  const int row = grd_users_->currentRow();
  const int no = grd_users_->item(row, 0)->data(Qt::UserRole).toInt();
  TfrmEditUser editor(shell_.acc(), shell_.messages(), no, window_);
  editor.exec();
  if (!editor.data_written()) return;
  shell_.acc().user_list = accounting::ReadUserList(shell_.acc().table("tblUser"));
  Fill();
  // The same row is selected again; it stays on the edited user while the rows' number order is
  // unchanged.
  grd_users_->setCurrentCell(row, 0);
}

}  // namespace qv::desktop
