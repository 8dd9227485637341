// The account, debtor/creditor and dimension windows driven as a person
// types into them: the editors' refusals shown with the focus on the field,
// locked keys, the stored forms of typed numbers and codes, and the view-only
// window of a user without accounts rights.
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "accounting/accounting.h"
#include "accounting/codes.h"
#include "accounting/gate.h"
#include "accounting/recalc_mark.h"
#include "desktop/browse/browse_editors.h"
#include "desktop/browse/browse_window.h"
#include "desktop/masterdata/account_window.h"
#include "desktop/masterdata/debcred_window.h"
#include "desktop/masterdata/dim_window.h"
#include "desktop_fixture.h"
#include "masterdata/lookups.h"
#include "profiles/profile_store.h"
#include "support/accounting_fixture.h"
#include "users/users.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;

// Runs the master-data windows on an accounting without the main window, one instance per backend,
// seeded with account 1920 "Bank" and debtor/creditor 1234 "Customer". The message log is cleared
// after seeding, so each test sees only the messages its own actions cause.
class MasterDataWindowTest : public ::testing::TestWithParam<qv::test::BackendKind> {
 protected:
  void SetUp() override {
    fx_ = std::make_unique<qv::test::OpenAccounting>(GetParam());
    fx_->AddAccount(1920, "Bank", true);
    fx_->AddDebCred(1234, "Customer");
    fx_->messages().log.clear();
  }
  void TearDown() override {
    // Hidden before the owning pointer destroys it.
    if (window_) window_->hide();
    window_.reset();
  }

  // Positions the register as the browse window does and opens the window on it.
  template <class W, class... Args>
  W& Open(const std::string& component, std::int64_t no, accounting::TableMode mode, Args... args) {
    // An insert has no record to find, so `no` is ignored; edit and browse modes need `no` found
    // on idxNo so the window starts on that record.
    auto& t = fx_->table(component);
    t.SetIndex("idxNo");
    if (mode != accounting::TableMode::tmInsert) {
      EXPECT_TRUE(t.FindKey({no})) << component << " " << no;
    }
    // Extra arguments go to the window's constructor, such as the dimension level.
    auto window = std::make_unique<W>(fx_->acc(), fx_->messages(), args...);
    W& shown = *window;
    // Storing the new window in window_ destroys any window opened earlier in the same test.
    window_ = std::move(window);
    // The mode is set with Start before the window is shown, as the browse window does.
    shown.Start(mode);
    shown.show();
    QApplication::setActiveWindow(&shown);
    // The focus checks in the tests only hold once the window is really active.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
    return shown;
  }

  // Records a failure and returns nullptr when the field is missing.
  QLineEdit* Edit(const char* name) const {
    auto* edit = window_->findChild<QLineEdit*>(name);
    EXPECT_NE(edit, nullptr) << name;
    return edit;
  }
  // The old text is cleared, then the new text is typed key by key, so the field's key handling
  // sees each character as from a person.
  void Type(const char* name, const QString& text) {
    Edit(name)->clear();
    QTest::keyClicks(Edit(name), text);
  }
  void Click(const char* button) { QTest::mouseClick(window_->findChild<QPushButton*>(button), Qt::LeftButton); }
  std::vector<std::string> Warnings() const { return fx_->messages().Texts(Kind::kWarning); }

  // Writes Options straight into the stored record; the tests use 128 for a record in use, which
  // locks its key field in the editor.
  void SetOptions(const std::string& component, std::int64_t no, std::int64_t options) {
    auto& t = fx_->table(component);
    t.SetIndex("idxNo");
    ASSERT_TRUE(t.FindKey({no}));
    t.Edit();
    t.Set("Options", options);
    t.Post();
  }

  // The stored record of `no`, read through a cursor of its own.
  std::optional<db::Record> Stored(const std::string& component, std::int64_t no) {
    // Reads through a cursor of its own, so the window's cursor and edit state are not disturbed.
    return masterdata::FindByNo(fx_->acc(), component, no);
  }

  std::unique_ptr<qv::test::OpenAccounting> fx_;
  std::unique_ptr<MasterEditWindow> window_;
};

TEST_P(MasterDataWindowTest, AccountRefusalsWarnAndFocusTheField) {
  // The expected text names the accounting's native language, so it is built the same way rather
  // than fixed.
  const std::string native = "Enter a " + masterdata::NativeLanguageName(fx_->acc()) + " Account Name!";
  const struct {
    const char* number;
    const char* native_name;
    std::string message;
    const char* focus;
  } cases[] = {
      {"123", "Goods", "Account numbers must have 4 digits!", "edAccNo"},
      {"12a4", "Goods", "Illegal number!", "edAccNo"},
      {"1920", "Goods", "Account number is already in use!", "edAccNo"},
      {"4000", "", native, "edNativeName"},
  };
  // An insert, so the 0 passed as the number is not used.
  auto& window = Open<TfrmEditAccount>("tblAccount", 0, accounting::TableMode::tmInsert);
  EXPECT_EQ(window.windowTitle(), "Edit account record");
  for (const auto& c : cases) {
    // Cleared per case so that exactly one warning is expected each time.
    fx_->messages().log.clear();
    Type("edAccNo", c.number);
    Type("edNativeName", c.native_name);
    Type("edForeignName", "Goods");
    Click("btnSaveClose");
    EXPECT_EQ(Warnings(), std::vector<std::string>{c.message}) << c.number;
    // The refusal moves the focus to the field at fault.
    EXPECT_EQ(QApplication::focusWidget(), Edit(c.focus)) << c.number;
    EXPECT_TRUE(window.isVisible()) << c.number;
    // A refused save must not store account 4000.
    EXPECT_FALSE(Stored("tblAccount", 4000)) << c.number;
  }

  // The same record corrected is stored and the window closes.
  Type("edNativeName", "Goods");
  // The number 4000 from the last case is still typed, so filling the native name is the only
  // change needed to save.
  Click("btnSaveClose");
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(window.data_written());
  auto stored = Stored("tblAccount", 4000);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->AsString("NativeName"), "Goods");
  // The sort value of a new account equals its number.
  EXPECT_EQ(stored->AsInt("SortValue"), 4000);
}

// A save over a record changed elsewhere is refused with an error, the typed values stay in the
// fields, and the other change stays stored.
TEST_P(MasterDataWindowTest, ChangeByAnotherWorkstationIsShownAndTheTypedValuesKept) {
  auto& window = Open<TfrmEditAccount>("tblAccount", 1920, accounting::TableMode::tmEdit);
  Type("edNativeName", "Main bank");
  Type("edForeignName", "Hovedbank");
  {
    // Another workstation stores the account while it is open here.
    auto& t = fx_->table("tblAccount");
    // A second Table on the same database and definition stands for another workstation's cursor.
    db::Table other(fx_->db(), t.name(), t.def());
    other.Open();
    other.SetIndex("idxNo");
    ASSERT_TRUE(other.FindKey({std::int64_t{1920}}));
    other.Edit();
    other.Set("NativeName", std::string("Their bank"));
    other.Post();
  }
  Click("btnSaveClose");
  EXPECT_EQ(fx_->messages().Texts(Kind::kError),
            std::vector<std::string>{std::string(accounting::kChangedByAnotherUser)});
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(Edit("edNativeName")->text(), "Main bank");
  EXPECT_EQ(Edit("edForeignName")->text(), "Hovedbank");
  EXPECT_EQ(Stored("tblAccount", 1920)->AsString("NativeName"), "Their bank");
}

TEST_P(MasterDataWindowTest, UsedAccountKeepsItsNumberAndCtrlEnterStores) {
  // Options 128 marks the account as in use, so its number field is disabled and the focus starts
  // on the native name.
  SetOptions("tblAccount", 1920, 128);
  auto& window = Open<TfrmEditAccount>("tblAccount", 1920, accounting::TableMode::tmEdit);
  EXPECT_EQ(Edit("edAccNo")->text(), "1920");
  EXPECT_FALSE(Edit("edAccNo")->isEnabled());
  EXPECT_EQ(QApplication::focusWidget(), Edit("edNativeName"));
  EXPECT_EQ(window.findChild<QPushButton*>("btnCancel")->text(), " &Cancel");

  Type("edNativeName", "Main bank");
  Type("edForeignName", "Bank");
  // Ctrl+Return saves and closes like "Save+&Close" and returns the window to browse mode.
  QTest::keyClick(Edit("edNativeName"), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Warnings(), std::vector<std::string>{});
  EXPECT_EQ(Stored("tblAccount", 1920)->AsString("NativeName"), "Main bank");
  EXPECT_EQ(window.mode(), accounting::TableMode::tmBrowse);
}

TEST_P(MasterDataWindowTest, BrowseOnlyUserGetsTheRightsWarningAndAViewOnlyWindow) {
  // Browse-only rights turn an edit into a view-only window, after a rights warning.
  fx_->acc().login.rights_level = accounting::kBrowseOnly;
  auto& window = Open<TfrmEditAccount>("tblAccount", 1920, accounting::TableMode::tmEdit);
  EXPECT_EQ(Warnings(), std::vector<std::string>{accounting::RightsWarningText()});
  EXPECT_EQ(window.mode(), accounting::TableMode::tmBrowse);
  EXPECT_TRUE(Edit("edNativeName")->isReadOnly());
  EXPECT_FALSE(Edit("edAccNo")->isEnabled());
  EXPECT_EQ(window.findChild<QPushButton*>("btnCancel")->text(), " &Close");

  // Typing changes nothing; "Save+&Close" only closes.
  QTest::keyClicks(Edit("edNativeName"), "X");
  // The field is read-only, so the typed "X" is dropped and the stored name remains.
  EXPECT_EQ(Edit("edNativeName")->text(), "Bank");
  Click("btnSaveClose");
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(window.data_written());
  EXPECT_EQ(Stored("tblAccount", 1920)->AsString("NativeName"), "Bank");
}

TEST_P(MasterDataWindowTest, EscapeAsksBeforeDroppingChanges) {
  auto& window = Open<TfrmEditAccount>("tblAccount", 1920, accounting::TableMode::tmEdit);
  Type("edNativeName", "Changed");
  // The first Escape is answered No and keeps the window; the second is answered Yes and closes it
  // without storing.
  fx_->messages().answers = {false, true};
  QTest::keyClick(Edit("edNativeName"), Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());
  QTest::keyClick(Edit("edNativeName"), Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(fx_->messages().Texts(Kind::kConfirm).size(), 2u);
  EXPECT_EQ(Stored("tblAccount", 1920)->AsString("NativeName"), "Bank");
}

TEST_P(MasterDataWindowTest, DebtorCreditorTypedWithStarIsStoredNegative) {
  auto& window = Open<TfrmEditDebCred>("tblDebCrd", 0, accounting::TableMode::tmInsert);
  EXPECT_EQ(window.windowTitle(), "Debtor / Creditor Data");
  // A leading "*" makes the number negative; "*1234" is refused as already in use, matching the
  // debtor/creditor the fixture added as 1234.
  Type("edLedgNo", "*1234");
  Type("edName", "Supplier");
  Click("btnSaveClose");
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Debitor/creditor number is already in use!"});
  EXPECT_EQ(QApplication::focusWidget(), Edit("edLedgNo"));

  Type("edLedgNo", "*4321");
  Type("edCity", "Bergen");
  Click("btnSaveClose");
  EXPECT_FALSE(window.isVisible());
  // "*4321" is stored under -4321, and the sort value carries the same sign.
  auto stored = Stored("tblDebCrd", -4321);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->AsString("Name"), "Supplier");
  EXPECT_EQ(stored->AsString("City"), "Bergen");
  EXPECT_EQ(stored->AsInt("SortValue"), -4321);

  Open<TfrmEditDebCred>("tblDebCrd", -4321, accounting::TableMode::tmEdit);
  // Opened again, the number is shown as 4321 without the star.
  EXPECT_EQ(Edit("edLedgNo")->text(), "4321");
  EXPECT_EQ(Edit("edCity")->text(), "Bergen");
}

// Demo level 4 ("Product", the kDim2 page) takes codes of four characters.
TEST_P(MasterDataWindowTest, CodeLevelStoresTheUpperCaseCodeAndItsPackedNumber) {
  // The last argument selects level 4, which titles the window "Adding Product".
  auto& window = Open<TfrmEditDim>("tblDim2", 0, accounting::TableMode::tmInsert, 4);
  EXPECT_EQ(window.windowTitle(), "Adding Product");
  // Three characters are refused, since this level needs exactly four.
  Type("edNo", "abc");
  Type("edNativeName", "Widget");
  Type("edForeignName", "Widget");
  Click("btnSaveClose");
  EXPECT_EQ(Warnings(), std::vector<std::string>{"Product records must have 4 characters!"});
  EXPECT_EQ(QApplication::focusWidget(), Edit("edNo"));

  Type("edNo", "ab12");
  Click("btnSaveClose");
  EXPECT_FALSE(window.isVisible());
  // The code is stored upper case and the record is keyed by PackCode of that code.
  auto stored = Stored("tblDim2", accounting::PackCode("AB12"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->AsString("Code"), "AB12");

  // A used record keeps its key.
  SetOptions("tblDim2", accounting::PackCode("AB12"), 128);
  auto& edit = Open<TfrmEditDim>("tblDim2", accounting::PackCode("AB12"), accounting::TableMode::tmEdit, 4);
  EXPECT_EQ(edit.windowTitle(), "Editing Product");
  EXPECT_EQ(Edit("edNo")->text(), "AB12");
  EXPECT_FALSE(Edit("edNo")->isEnabled());
}

TEST(MasterDataPages, EveryMasterDataPageHasItsEditor) {
  // Each master-data page of the browse window must have an editor registered.
  for (auto page : {accounting::BrowsePage::kAccounts, accounting::BrowsePage::kPayables, accounting::BrowsePage::kDim0,
                    accounting::BrowsePage::kDim1, accounting::BrowsePage::kDim2, accounting::BrowsePage::kDim3})
    EXPECT_NE(FindBrowseEditor(page), nullptr) << static_cast<int>(page);
}

// "&Add" of the browse window opens the account window modally; what it
// stores marks the accounting for recalculation.
class MasterDataBrowseTest : public DesktopTest {
 protected:
  // Every test in this suite needs the demo accounting open.
  void SetUp() override {
    DesktopTest::SetUp();
    ASSERT_TRUE(OpenDemoAccounting());
  }
};

TEST_P(MasterDataBrowseTest, AddOnTheAccountsPageStoresThroughTheAccountWindow) {
  TfrmBrowse browse(*shell_);
  browse.FormShow();
  browse.SetPage(accounting::BrowsePage::kAccounts);
  // Cleared first so that the recalculation mark checked at the end can come only from this save.
  shell_->acc().recalc_mark().ClearNeedRecalc();
  bool opened = false;
  // Runs on the window opened by "&Add": it must be the account window; the step types the new
  // account and saves.
  driver_.Then([&opened](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TfrmEditAccount*>(dialog), nullptr) << "expected the account window";
    opened = true;
    for (auto [name, text] : {std::pair{"edAccNo", "4000"}, {"edNativeName", "Goods"}, {"edForeignName", "Goods"}})
      QTest::keyClicks(dialog->findChild<QLineEdit*>(name), text);
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnSaveClose"), Qt::LeftButton);
  });
  browse.btnAddClick();
  // `opened` shows the step ran; driver_.done() shows no queued step was left over.
  EXPECT_TRUE(opened);
  EXPECT_TRUE(driver_.done());
  auto stored = masterdata::FindByNo(shell_->acc(), "tblAccount", 4000);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->AsString("NativeName"), "Goods");
  EXPECT_TRUE(shell_->acc().recalc_mark().NeedsRecalc());
}

// Both suites are instantiated once per backend.
QV_ON_EVERY_BACKEND(MasterDataBrowseTest);

QV_ON_EVERY_BACKEND(MasterDataWindowTest);

}  // namespace
}  // namespace qv::desktop::test
