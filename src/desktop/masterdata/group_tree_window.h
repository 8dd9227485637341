#pragma once
// The group tree window (`TfrmDCTree`, "Reorganize groups and accounts"):
// the groups of one group table as a tree on the left and the members of
// the selected group on the right. Groups are added, edited, moved among
// their siblings and deleted from the tree's context menu (F3), re-parented
// by dragging them onto another group; members are dragged onto a group or
// before another member. Every action calls the group tree of the core and
// shows the tree again; closing the window (any way) numbers the tree.
#include <cstdint>
#include <optional>

#include <QDialog>

#include "base/messages.h"
#include "masterdata/group_tree.h"

class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTreeView;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

class Shell;

class TfrmDCTree : public QDialog {
  Q_OBJECT

 public:
  // `acc` and `messages` are not owned and outlive the window.
  TfrmDCTree(accounting::Accounting& acc, Messages& messages, masterdata::GroupKind kind, QWidget* parent = nullptr);
  ~TfrmDCTree() override;

  masterdata::GroupTree& tree() { return tree_; }
  QTreeView* group_view() const { return tvGroups; }
  QTreeView* member_view() const { return lvMembers; }
  // The selected group, none when no node is selected.
  std::optional<std::int64_t> SelectedGroup() const;
  void SelectGroup(std::int64_t no);
  // The group whose members the list shows (0: the unassigned members),
  // none while the list is hidden.
  std::optional<std::int64_t> listed_group() const { return listed_group_; }

  // The group menu's items.
  void MoveGroup(masterdata::SiblingMove move);
  void mnuEditGroupClick();
  void mnuAddRootGroupClick();
  void mnuAddGroupClick();
  void mnuDeleteGroupClick();
  // "Display Unassgined accounts".
  void btnUnassignedClick();
  // Opens the group menu at 200, 95 pixels from the window's corner (F3).
  void PopupGroupMenu();

  // What the drops do, after the views accepted them.
  void DropGroupOnGroup(std::int64_t dragged, std::int64_t target);
  void DropMemberOnGroup(std::int64_t member_no, std::int64_t target);
  void DropMemberOnMember(std::int64_t member_no, std::int64_t before_member_no);

  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildWidgets();
  void BuildMenu();
  void ShowTree();
  void ShowMembers(std::optional<std::int64_t> group_no);
  void GroupChosen();
  // Makes the group's node current and selected without listing its members.
  bool MarkSelected(std::int64_t no);
  // Adds a group after the dialog answered OK.
  void AddGroup(bool root);

  masterdata::GroupTree tree_;
  accounting::Accounting& acc_;
  Messages& messages_;
  std::optional<std::int64_t> listed_group_;
  bool renumbered_ = false;
  QStandardItemModel* groups_model_;
  QStandardItemModel* members_model_;
  QTreeView* tvGroups;
  QTreeView* lvMembers;
  QStackedWidget* list_stack_;
  QLabel* lblNodes;
  QPushButton* btnUnassigned;
  QPushButton* btnClose;
  QMenu* mnuGroup;
};

// Opens the window modally for the Accounts (account groups) or the Payables
// page (debtor/creditor groups). The browse window's "&Groups" button opens
// it through the browse action registered by this window's file.
void OpenGroupTree(Shell& shell, QWidget* parent, masterdata::GroupKind kind);

}  // namespace qv::desktop
