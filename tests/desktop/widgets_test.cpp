/*
 * Tests desktop widgets with Google Test driving real Qt windows. Message boxes shown by
 * QtMessages are answered by a zero-delay timer armed just before the blocking call, which
 * inspects the active modal box and clicks a button. Widgets that ask their own questions get a
 * RecordedMessages instead, which records texts per kind and hands out queued answers. Child
 * widgets are reached by object name, so renaming one in a form breaks these lookups. The user
 * editor test runs once for each backend kind.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "base/settings.h"

#include "desktop/app/user_editor.h"
#include "desktop/widgets/error_list_window.h"
#include "desktop/widgets/help.h"
#include "desktop/widgets/progress_window.h"
#include "desktop/widgets/qt_messages.h"
#include "support/accounting_fixture.h"

namespace qv::desktop {
namespace {

// Answers the next message box with a button; keeps its text and buttons.
struct BoxAnswer {
  QString text;
  QList<QMessageBox::StandardButton> buttons;
};
// The timer fires only once the box's own event loop runs, so this must be called before the
// blocking Confirm, Warning or Information. `seen` must outlive that call. ASSERT_NE fails the
// test but only returns from the lambda.
void AnswerNextBox(QMessageBox::StandardButton answer, BoxAnswer* seen) {
  QTimer::singleShot(0, [answer, seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen->text = box->text();
    // Buttons are appended, not replaced, so a reused BoxAnswer must be cleared before the next
    // box records into it.
    for (QAbstractButton* b : box->buttons()) seen->buttons << box->standardButton(b);
    box->button(answer)->click();
  });
}

// Shows `window` active, with a help context, as the boxes' parent.
void ShowWindowWithHelp(QWidget& window, QtMessages& messages) {
  // The first test expects a Help button on boxes whose parent carries this property, and only Ok
  // on a parent without it.
  window.setProperty("helpContext", help_context::kMainWindow);
  window.show();
  QApplication::setActiveWindow(&window);
  messages.SetParent(&window);
}

TEST(MessageBoxTest, ConfirmationHasYesAndNoAndHelpWhenTheWindowHasAContext) {
  QtMessages messages;
  QWidget window;
  ShowWindowWithHelp(window, messages);
  BoxAnswer seen;
  AnswerNextBox(QMessageBox::No, &seen);
  // Answering No makes Confirm return false.
  EXPECT_FALSE(messages.Confirm("Are you sure you want to log off?"));
  EXPECT_EQ(seen.text, "Are you sure you want to log off?");
  EXPECT_TRUE(seen.buttons.contains(QMessageBox::Yes));
  EXPECT_TRUE(seen.buttons.contains(QMessageBox::Help));

  QWidget plain;
  messages.SetParent(&plain);
  // With no active window and a parent lacking helpContext, the Warning box is expected to carry
  // Ok alone, with no Help button.
  QApplication::setActiveWindow(nullptr);
  AnswerNextBox(QMessageBox::Ok, &seen);
  // Clearing after arming the timer is fine, because the lambda only runs inside Warning's box.
  seen.buttons.clear();
  messages.Warning("Nobody is logged in!");
  EXPECT_EQ(seen.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
}

// The answer has the focus, also beside Help: Return on it gives that answer.
TEST(MessageBoxTest, TheAnswerNotHelpHasTheFocus) {
  QtMessages messages;
  QWidget window;
  ShowWindowWithHelp(window, messages);
  // The platform's own caption of the OK button.
  const QString box_ok_text = QMessageBox().addButton(QMessageBox::Ok)->text();
  for (bool question : {false, true}) {
    QString focused;
    // `focused` is captured by reference and is written inside the box's event loop, before
    // Confirm or Information returns and the expectations read it.
    QTimer::singleShot(0, [&focused, question] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      auto* button = qobject_cast<QAbstractButton*>(box->focusWidget());
      // Focus is mapped to "Help", the focused button's caption, or "(none)", so a failure shows
      // what held the focus.
      focused = button == box->button(QMessageBox::Help) ? "Help" : button ? button->text() : QString("(none)");
      const auto answer = question ? QMessageBox::No : QMessageBox::Ok;
      // Return on Help would open the help and ask again: only the answer gets it.
      if (button == box->button(answer)) QTest::keyClick(button, Qt::Key_Return);
      else box->button(answer)->click();
    });
    if (question) {
      EXPECT_FALSE(messages.Confirm("Are you sure you want to log off?"));
      // Button text includes the mnemonic ampersand.
      EXPECT_EQ(focused, "&No");
    } else {
      messages.Information("Backup operation successfully completed!");
      EXPECT_EQ(focused, box_ok_text);
    }
  }
}

// Return clicks the button with the focus in a window that is no dialog, as Space does.
TEST(ButtonKeysTest, ReturnClicksTheFocusedButtonInAnyWindow) {
  QWidget window;
  // Both buttons are children of `window` and are deleted with it.
  auto* first = new QPushButton("&First", &window);
  auto* second = new QPushButton("&Second", &window);
  second->move(0, 40);
  int first_clicks = 0, second_clicks = 0;
  QObject::connect(first, &QPushButton::clicked, [&] { ++first_clicks; });
  QObject::connect(second, &QPushButton::clicked, [&] { ++second_clicks; });
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  second->setFocus();
  QTest::keyClick(second, Qt::Key_Return);
  QTest::keyClick(second, Qt::Key_Enter, Qt::KeypadModifier);
  // One click from Return plus one from keypad Enter gives 2.
  EXPECT_EQ(second_clicks, 2);
  EXPECT_EQ(first_clicks, 0);
  second->setEnabled(false);
  // A disabled button ignores Return, so the count stays at 2.
  QTest::keyClick(second, Qt::Key_Return);
  EXPECT_EQ(second_clicks, 2);
}

TEST(ProgressWindowTest, LayoutsAndTheAbortQuestion) {
  RecordedMessages messages;
  TfrmGauge gauge(messages);
  // With 0 overall steps, the overall gauge stays hidden.
  gauge.StartProgress("Recalculation", 0);
  EXPECT_EQ(gauge.windowTitle(), "Recalculation");
  EXPECT_FALSE(gauge.findChild<QProgressBar*>("overallGauge")->isVisible());
  // StepProgress returns false while no abort is confirmed. 50 of 200 is shown as 25.
  EXPECT_FALSE(gauge.StepProgress("Reading transactions", 200, 50));
  EXPECT_EQ(gauge.findChild<QProgressBar*>("gauge")->value(), 25);
  EXPECT_EQ(gauge.findChild<QLabel*>("lblText")->text(), "Reading transactions");

  gauge.StartProgress("Year end", 4);
  EXPECT_TRUE(gauge.findChild<QProgressBar*>("overallGauge")->isVisible());
  EXPECT_EQ(gauge.findChild<QProgressBar*>("gauge")->value(), 0);
  // Setting steps_done directly to 3 of 4 steps makes the overall gauge show 3/4, that is 75.
  gauge.steps_done = 3;
  gauge.StepProgress("Accounts", 0, 0);
  EXPECT_EQ(gauge.findChild<QProgressBar*>("overallGauge")->value(), 75);

  auto* abort = gauge.findChild<QPushButton*>("btnAbort");
  EXPECT_FALSE(abort->isEnabled());
  gauge.EnableAbort(true);
  // The first click's question gets false, so the operation goes on. The second gets true, after
  // which StepProgress reports the abort.
  messages.answers = {false, true};
  abort->click();
  EXPECT_EQ(messages.Texts(RecordedMessages::Entry::kConfirm).back(),
            "Do you really want to abort the\nYear end operation?");
  EXPECT_FALSE(gauge.StepProgress("Accounts", 0, 0));
  abort->click();
  EXPECT_TRUE(gauge.StepProgress("Accounts", 0, 0));
  gauge.Finish();
  EXPECT_FALSE(gauge.isVisible());
  // After Finish, no override cursor is left set.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ErrorListTest, ProblemsOfOneOperationShareOneWindow) {
  ErrorListWindow errors;
  // The window is created lazily, by the first error line.
  EXPECT_EQ(errors.window(), nullptr);
  errors.AddErrorLine("Account 1920 does not exist (voucher 12)");
  TfrmErrorList* window = errors.window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  errors.AddErrorLine("Department 900 does not exist (voucher 14)");
  // Later lines go into the same window rather than a new one.
  EXPECT_EQ(errors.window(), window);
  EXPECT_EQ(window->Lines(),
            (QStringList{"Account 1920 does not exist (voucher 12)", "Department 900 does not exist (voucher 14)"}));
  EXPECT_EQ(window->windowTitle(), "Errors encountered...");
}

TEST(HelpTest, PagesExistForTheShellsContextsAndTheSizeHasSeparators) {
  for (int context : {help_context::kMainWindow, help_context::kLogin, help_context::kEditUser, help_context::kProgress,
                      help_context::kErrorList})
    EXPECT_TRUE(HasHelpTopic(context)) << context;
  // A context outside the registered ones has no topic.
  EXPECT_FALSE(HasHelpTopic(4711));
  // The size is formatted with comma thousands separators.
  EXPECT_EQ(FileSizeText(1234567), "EXE file size: 1,234,567 bytes");
}

// Parameterized by backend kind; QV_ON_EVERY_BACKEND instantiates it for each kind.
class UserEditorTest : public ::testing::TestWithParam<qv::test::BackendKind> {};

TEST_P(UserEditorTest, TicksLowerRightsAndRefusesATakenId) {
  qv::test::OpenAccounting fx(GetParam());
  RecordedMessages messages;
  // Passing no user number opens the editor for a new user.
  TfrmEditUser editor(fx.acc(), messages, std::nullopt);
  editor.show();
  auto box = [&](const char* name) { return editor.findChild<QCheckBox*>(name); };
  EXPECT_EQ(editor.findChild<QLineEdit*>("edtBackupPath")->text().toStdString(), DefaultBackupFolder());
  // Ticking a higher right also ticks the lower ones, here Vouchers and Browse, but never Admin.
  box("chkAccounts")->click();
  EXPECT_TRUE(box("chkVouchers")->isChecked());
  EXPECT_TRUE(box("chkBrowse")->isChecked());
  EXPECT_FALSE(box("chkAdmin")->isChecked());
  box("chkVouchers")->click();  // unticking changes that box only
  EXPECT_FALSE(box("chkVouchers")->isChecked());
  EXPECT_TRUE(box("chkBrowse")->isChecked());

  QTest::keyClicks(editor.findChild<QLineEdit*>("edtUserID"), "admin");
  // Typed letters are turned to upper case.
  EXPECT_EQ(editor.findChild<QLineEdit*>("edtUserID")->text(), "ADMIN");
  QTest::keyClicks(editor.findChild<QLineEdit*>("edtPassword"), "pw12345");
  // ADMIN already exists in the opened accounting, so OK reports an error, keeps the editor open
  // and writes nothing.
  editor.findChild<QPushButton*>("btnOK")->click();
  EXPECT_EQ(messages.Texts(RecordedMessages::Entry::kError).back(), "User ID already exists, please select another ID");
  EXPECT_TRUE(editor.isVisible());
  EXPECT_FALSE(editor.data_written());

  // The first administrator's rights cannot be changed in the editor.
  TfrmEditUser admin(fx.acc(), messages, accounting::kFirstAdminNo);
  EXPECT_EQ(admin.findChild<QLineEdit*>("edtUserID")->text(), "ADMIN");
  EXPECT_TRUE(admin.findChild<QLineEdit*>("edtUserID")->isReadOnly());
  EXPECT_FALSE(admin.findChild<QCheckBox*>("chkAdmin")->isEnabled());
  admin.show();
  // Ticking Expired on the first administrator only raises a warning.
  admin.findChild<QCheckBox*>("chkExpired")->click();
  EXPECT_EQ(messages.Texts(RecordedMessages::Entry::kWarning).back(),
            "Make sure you do not disable ALL users\nwith administrator's rights.\n\n"
            "Then NOONE will be able to reopen the\nAccounts Setup software!");
}

// Runs UserEditorTest once for each backend kind.
QV_ON_EVERY_BACKEND(UserEditorTest);

}  // namespace
}  // namespace qv::desktop
