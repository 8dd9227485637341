// F1 in every window opens that window's help page, modal dialogs included.
#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "desktop/aids/auto_voucher_aid.h"
#include "desktop/aids/calendar.h"
#include "desktop/aids/fav_text_editor.h"
#include "desktop/aids/table_lookup.h"
#include "desktop/app/login_dialog.h"
#include "desktop/app/user_editor.h"
#include "desktop/browse/browse_window.h"
#include "desktop/costsharing/cost_sharing_editor.h"
#include "desktop/currency/rate_editor.h"
#include "desktop/ledger/audit_window.h"
#include "desktop/ledger/ledges_window.h"
#include "desktop/masterdata/account_window.h"
#include "desktop/masterdata/debcred_window.h"
#include "desktop/masterdata/dim_window.h"
#include "desktop/masterdata/group_dialog.h"
#include "desktop/masterdata/group_tree_window.h"
#include "desktop/widgets/error_list_window.h"
#include "desktop/widgets/help.h"
#include "desktop/widgets/progress_window.h"
#include "desktop_fixture.h"

namespace qv::desktop::test {
namespace {

// Scans every top-level widget and returns the first visible one named "helpViewer". A viewer that
// exists but is hidden counts as closed, so after CloseHelp this yields nullptr.
QWidget* Viewer() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "helpViewer" && w->isVisible()) return w;
  return nullptr;
}

// The page the help viewer shows, "" when it is not open.
QString PageShown() {
  QWidget* viewer = Viewer();
  // The browser's source URL is compared verbatim with PageOf, so the scheme and path must match
  // exactly, not just the file name.
  return viewer ? viewer->findChild<QTextBrowser*>("helpBrowser")->source().toString() : QString();
}

// Builds the resource URL from the numeric context, e.g. context 12 gives "qrc:/help/12.html".
QString PageOf(int context) { return QStringLiteral("qrc:/help/%1.html").arg(context); }

// Presses F1 where the person would: in the control with the focus, else the window.
void PressF1(QWidget* window) {
  // The focused control comes first because that is where the key lands for a person; a window
  // with nothing focused yet gets the key itself.
  QWidget* target = window->focusWidget() ? window->focusWidget() : window;
  QTest::keyClick(target, Qt::Key_F1);
}

// Closes the viewer after each test, so a page left open by one test cannot satisfy the page check
// of the next.
class HelpKeyTest : public DesktopTest {
 protected:
  void TearDown() override {
    CloseHelp();
    DesktopTest::TearDown();
  }
};

// The main window is checked before any accounting is open; OpenDemoAccounting must succeed first
// because every factory below needs `acc` or the shell.
TEST_P(HelpKeyTest, F1OnEachWindowOpensItsPage) {
  StartMainWindow();
  PressF1(window_.get());
  EXPECT_EQ(PageShown(), PageOf(help_context::kMainWindow));
  ASSERT_TRUE(OpenDemoAccounting());
  auto& acc = shell_->acc();

  // Each case holds a label for failure output, the expected context and a factory, so each window
  // is built fresh inside the loop and destroyed by its unique_ptr at the end of the iteration.
  struct Case {
    const char* what;
    int context;
    std::function<std::unique_ptr<QWidget>()> make;
  };
  // Several windows share one context: the four entry aids share kEntryAids, and the group tree
  // and group properties share kGroupTree.
  const Case cases[] = {
      {"login", help_context::kLogin, [&] { return std::make_unique<TfrmQuorLogin>(acc, messages_); }},
      {"user editor", help_context::kEditUser,
       [&] { return std::make_unique<TfrmEditUser>(acc, messages_, std::nullopt); }},
      {"progress", help_context::kProgress, [&] { return std::make_unique<TfrmGauge>(messages_); }},
      {"error list", help_context::kErrorList, [&] { return std::make_unique<TfrmErrorList>(); }},
      {"browse", help_context::kBrowse, [&] { return std::make_unique<TfrmBrowse>(*shell_); }},
      {"table lookup", help_context::kEntryAids, [&] { return std::make_unique<TfrmLookUp>(acc); }},
      {"calendar", help_context::kEntryAids,
       [&] { return std::make_unique<TfrmCalendar>(QDate(2026, 3, 15), std::nullopt); }},
      {"favourite texts", help_context::kEntryAids, [&] { return std::make_unique<TfrmEditFavText>(acc, messages_); }},
      {"entry shortcuts", help_context::kEntryAids,
       [&] { return std::make_unique<TfrmAutoVoucherAid>(acc, messages_); }},
      {"exchange rates", help_context::kExchangeRates,
       [&] { return std::make_unique<TfrmEditCurrency>(acc, messages_); }},
      {"account", help_context::kAccountEditor, [&] { return std::make_unique<TfrmEditAccount>(acc, messages_); }},
      {"debtor/creditor", help_context::kDebCredEditor,
       [&] { return std::make_unique<TfrmEditDebCred>(acc, messages_); }},
      {"department", help_context::kDimEditor, [&] { return std::make_unique<TfrmEditDim>(acc, messages_, 2); }},
      {"group tree", help_context::kGroupTree,
       [&] { return std::make_unique<TfrmDCTree>(acc, messages_, masterdata::GroupKind::kAccounts); }},
      {"group properties", help_context::kGroupTree,
       [&] { return std::make_unique<TfrmEdGroup>(acc, messages_, false); }},
      {"cost distribution", help_context::kCostDistribution,
       [&] { return std::make_unique<TfrmEditCostSharing>(acc, messages_); }},
      {"audit", help_context::kAudit, [&] { return std::make_unique<TfrmAudit>(*shell_, true); }},
      {"monthly balances", help_context::kMonthlyBalances,
       [&] { return std::make_unique<TfrmLedges>(*shell_, "tblAccount"); }},
  };
  for (const Case& c : cases) {
    // Without this the previous window's page would still be showing, and a window that opens
    // nothing on F1 could pass when it shares a context with the case before it.
    CloseHelp();
    std::unique_ptr<QWidget> window = c.make();
    window->show();
    // Makes the new window the active one, as a click would, before the key is sent.
    QApplication::setActiveWindow(window.get());
    PressF1(window.get());
    EXPECT_EQ(PageShown(), PageOf(c.context)) << c.what;
    // The URL match alone does not prove the page exists, so the topic itself is checked too.
    EXPECT_TRUE(HasHelpTopic(c.context)) << c.what;
    // Hidden before its unique_ptr frees it at the end of the iteration.
    window->hide();
  }
}

TEST_P(HelpKeyTest, F1InAModalDialogShowsAPageThePersonCanRead) {
  StartMainWindow();
  // Set only at the end of the driver step; if the dialog never appears or an ASSERT inside the
  // lambda returns early, the check after PressTables fails.
  bool checked = false;
  driver_.Then([&checked](QWidget* dialog) {
    // An ASSERT here returns only from the lambda, not from the test; `checked` then stays false.
    ASSERT_NE(qobject_cast<TfrmQuorLogin*>(dialog), nullptr);
    PressF1(dialog);
    EXPECT_EQ(PageShown(), PageOf(help_context::kLogin));
    // Over a modal dialog the viewer is modal too, or it could not be used.
    ASSERT_NE(Viewer(), nullptr);
    // The viewer must be the active modal widget, otherwise the login dialog's modality would
    // block input to it.
    EXPECT_EQ(QApplication::activeModalWidget(), Viewer());
    // Closed inside the step so that the CancelLogin step queued next reaches the login dialog,
    // not the viewer.
    CloseHelp();
    checked = true;
  });
  PressTables(CancelLogin());
  EXPECT_TRUE(checked);
  EXPECT_TRUE(driver_.done());
}

TEST_P(HelpKeyTest, F1InTheVoucherEditorOpenedFromTheBrowseWindow) {
  ASSERT_TRUE(OpenDemoAccounting());
  TfrmBrowse browse(*shell_);
  browse.show();
  // FormShow is called directly after show(), before the page is switched to transactions.
  browse.FormShow();
  browse.SetPage(accounting::BrowsePage::kTransactions);
  bool checked = false;
  driver_.Then([&checked](QWidget* editor) {
    // The editor is identified by its object name, since only a QWidget pointer reaches the step.
    ASSERT_EQ(editor->objectName(), "frmEditVoucher");
    PressF1(editor);
    EXPECT_EQ(PageShown(), PageOf(help_context::kVoucherEditor));
    CloseHelp();
    checked = true;
    // Past the editor's close checks: they are not what this test is about.
    static_cast<QDialog*>(editor)->done(QDialog::Rejected);
  });
  // The click opens the voucher editor as a dialog; the queued step runs while it is open, and
  // `done(Rejected)` ends it so the click returns.
  browse.findChild<QPushButton*>("btnAdd")->click();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(driver_.done());
}

// A HotkeyEdit records the pressed key as its text, so F1 there must be captured rather than open
// help.
TEST_P(HelpKeyTest, AFieldThatRecordsKeysKeepsF1) {
  ASSERT_TRUE(OpenDemoAccounting());
  TfrmEditFavText editor(shell_->acc(), messages_);
  editor.show();
  auto* hotkey = editor.findChild<HotkeyEdit*>();
  ASSERT_NE(hotkey, nullptr);
  hotkey->setFocus();
  QTest::keyClick(hotkey, Qt::Key_F1);
  // An empty string means no visible viewer, so F1 did not open help.
  EXPECT_EQ(PageShown(), "");
  // The field holds F1 in QKeySequence's PortableText form.
  EXPECT_EQ(hotkey->text(), QKeySequence(Qt::Key_F1).toString(QKeySequence::PortableText));
}

// Triggers an entry of the main window's Help menu by its object name.
void TriggerHelpEntry(QWidget* main, const char* name) {
  // An ASSERT here returns only from this helper; the failure is still recorded for the test.
  auto* entry = main->findChild<QAction*>(name);
  ASSERT_NE(entry, nullptr) << name;
  entry->trigger();
}

// Each Help menu entry is triggered by object name with the main window active, and the page it
// shows is compared with the expected one.
TEST_P(HelpKeyTest, EveryHelpMenuEntryShowsAPageAndEscapeClosesTheViewer) {
  StartMainWindow();
  QApplication::setActiveWindow(window_.get());
  // Contents has its own fixed page; "window" and "context" both give the main window's page
  // because the main window is the active one here.
  const struct {
    const char* entry;
    QString page;
  } entries[] = {
      {"mnuHelpContents", "qrc:/help/contents.html"},
      {"mnuHelpWindow", PageOf(help_context::kMainWindow)},
      {"mnuHelpContext", PageOf(help_context::kMainWindow)},
      {"mnuHelpUsing", PageOf(help_context::kUsingHelp)},
  };
  // The viewer is closed before each entry so that each comparison reflects only that entry's
  // page.
  for (const auto& e : entries) {
    CloseHelp();
    TriggerHelpEntry(window_.get(), e.entry);
    EXPECT_EQ(PageShown(), e.page) << e.entry;
  }
  EXPECT_TRUE(HasHelpTopic(help_context::kUsingHelp));

  // The active window's page, not the main window's, once another window is active.
  ASSERT_TRUE(OpenDemoAccounting());
  TfrmBrowse browse(*shell_);
  browse.show();
  // With the browse window active, the context entry on the main window's menu must show the
  // browse page.
  QApplication::setActiveWindow(&browse);
  CloseHelp();
  TriggerHelpEntry(window_.get(), "mnuHelpContext");
  EXPECT_EQ(PageShown(), PageOf(help_context::kBrowse));

  // Escape closes the viewer, from its page or its keyword field.
  for (const char* child : {"helpBrowser", "edtKeyword"}) {
    ShowHelp(help_context::kBrowse);
    QWidget* viewer = Viewer();
    ASSERT_NE(viewer, nullptr);
    // The viewer is made active so the focus and key go to its child.
    QApplication::setActiveWindow(viewer);
    auto* target = viewer->findChild<QWidget*>(child);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    // nullptr means the viewer is hidden or gone, since Viewer only reports a visible one.
    EXPECT_EQ(Viewer(), nullptr) << child;
  }
}

// Plain test with no fixture; it reads only the compiled-in help resources.
TEST(HelpPagesTest, EveryPageLinkLeadsToAPage) {
  // The contents and the first-session page reach every window's page.
  for (int context : {help_context::kFirstSession, help_context::kMainWindow, help_context::kBrowse,
                      help_context::kVoucherEditor, help_context::kRecalculation})
    EXPECT_TRUE(HasHelpTopic(context)) << context;
  // Lists the *.html entries directly under :/help; subfolders are not searched.
  QDirIterator it(":/help", {"*.html"});
  int pages = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains("<title>")) << path.toStdString();
    // Captures each double-quoted href value; each target is then looked up as ":/help/" plus that
    // text, so every link must name a file in that same folder.
    auto links = QRegularExpression("href=\"([^\"]+)\"").globalMatch(html);
    while (links.hasNext()) {
      const QString target = links.next().captured(1);
      EXPECT_TRUE(QFile::exists(":/help/" + target)) << path.toStdString() << " links to " << target.toStdString();
    }
    ++pages;
  }
  // A lower bound on the page count keeps an empty or missing resource folder from passing with no
  // checks at all.
  EXPECT_GE(pages, 18);
}

// This suite runs on the Sqlite backend only.
INSTANTIATE_TEST_SUITE_P(Backends, HelpKeyTest, ::testing::Values(qv::test::BackendKind::Sqlite), qv::test::BackendParamName);

}  // namespace
}  // namespace qv::desktop::test
