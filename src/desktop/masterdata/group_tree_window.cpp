/*
 * Shows the groups of either accounts or debtors/creditors as a tree, beside a list of the chosen
 * group's members. Menu picks and drag-and-drop become calls on the headless group tree. Every
 * change goes to tree_ first, and the views are then rebuilt from it by ShowTree or ShowMembers,
 * so the models never hold edits of their own. Items carry their number under kNoRole, which NoOf
 * reads back from any column. Drops are queued to run after the drag ends, and closing the dialog
 * in any way renumbers the tree once.
 */
#include "desktop/masterdata/group_tree_window.h"

#include <functional>

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "accounting/accounting.h"
#include "desktop/app/shell.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/masterdata/group_dialog.h"
#include "desktop/widgets/form_widgets.h"
#include "desktop/widgets/window_layout.h"

namespace qv::desktop {

namespace {

// This custom data role holds the group or member number on column-0 items, and NoOf reads it
// back.
constexpr int kNoRole = Qt::UserRole + 1;

// A tree view whose drops are decided by the window: `accepts` tells whether
// the item dragged from `source` may land on `target`; `dropped` then acts.
// The view never moves items itself, so the drag's source keeps its rows
// until the window shows the stored state again.
class DropView : public QTreeView {
 public:
  using Accepts = std::function<bool(QObject* source, const QModelIndex& target)>;
  using Dropped = std::function<void(QObject* source, const QModelIndex& target)>;

  DropView(Accepts accepts, Dropped dropped) : accepts_(std::move(accepts)), dropped_(std::move(dropped)) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    // Only drags from inside the program; the target is judged while moving.
    if (event->source()) event->accept();
    else event->ignore();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    const QModelIndex target = indexAt(event->position().toPoint());
    if (target.isValid() && accepts_(event->source(), target)) {
      // A copy action is offered while moving as well, so the cursor shows the same action the
      // drop will use.
      event->setDropAction(Qt::CopyAction);
      event->accept();
    } else {
      event->ignore();
    }
  }
  void dropEvent(QDropEvent* event) override {
    const QModelIndex target = indexAt(event->position().toPoint());
    if (!target.isValid() || !accepts_(event->source(), target)) {
      event->ignore();
      return;
    }
    // A copy action tells the source view to leave its rows alone.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The window's callback runs only after the event is accepted. It receives the source so it
    // can tell a group drag from a member drag.
    dropped_(event->source(), target);
  }

 private:
  Accepts accepts_;
  Dropped dropped_;
};

// The number is read from column 0 whichever column was hit, so a drop on a member's name still
// finds the member.
std::int64_t NoOf(const QModelIndex& index) { return index.siblingAtColumn(0).data(kNoRole).toLongLong(); }

// Registers the groups browse action: the payables page opens the debtor/creditor tree, and every
// other page opens the account tree.
const BrowseActionRegistrar kGroupsButton(kGroupsAction, [](Shell& shell, QWidget* parent,
                                                            accounting::BrowsePage page) {
  OpenGroupTree(
      shell, parent,
      page == accounting::BrowsePage::kPayables ? masterdata::GroupKind::kDebCred : masterdata::GroupKind::kAccounts);
});

}  // namespace

TfrmDCTree::TfrmDCTree(accounting::Accounting& acc, Messages& messages, masterdata::GroupKind kind, QWidget* parent)
    : QDialog(parent), tree_(acc, messages, kind), acc_(acc), messages_(messages) {
  setObjectName("frmDCTree");
  setWindowTitle("Reorganize groups and accounts");
  // BuildWidgets must run before ShowTree, which fills the models and views it creates.
  BuildWidgets();
  ShowTree();
  RememberGeometry(this, "GroupTree", {860, 560});
}

TfrmDCTree::~TfrmDCTree() = default;

void TfrmDCTree::BuildWidgets() {
  groups_model_ = new QStandardItemModel(this);
  members_model_ = new QStandardItemModel(this);
  // Drops are queued, so that a message box shown by the core does not open
  // inside the drag's own event loop.
  auto later = [this](std::function<void()> action) { QTimer::singleShot(0, this, std::move(action)); };
  tvGroups = new DropView(
      [this](QObject* source, const QModelIndex& target) {
        // The group view accepts drags only from its own two views. A target equal to the selected
        // group is refused: dragging group 7 over group 7 fails because the selected group is the
        // one being dragged. With nothing selected, value_or(-1) lets any target pass.
        if (source != tvGroups && source != lvMembers) return false;
        return !target.isValid() || NoOf(target) != SelectedGroup().value_or(-1);
      },
      [this, later](QObject* source, const QModelIndex& target) {
        // A member drag takes the list's current row as the dragged item, and a group drag takes
        // the tree's selection. The numbers are captured by value now because the queued call runs
        // later.
        const std::int64_t to = NoOf(target);
        if (source == lvMembers) {
          const QModelIndex member = lvMembers->currentIndex();
          if (!member.isValid()) return;
          later([this, no = NoOf(member), to] { DropMemberOnGroup(no, to); });
        } else if (auto dragged = SelectedGroup()) {
          later([this, dragged = *dragged, to] { DropGroupOnGroup(dragged, to); });
        }
      });
  tvGroups->setObjectName("tvGroups");
  tvGroups->setModel(groups_model_);
  tvGroups->setHeaderHidden(true);
  // Long group names widen the column and scroll rather than being cut.
  tvGroups->header()->setStretchLastSection(false);
  tvGroups->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tvGroups->setContextMenuPolicy(Qt::CustomContextMenu);
  // The member list accepts drops only from itself. Such a drop reorders members within the shown
  // group, placing the dragged member before the target row's member.
  lvMembers =
      new DropView([this](QObject* source, const QModelIndex&) { return source == lvMembers; },
                   [this, later](QObject*, const QModelIndex& target) {
                     const QModelIndex member = lvMembers->currentIndex();
                     if (!member.isValid()) return;
                     later([this, no = NoOf(member), before = NoOf(target)] { DropMemberOnMember(no, before); });
                   });
  lvMembers->setObjectName("lvMembers");
  lvMembers->setModel(members_model_);
  lvMembers->setRootIsDecorated(false);
  lvMembers->setSelectionBehavior(QAbstractItemView::SelectRows);

  auto* hint = new QLabel("Click on left tree node to display its accounts...");
  hint->setAlignment(Qt::AlignCenter);
  list_stack_ = new QStackedWidget;
  list_stack_->addWidget(hint);
  list_stack_->addWidget(lvMembers);

  auto* layout = new QVBoxLayout(this);
  auto* views = new QHBoxLayout;
  views->addWidget(tvGroups, 1);
  views->addWidget(list_stack_, 1);
  layout->addLayout(views);
  auto* bottom = new QHBoxLayout;
  lblNodes = new QLabel;
  lblNodes->setObjectName("lblNodes");
  // The caption keeps the spelling the program has always shown.
  btnUnassigned = new QPushButton("Display Unassgined accounts");
  btnUnassigned->setObjectName("btnUnassigned");
  btnClose = new QPushButton("&Close");
  btnClose->setObjectName("btnClose");
  bottom->addWidget(lblNodes);
  bottom->addStretch();
  bottom->addWidget(btnUnassigned);
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);

  BuildMenu();
  connect(tvGroups, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { mnuGroup->popup(tvGroups->viewport()->mapToGlobal(at)); });
  // A click lists the clicked group's members, which switches the right pane from the hint to the
  // list.
  connect(tvGroups, &QTreeView::clicked, this, [this] { GroupChosen(); });
  // Moving through the tree with the keys follows with the list once it is shown.
  connect(tvGroups->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    if (listed_group_) GroupChosen();
  });
  // Expanding or collapsing swaps the folder picture, but only on items with children; leaves
  // never get an icon.
  auto folder = [this](QStyle::StandardPixmap picture) {
    return [this, picture](const QModelIndex& index) {
      if (auto* item = groups_model_->itemFromIndex(index); item && item->hasChildren())
        item->setIcon(style()->standardIcon(picture));
    };
  };
  connect(tvGroups, &QTreeView::expanded, this, folder(QStyle::SP_DirOpenIcon));
  connect(tvGroups, &QTreeView::collapsed, this, folder(QStyle::SP_DirClosedIcon));
  connect(btnUnassigned, &QPushButton::clicked, this, &TfrmDCTree::btnUnassignedClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmDCTree::BuildMenu() {
  mnuGroup = new QMenu(this);
  mnuGroup->setObjectName("mnuGroup");
  // The first entry is a disabled heading, and its text is set to the selected group's caption
  // each time the menu opens.
  QAction* heading = mnuGroup->addAction(QString());
  heading->setEnabled(false);
  mnuGroup->addSeparator();
  const std::pair<const char*, masterdata::SiblingMove> moves[] = {
      {"Move to Top", masterdata::SiblingMove::kTop},
      {"Move Up", masterdata::SiblingMove::kUp},
      {"Move Down", masterdata::SiblingMove::kDown},
      {"Move to Bottom", masterdata::SiblingMove::kBottom}};
  // Each of the four sibling moves calls MoveGroup on the selected group with its own SiblingMove
  // value, copied into the lambda.
  for (auto [caption, move] : moves)
    connect(mnuGroup->addAction(caption), &QAction::triggered, this, [this, move = move] { MoveGroup(move); });
  mnuGroup->addSeparator();
  connect(mnuGroup->addAction("Edit group"), &QAction::triggered, this, &TfrmDCTree::mnuEditGroupClick);
  connect(mnuGroup->addAction("Add root group"), &QAction::triggered, this, &TfrmDCTree::mnuAddRootGroupClick);
  connect(mnuGroup->addAction("Add group"), &QAction::triggered, this, &TfrmDCTree::mnuAddGroupClick);
  connect(mnuGroup->addAction("Delete group"), &QAction::triggered, this, &TfrmDCTree::mnuDeleteGroupClick);
  connect(mnuGroup, &QMenu::aboutToShow, this, [this, heading] {
    const auto* node = SelectedGroup() ? tree_.Find(*SelectedGroup()) : nullptr;
    heading->setText("Current node: " + (node ? Q(node->caption) : QString()));
  });
}

// Rebuilds the whole tree model from tree_. It then restores the selection by number and keeps the
// member list that was showing.
void TfrmDCTree::ShowTree() {
  // Read before clear(), which discards the model's items and with them the selection.
  const auto selected = SelectedGroup();
  groups_model_->clear();
  const QIcon folder = style()->standardIcon(QStyle::SP_DirOpenIcon);
  std::function<void(QStandardItem*, std::int64_t)> add = [&](QStandardItem* parent, std::int64_t no) {
    const auto& node = *tree_.Find(no);
    auto* item = new QStandardItem(Q(node.caption));
    item->setData(QVariant::fromValue<qlonglong>(no), kNoRole);
    item->setEditable(false);
    // A group without a collective account gets a mark in its caption and a tooltip.
    if (node.balance_account_missing) {
      item->setText(Q(node.caption) + "  " + masterdata::kNoBalanceAccountMark);
      item->setToolTip("This group has no collective (balance) account:\nlines on its members are refused.");
    }
    // Balance groups are coloured dark green when the tree has balance accounts and the group type
    // is 1, and red otherwise.
    if (node.balance)
      item->setForeground(tree_.has_balance_account() && node.group_type == 1 ? QColor(Qt::darkGreen)
                                                                              : QColor(Qt::red));
    if (!node.children.empty()) item->setIcon(folder);
    parent->appendRow(item);
    for (auto child : node.children) add(item, child);
  };
  for (auto root : tree_.roots()) add(groups_model_->invisibleRootItem(), root);
  // Every node is expanded, which matches the open-folder icon set above.
  tvGroups->expandAll();
  tvGroups->resizeColumnToContents(0);
  lblNodes->setText(QString("(%1 nodes)").arg(tree_.node_count()));
  if (selected) MarkSelected(*selected);
  // A member list stays open after a rebuild. Group 0 (unassigned) stays on 0. Otherwise the list
  // follows the restored selection, falling back to the previously listed number when there is no
  // selection.
  if (listed_group_) ShowMembers(*listed_group_ != 0 && SelectedGroup() ? SelectedGroup() : listed_group_);
}

// Only a current index that is also selected counts, so after clearSelection this returns nullopt
// even if a current index remains.
std::optional<std::int64_t> TfrmDCTree::SelectedGroup() const {
  const QModelIndex current = tvGroups->selectionModel()->currentIndex();
  if (!current.isValid() || !tvGroups->selectionModel()->isSelected(current)) return std::nullopt;
  return NoOf(current);
}

// Finds the item by its stored number at any depth and makes it current and the only selection.
// Returns false if no item holds that number.
bool TfrmDCTree::MarkSelected(std::int64_t no) {
  const auto found = groups_model_->match(groups_model_->index(0, 0), kNoRole, QVariant::fromValue<qlonglong>(no), 1,
                                          Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) return false;
  tvGroups->selectionModel()->setCurrentIndex(found.front(), QItemSelectionModel::ClearAndSelect);
  return true;
}

void TfrmDCTree::SelectGroup(std::int64_t no) {
  if (MarkSelected(no)) GroupChosen();
}

void TfrmDCTree::GroupChosen() {
  if (auto no = SelectedGroup()) ShowMembers(*no);
}

// nullopt shows the hint page, and any number, including 0 for unassigned members, shows the list.
// Red members are coloured in both columns.
void TfrmDCTree::ShowMembers(std::optional<std::int64_t> group_no) {
  listed_group_ = group_no;
  members_model_->clear();
  members_model_->setHorizontalHeaderLabels({"No", "Account name"});
  list_stack_->setCurrentIndex(group_no ? 1 : 0);
  if (!group_no) return;
  for (const auto& member : tree_.Members(*group_no)) {
    auto* no = new QStandardItem(Q(member.no_text));
    no->setData(QVariant::fromValue<qlonglong>(member.no), kNoRole);
    auto* name = new QStandardItem(Q(member.name));
    for (auto* item : {no, name}) {
      item->setEditable(false);
      if (member.red) item->setForeground(QColor(Qt::red));
    }
    members_model_->appendRow({no, name});
  }
  FitColumns(lvMembers, 1);
}

// With the selection cleared, SelectedGroup is empty, so ShowTree keeps listing group 0 after
// later rebuilds.
void TfrmDCTree::btnUnassignedClick() {
  tvGroups->selectionModel()->clearSelection();
  ShowMembers(0);
}

void TfrmDCTree::MoveGroup(masterdata::SiblingMove move) {
  const auto no = SelectedGroup();
  if (!no) return;
  (void)tree_.Move(*no, move);
  ShowTree();
}

void TfrmDCTree::AddGroup(bool root) {
  const auto selected = SelectedGroup();
  // A child group needs a selected parent, while a root group does not.
  if (!root && !selected) return;
  TfrmEdGroup dialog(acc_, messages_, tree_.has_balance_account(), this);
  // The tree supplies starting fields for the new group from its possible parent. Adding hides the
  // type and disables the account.
  dialog.SetUp(tree_.NewGroupFields(selected), true, root);
  if (dialog.exec() != QDialog::Accepted) return;
  auto added = tree_.AddGroup(selected, root, dialog.fields());
  ShowTree();
  // The new group is selected and its members listed, since the rebuild above did not select it.
  if (added) SelectGroup(*added);
}

void TfrmDCTree::mnuAddRootGroupClick() { AddGroup(true); }
void TfrmDCTree::mnuAddGroupClick() { AddGroup(false); }

void TfrmDCTree::mnuEditGroupClick() {
  const auto no = SelectedGroup();
  const masterdata::GroupNode* node = no ? tree_.Find(*no) : nullptr;
  if (!node) return;
  TfrmEdGroup dialog(acc_, messages_, tree_.has_balance_account(), this);
  // A root group has parent_no -1, and only a root lets the dialog enable the type and the balance
  // account.
  dialog.SetUp({node->native_name, node->foreign_name, node->group_type, node->balance_account}, false,
               node->parent_no == -1);
  if (dialog.exec() != QDialog::Accepted) return;
  (void)tree_.EditGroup(*no, dialog.fields());
  ShowTree();
}

void TfrmDCTree::mnuDeleteGroupClick() {
  const auto no = SelectedGroup();
  if (!no) return;
  auto deleted = tree_.DeleteGroup(*no);
  // The selection is cleared only when the tree reports the group as deleted; a refused delete
  // keeps it selected.
  if (deleted && *deleted) tvGroups->selectionModel()->clearSelection();
  ShowTree();
}

// F3 opens the group menu at a fixed point in the dialog, not at the selected item.
void TfrmDCTree::PopupGroupMenu() { mnuGroup->popup(mapToGlobal(QPoint(200, 95))); }

void TfrmDCTree::DropGroupOnGroup(std::int64_t dragged, std::int64_t target) {
  (void)tree_.Reparent(dragged, target);
  ShowTree();
}

void TfrmDCTree::DropMemberOnGroup(std::int64_t member_no, std::int64_t target) {
  (void)tree_.MoveMember(member_no, target);
  ShowTree();
}

void TfrmDCTree::DropMemberOnMember(std::int64_t member_no, std::int64_t before_member_no) {
  (void)tree_.ReorderMember(member_no, before_member_no);
  // Reordering within a group changes only the list, so the tree is not rebuilt.
  ShowMembers(listed_group_);
}

void TfrmDCTree::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F3) {
    PopupGroupMenu();
    return;
  }
  // Other keys go to QDialog, which keeps its handling of Escape and Enter.
  QDialog::keyPressEvent(event);
}

void TfrmDCTree::done(int result) {
  // Every way of closing passes here; the numbers from 500 given by sibling
  // moves are replaced by the order of the whole tree.
  if (!renumbered_) {
    // The flag is set before renumbering, so a second call to done() does not renumber again.
    renumbered_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    (void)tree_.Renumber();
    QApplication::restoreOverrideCursor();
  }
  QDialog::done(result);
}

// Runs the tree window modally. Changes are stored while it is open, so its result is not used.
void OpenGroupTree(Shell& shell, QWidget* parent, masterdata::GroupKind kind) {
  TfrmDCTree window(shell.acc(), shell.messages(), kind, parent);
  window.exec();
}

}  // namespace qv::desktop
