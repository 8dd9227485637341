// "&Backup" on the main window, "&Restore" and the "Transfer" page of the
// tools window, with the folder dialog answered by the test.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QtTest/QtTest>

#include <filesystem>

#include "demo/demo_data.h"
#include "desktop/tools/tools_window.h"
#include "desktop/transfer/transfer_actions.h"
#include "desktop_fixture.h"
#include "transfer/movements.h"
#include "users/users.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;

// Fixture on the real main window, logged in as admin. Its folder chooser never shows a dialog: it
// records the caption and the start folder and always answers with a fresh temporary folder.
class TransferActionsTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    StartMainWindow();
    Choose(0, 0, 1);
    ASSERT_TRUE(PressTables(Login("admin", "vomek")));
    folder_ = qv::test::TempDir();
    SetFolderChooser([this](QWidget*, const QString& caption, const QString& start) {
      captions_.push_back(caption.toStdString());
      starts_.push_back(start.toStdString());
      return QString::fromStdString(folder_);
    });
    // Drops the messages produced by the login, so assertions only see the ones from the test's
    // own clicks.
    messages_.log.clear();
  }
  void TearDown() override {
    // Puts back a chooser that captures nothing, because the fixture's lambda refers to this
    // object, which is destroyed after TearDown.
    SetFolderChooser([](QWidget*, const QString&, const QString&) { return QString(); });
    DesktopTest::TearDown();
  }
  // Sends a real mouse click through QTest rather than calling click(), so the button reacts the
  // way it would to a person.
  void Click(QWidget* w, const char* name) { QTest::mouseClick(w->findChild<QPushButton*>(name), Qt::LeftButton); }

  std::string folder_;
  std::vector<std::string> captions_;
  std::vector<std::string> starts_;  // the folders the dialog was opened on
};

TEST_P(TransferActionsTest, BackupButtonWritesAVerifiedArchiveAndRestoreBringsItBack) {
  auto& acc = shell_->acc();
  auto& users = acc.table("tblUser");
  users.SetIndex("idxNo");
  // Record number 0 is the logged-in user, whose backup folder seeds the dialog's start folder.
  ASSERT_TRUE(users.FindKey({db::Value(std::int64_t{0})}));
  users.Edit();
  // The subfolder does not exist yet. The checks below show it has been created as a directory,
  // while the archive itself goes to the folder the chooser returned.
  users.Set("BackupPath", folder_ + "/mine");
  users.Post();
  Click(window_.get(), "btnBackUp");
  // The backup archive is named after the accounting prefix with a "!" suffix and is written to
  // the chosen folder.
  EXPECT_TRUE(Shown(Kind::kInformation, "Backup operation successfully completed!\n\nFile: " + acc.prefix() +
                                            "!.ZIP\nFolder: " + folder_))
      << messages_.log.size();
  ASSERT_EQ(captions_.size(), 1u);
  EXPECT_EQ(captions_[0], "Target folder - click OK to use the folder shown.");
  EXPECT_EQ(starts_[0], folder_ + "/mine");  // the logged-in user's backup folder
  EXPECT_TRUE(std::filesystem::is_directory(folder_ + "/mine"));
  EXPECT_TRUE(acc.state.backed_up);
  EXPECT_NE(Text("lblInfo").find("has been backed up"), std::string::npos) << Text("lblInfo");
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/" + acc.prefix() + "!.ZIP"));

  // Account 4999 is added after the backup, so after the restore the record count must equal the
  // count from before, showing the archive replaced the tables.
  auto& accounts = acc.table("tblAccount");
  const auto before = accounts.RecordCount();
  accounts.Append();
  accounts.Set("No", std::int64_t{4999});
  accounts.Set("NativeName", std::string("Later"));
  accounts.Post();

  // The browse window is open on the accounting being replaced.
  Click(window_.get(), "btnBrowse");
  // Looks for a visible browse window among the top-level widgets.
  auto open_browse = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "frmBrowse" && w->isVisible()) return true;
    return false;
  };
  ASSERT_TRUE(open_browse());
  TfrmTools tools(*shell_, window_.get());
  tools.show();
  Click(&tools, "btnRestore");  // the recorded messages answer Yes
  // The restore's folder dialog starts where the backup just went.
  ASSERT_EQ(starts_.size(), 2u);
  EXPECT_EQ(starts_[1], folder_);
  // The restore logs out, hides the tools window and closes the browse window, so no window keeps
  // using tables that have been replaced.
  EXPECT_FALSE(acc.login.LoggedIn());
  EXPECT_FALSE(tools.isVisible());
  EXPECT_FALSE(open_browse());  // no window is left on the closed tables
  // A fresh login reopens the restored tables before they are counted.
  ASSERT_TRUE(PressTables(Login("admin", "vomek")));
  EXPECT_EQ(acc.table("tblAccount").RecordCount(), before);
}

TEST_P(TransferActionsTest, TransferPageExportsAndImportsWithThePartsMessages) {
  auto& acc = shell_->acc();
  auto profile = acc.profile();
  profile.offices = {{"01", "Main office", "IE"}, {"02", "Branch office", "E"}};
  acc.SetProfile(profile);
  // Locked until January: January is the only exportable month, and February is open for import.
  acc.state.locked_until = 1;
  TfrmTools tools(*shell_, window_.get());

  Click(&tools, "btnExport");  // January has no voucher in a new accounting
  EXPECT_TRUE(
      Shown(Kind::kError, "No vouchers registered for this period!\nExport aborted.\n\nExport procedure failed!"));

  // Index 1 is February, an open month, so the import is attempted.
  tools.findChild<QComboBox*>("cmbImpMonth")->setCurrentIndex(1);
  Click(&tools, "btnImport");
  // The expected file name is built from the accounting prefix, with its characters at positions 3
  // and 4 replaced by the branch's office number "02".
  const std::string file = folder_ + "/" + acc.prefix().substr(0, 3) + "02" + acc.prefix().substr(5) + "#.X02";
  EXPECT_TRUE(Shown(Kind::kInformation, "Preparing import from Branch office filename " + file));
  EXPECT_TRUE(Shown(Kind::kError, "Cannot open transfer file " + file + "\n\nImport procedures failed!"));

  // Choosing an entry enables the transfer buttons. The transfer archive uses a "%" suffix where
  // the backup uses "!".
  tools.findChild<QComboBox*>("cmbTransferFrom")->setCurrentIndex(0);
  Click(&tools, "btnTransferTo");
  EXPECT_TRUE(Shown(Kind::kInformation, "Transfer operation successfully completed!\n\nFile: " + acc.prefix() +
                                            "%.ZIP\nFolder: " + folder_));
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/" + acc.prefix() + "%.ZIP"));
}

class ImportedVoucherPreviewTest : public DesktopTest {};

TEST_P(ImportedVoucherPreviewTest, ShowsTheVoucherUnderTheImportHeading) {
  ASSERT_TRUE(OpenDemoAccounting());
  // The demo data supplies the voucher numbered 1 that the preview prints.
  auto demo = demo::WriteDemoData(shell_->acc());
  ASSERT_TRUE(demo) << demo.error();
  transfer::ImportOutcome imported;
  imported.voucher_no = 1;
  imported.office_name = "Branch office";
  // Month 2 is printed in capitals as FEBRUARY in the heading.
  imported.month = 2;
  const auto pages =
      PreviewPagesOf([&] { PreviewImportedVoucher(*shell_, nullptr, imported); }, messages_, "imported-voucher");
  ASSERT_FALSE(pages.empty());
  EXPECT_NE(pages[0].find("Imported balances from Branch office for FEBRUARY.  Voucher #1  (Currency = "),
            std::string::npos)
      << pages[0];
  EXPECT_NE(pages[0].find("#1  -  "), std::string::npos) << pages[0];  // the voucher's own heading
  EXPECT_EQ(pages[0].find("#2  -  "), std::string::npos) << pages[0];  // and no other voucher
}

// This preview suite runs on the SQLite backend only.
INSTANTIATE_TEST_SUITE_P(Sqlite, ImportedVoucherPreviewTest, ::testing::Values(qv::test::BackendKind::Sqlite), qv::test::BackendParamName);

QV_ON_EVERY_BACKEND(TransferActionsTest);

}  // namespace
}  // namespace qv::desktop::test
