// Cost sharing in the windows: the cost distribution editor typed into as a
// person does (the first row's share, the stored item and its lines, the
// number an edited item keeps, the silent refusal without a name, the close
// check), and the share buttons of the voucher editor.
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "desktop/costsharing/cost_sharing_editor.h"
#include "desktop/vouchers/voucher_editor.h"
#include "support/accounting_fixture.h"
#include "vouchers/cost_sharing.h"
#include "vouchers/voucher_model.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;

class CostSharingWindowTest : public ::testing::TestWithParam<qv::test::BackendKind> {
 protected:
  void SetUp() override {
    fx_ = std::make_unique<qv::test::OpenAccounting>(GetParam());
    fx_->AddAccount(7000, "Costs", false);
    fx_->AddAccount(7100, "Rent", false);
    fx_->messages().log.clear();
  }
  void TearDown() override {
    if (window_) window_->hide();
    window_.reset();
  }

  // Opens the editor on item `no` (none: a new item) in `mode`.
  TfrmEditCostSharing& Open(accounting::TableMode mode, std::int64_t no = 0) {
    auto& items = fx_->table("tblCostM");
    items.SetIndex("idxNo");
    if (mode != accounting::TableMode::tmInsert) {
      EXPECT_TRUE(items.FindKey({no}));
    }
    window_ = std::make_unique<TfrmEditCostSharing>(fx_->acc(), fx_->messages());
    window_->Start(mode);
    window_->show();
    QApplication::setActiveWindow(window_.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    return *window_;
  }

  QTableWidget* Grid() const { return window_->findChild<QTableWidget*>("grdShares"); }
  QLineEdit* Name() const { return window_->findChild<QLineEdit*>("edName"); }
  QString Cell(int row, int column) const {
    const auto* item = Grid()->item(row, column);
    return item ? item->text() : QString();
  }

  // Types into the current cell of the grid and commits it with Enter.
  void TypeCell(const QString& text) {
    Grid()->setFocus();
    QTest::keyClick(Grid(), text.at(0).toLatin1());
    QWidget* cell_editor = QApplication::focusWidget();
    QTest::keyClicks(cell_editor, text.mid(1));
    QTest::keyClick(cell_editor, Qt::Key_Return);
    QApplication::processEvents();  // the cell editor closes on the next turn of the event loop
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  std::int64_t ItemCount() {
    auto& items = fx_->table("tblCostM");
    items.Refresh();
    return items.RecordCount();
  }

  std::unique_ptr<qv::test::OpenAccounting> fx_;
  std::unique_ptr<TfrmEditCostSharing> window_;
};

TEST_P(CostSharingWindowTest, TypedRowsSetTheFirstShareAndAreStoredWithTheItem) {
  Open(accounting::TableMode::tmInsert);
  QTest::keyClicks(Name(), "Rent by floor");
  Grid()->setCurrentCell(0, 1);
  TypeCell("7000");
  Key(Qt::Key_Down);  // a new row; without digits it keeps the focus in its percentage cell
  ASSERT_EQ(Grid()->rowCount(), 2);
  EXPECT_EQ(Grid()->currentRow(), 1);
  EXPECT_EQ(Grid()->currentColumn(), 0);
  TypeCell("2500");
  Key(Qt::Key_Right);
  TypeCell("7100");
  Key(Qt::Key_Down);
  ASSERT_EQ(Grid()->rowCount(), 3);
  TypeCell("2500");
  Key(Qt::Key_Up);
  EXPECT_EQ(Cell(0, 0), "50.00");

  Key(Qt::Key_Return, Qt::ControlModifier);  // Save+Close
  EXPECT_FALSE(window_->isVisible());
  EXPECT_TRUE(window_->data_written());
  EXPECT_EQ(window_->editor().mode(), accounting::TableMode::tmBrowse);
  auto& items = fx_->table("tblCostM");
  items.SetIndex("idxNo");
  ASSERT_TRUE(items.FindKey({std::int64_t{1}}));
  EXPECT_EQ(items.AsString("Name"), "Rent by floor");
  const auto lines = vouchers::ReadCostLines(fx_->acc(), 1);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].share, 5000);
  EXPECT_EQ(lines[0].acc_no, 7000);
  EXPECT_EQ(lines[1].share, 2500);
  EXPECT_EQ(lines[1].acc_no, 7100);
  EXPECT_EQ(lines[2].share, 2500);
  EXPECT_EQ(lines[2].acc_no, std::nullopt);

  // The item reopens with its rows; saved again it keeps its number, so it
  // stays on its share button.
  Open(accounting::TableMode::tmEdit, 1);
  EXPECT_EQ(Name()->text(), "Rent by floor");
  ASSERT_EQ(Grid()->rowCount(), 3);
  EXPECT_EQ(Cell(1, 1), "7100");
  Name()->selectAll();
  QTest::keyClicks(Name(), "Rent by area");
  Key(Qt::Key_F2);
  EXPECT_EQ(ItemCount(), 1);
  ASSERT_TRUE(items.FindKey({std::int64_t{1}}));
  EXPECT_EQ(items.AsString("Name"), "Rent by area");
  EXPECT_EQ(vouchers::ReadCostLines(fx_->acc(), 1), lines);
  EXPECT_TRUE(vouchers::ReadCostLines(fx_->acc(), 2).empty());
  EXPECT_EQ(vouchers::ReadPresets(fx_->acc())[0].caption, "Rent by area");

  // "&Save" continued with a new item: without a name nothing is stored or said.
  EXPECT_EQ(Name()->text(), "");
  Grid()->setCurrentCell(0, 1);
  TypeCell("7000");
  QTest::mouseClick(window_->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
  EXPECT_EQ(ItemCount(), 1);
  EXPECT_TRUE(fx_->messages().log.empty());

  // Closing with the typed row asks; No keeps the window open.
  fx_->messages().answers = {false, true};
  Key(Qt::Key_Escape);
  ASSERT_EQ(fx_->messages().Texts(Kind::kConfirm).size(), 1u);
  EXPECT_EQ(fx_->messages().Texts(Kind::kConfirm)[0],
            "Cost sharing data has been modified\ndo you really want to cancel the changes??");
  EXPECT_TRUE(window_->isVisible());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(ItemCount(), 1);
}

TEST_P(CostSharingWindowTest, GridKeysInsertAndRemoveRows) {
  Open(accounting::TableMode::tmInsert);
  Grid()->setCurrentCell(0, 0);
  TypeCell("100");
  Key(Qt::Key_Right);
  TypeCell("7000");
  Key(Qt::Key_Insert, Qt::ControlModifier);  // above the current row
  ASSERT_EQ(Grid()->rowCount(), 2);
  EXPECT_EQ(Grid()->currentRow(), 0);
  EXPECT_EQ(Cell(1, 0), "100.00");  // the only row took the whole share when the cell moved
  EXPECT_EQ(Cell(0, 0), "0.00");
  EXPECT_EQ(Cell(1, 1), "7000");
  Key(Qt::Key_Delete, Qt::ControlModifier);
  ASSERT_EQ(Grid()->rowCount(), 1);
  EXPECT_EQ(Cell(0, 1), "7000");
  Key(Qt::Key_Delete, Qt::ControlModifier);  // the only row is emptied, not removed
  ASSERT_EQ(Grid()->rowCount(), 1);
  EXPECT_EQ(Cell(0, 1), "");
}

TEST_P(CostSharingWindowTest, AShareTypedInTheVoucherEditorMakesItsLines) {
  auto& items = fx_->table("tblCostM");
  const auto add_item = [&](std::int64_t no, const std::string& name, const std::vector<vouchers::CostLine>& lines) {
    items.Append();
    items.Set("No", db::Value{no});
    items.Set("SortNo", db::Value{no});
    items.Set("Name", db::Value{name});
    items.Post();
    vouchers::ReplaceCostLines(fx_->acc(), std::nullopt, no, lines);
  };
  add_item(1, "Rent & power", {{5000, 7000, {}}, {5000, 7100, {}}});
  add_item(2, "All on rent", {{10000, 7100, {}}});

  vouchers::PostingSession session;
  auto editor = std::make_unique<TfrmEditVoucher>(fx_->acc(), session, fx_->messages());
  ASSERT_TRUE(editor->Start(accounting::TableMode::tmInsert, 0));
  editor->show();
  QApplication::setActiveWindow(editor.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
  auto* a = editor->findChild<QPushButton*>("btnSharingA");
  auto* b = editor->findChild<QPushButton*>("btnSharingB");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->text(), "Rent && power");
  EXPECT_EQ(b->text(), "All on rent");

  // Holding Shift or Ctrl shows the further presets, which are unused here.
  QTest::keyPress(QApplication::focusWidget(), Qt::Key_Shift);
  EXPECT_EQ(a->text(), "");
  QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Shift);
  EXPECT_EQ(a->text(), "Rent && power");
  QTest::keyPress(QApplication::focusWidget(), Qt::Key_Control);
  EXPECT_EQ(b->text(), "");
  QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
  EXPECT_EQ(b->text(), "All on rent");

  editor->findChild<QLineEdit*>("edText")->setFocus();
  QTest::keyClicks(QApplication::focusWidget(), "Office rent");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClicks(QApplication::focusWidget(), "7000");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::AltModifier);
  QTest::keyClicks(QApplication::focusWidget(), "100.01");
  EXPECT_TRUE(a->isEnabled());
  QTest::mouseClick(a, Qt::LeftButton);

  auto& model = editor->model();
  ASSERT_EQ(model.lines().size(), 2u);
  EXPECT_EQ(model.current().state, vouchers::LineEditState::kNone);
  EXPECT_EQ(QApplication::focusWidget(), editor->findChild<QWidget*>("DBGTrans"));
  EXPECT_EQ(model.lines()[0].account_text, "7000");
  EXPECT_EQ(model.lines()[1].account_text, "7100");
  EXPECT_EQ(model.lines()[1].text, "Office rent");
  EXPECT_NEAR(model.lines()[0].amount + model.lines()[1].amount, 100.01, 1e-9);

  // Opened again, a shared line keeps its amount: grey, read-only, no side swap, no second share.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_NE(model.current().state, vouchers::LineEditState::kNone);
  auto* amount = editor->findChild<QLineEdit*>("edSum");
  EXPECT_TRUE(amount->isReadOnly());
  EXPECT_EQ(amount->palette().color(QPalette::Text), QColor(Qt::gray));
  EXPECT_FALSE(editor->findChild<QPushButton*>("btnDebCred")->isEnabled());
  EXPECT_FALSE(a->isEnabled());
  editor->hide();
}

QV_ON_EVERY_BACKEND(CostSharingWindowTest);

}  // namespace
}  // namespace qv::desktop::test
