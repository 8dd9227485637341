/*
 * Implements the desktop test fixture. ModalDriver polls every 5 ms for an active modal dialog and
 * hands it the oldest queued step, so a test queues steps with Then before the click that opens a
 * dialog with exec(). Login and CancelLogin build such steps for the login dialog. DesktopTest
 * builds a Shell over a fresh database that holds the demo profile and records messages in
 * messages_; StartMainWindow, Choose and PressTables then drive the main window through the gate,
 * while OpenDemoAccounting runs the gate directly. PreviewPagesOf uses its own polling timer to
 * catch a report preview, collect its page texts and close it.
 */
#include "desktop_fixture.h"

#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "accounting/gate.h"
#include "desktop/app/login_dialog.h"
#include "desktop/reports/preview.h"
#include "profiles/profile_store.h"

namespace qv::desktop::test {

// A QTimer also fires inside the nested event loop that exec() runs, so queued steps reach the
// dialog while the click that opened it is still blocked.
ModalDriver::ModalDriver() {
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    // With no modal dialog or no queued step the tick does nothing, so steps wait for the next
    // dialog instead of being used up.
    if (!modal || steps_.empty()) return;
    // The step is taken off the queue before it runs, so a step that opens another modal dialog
    // cannot be handed the same step again on the next tick.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step(modal);
  });
  timer_.start();
}

// The id and password are captured by value, because the step runs later, after the caller's
// strings may be gone.
ModalDriver::Step Login(const std::string& id, const std::string& password) {
  return [id, password](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TfrmQuorLogin*>(dialog), nullptr) << "expected the login dialog";
    auto* edit_id = dialog->findChild<QLineEdit*>("edtLoginId");
    auto* edit_password = dialog->findChild<QLineEdit*>("edtPassword");
    // Both fields are cleared first so a prefilled id is replaced, not extended, by the typed
    // text.
    edit_id->clear();
    edit_password->clear();
    QTest::keyClicks(edit_id, QString::fromStdString(id));
    QTest::keyClicks(edit_password, QString::fromStdString(password));
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
  };
}

ModalDriver::Step CancelLogin() {
  return [](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TfrmQuorLogin*>(dialog), nullptr) << "expected the login dialog";
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
  };
}

void DesktopTest::SetUp() {
  // Settings go to the test's temporary folder, so no run reads or changes the user's own
  // settings.
  settings_path_ = qv::test::TempDir() + "/Accounts.conf";
  auto db = qv::test::NewDatabase(GetParam());
  // The fresh database gets the demo profile before the shell opens it, so the main window can
  // offer the demo organisation.
  accounting::EnsureDemoProfile(*db);
  shell_ = std::make_unique<Shell>(std::move(db), settings_path_,
                                   DataSourceText(accounting::ConnectionMode::Embedded, ""), &messages_);
  // Most tests want the new demo accounting empty.
  shell_->fill_new_demo_accounting = false;
}

void DesktopTest::TearDown() {
  // An open window is closed before it is destroyed, and the shell, which the window was built
  // over, is reset last.
  if (window_) window_->close();
  window_.reset();
  shell_.reset();
}

TfrmAccMenu& DesktopTest::StartMainWindow() {
  // Starting again closes the previous window before it is replaced.
  if (window_) window_->close();
  window_ = std::make_unique<TfrmAccMenu>(*shell_);
  window_->show();
  return *window_;
}

void DesktopTest::Choose(int organisation, int office, int year) {
  window_->findChild<QComboBox*>("cboOrganisation")->setCurrentIndex(organisation);
  window_->findChild<QComboBox*>("cboOffice")->setCurrentIndex(office);
  window_->findChild<QComboBox*>("cboYear")->setCurrentIndex(year);
}

bool DesktopTest::PressTables(ModalDriver::Step login) {
  // The login step must be queued before the click, because the click blocks in the login dialog's
  // exec() until a step answers it.
  if (login) driver_.Then(std::move(login));
  QTest::mouseClick(window_->findChild<QPushButton*>("btnBrowse"), Qt::LeftButton);
  // Success needs both a logged-in user and an opened accounting; a cancelled login or a failed
  // gate gives false.
  return shell_->acc().login.LoggedIn() && shell_->acc().opened;
}

std::string DesktopTest::Text(const char* label) const {
  return window_->findChild<QLabel*>(label)->text().toStdString();
}

// Only an exact match of kind and full text counts; a substring does not.
bool DesktopTest::Shown(RecordedMessages::Entry::Kind kind, const std::string& text) const {
  for (const auto& e : messages_.log)
    if (e.kind == kind && e.text == text) return true;
  return false;
}

bool DesktopTest::OpenDemoAccounting() {
  auto& acc = shell_->acc();
  acc.SetProfile(accounting::DemoProfile());
  // The credentials callback ignores the login code and always answers ADMIN with its password, so
  // the gate never waits for input.
  auto gate = accounting::RunGate(acc, "01", 2026, [](accounting::LoginCode) {
    return std::optional<accounting::Credentials>({"ADMIN", "vomek"});
  });
  return gate.outcome == accounting::GateOutcome::kOpened;
}

std::vector<std::string> PreviewPagesOf(const std::function<void()>& open, Messages& messages, const char* shot) {
  std::vector<std::string> pages;
  QTimer poll;
  // The poll catches the preview while open() is blocked in its modal loop, the same way
  // ModalDriver does.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* preview = qobject_cast<TQuorPreview*>(w);
      if (!preview || !preview->isVisible()) continue;
      // Polling stops at once so later ticks during page generation or the picture grab cannot
      // handle the same preview again.
      poll.stop();
      preview->SetMessages(&messages);
      // Pages are generated to the end before they are counted, so page_count covers the whole
      // report.
      preview->FinishGenerating();
      for (int p = 0; p < preview->page_count(); ++p) pages.push_back(preview->pages().At(p).PlainText());
      // A picture is saved only when QV_SHOT_DIR is set and a shot name was given; either one
      // alone saves nothing.
      if (const char* dir = std::getenv("QV_SHOT_DIR"); dir && shot) {
        preview->showNormal();
        preview->resize(1000, 800);
        preview->grab().save(QString("%1/%2.png").arg(dir, shot));
      }
      // Rejecting the preview ends its modal loop so open() returns and the collected pages can be
      // handed back.
      preview->reject();
      return;
    }
  });
  // The timer is started before open() because open() does not return while the preview is shown.
  poll.start(10);
  open();
  return pages;
}

void SaveShot(QWidget* window, const char* name) {
  // Without QV_SHOT_DIR nothing is saved; otherwise the picture goes there as name.png.
  if (const char* dir = std::getenv("QV_SHOT_DIR")) window->grab().save(QString("%1/%2.png").arg(dir, name));
}

}  // namespace qv::desktop::test
