// What a person meets on the first start: the preselected accounting, the
// one-time printer notice, the keys of the main window, Alt letters, window
// sizes on the screen and the status texts.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "accounting/gate.h"
#include "base/settings.h"
#include "desktop/app/login_dialog.h"
#include "desktop/app/user_editor.h"
#include "desktop/browse/browse_window.h"
#include "desktop_fixture.h"
#include "profiles/profile_store.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;

constexpr char kBadSelection[] = "Please select a proper organisation, office and year.";
constexpr char kNoPrinter[] =
    "No default printer is installed.\n\nReports can still be shown on the screen and saved as PDF files.";

// The Alt letters of a window's controls, each with the captions that use it.
std::map<QChar, QStringList> AltLetters(const QWidget* window) {
  std::map<QChar, QStringList> letters;
  auto add = [&](const QWidget* control, const QString& caption) {
    // Controls of the window's own dialogs (the login dialog of the main
    // window) are another window's.
    if (control->window() != window) return;
    for (int i = 0; i + 1 < caption.size(); ++i) {
      if (caption[i] != '&') continue;
      if (caption[i + 1] == '&') {
        ++i;
        continue;
      }
      letters[caption[i + 1].toUpper()] << caption;
      return;
    }
  };
  for (const auto* button : window->findChildren<QAbstractButton*>()) add(button, button->text());
  for (const auto* label : window->findChildren<QLabel*>())
    if (label->buddy()) add(label, label->text());
  for (const auto* box : window->findChildren<QGroupBox*>()) add(box, box->title());
  for (const auto* tabs : window->findChildren<QTabBar*>())
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i)) add(tabs, tabs->tabText(i));
  for (const auto* bar : window->findChildren<QMenuBar*>())
    for (const auto* action : bar->actions()) add(bar, action->text());
  return letters;
}

// Letters used by more than one control, as "T: &Tables, &Tools".
QStringList Clashes(const QWidget* window) {
  QStringList out;
  for (const auto& [letter, captions] : AltLetters(window))
    if (captions.size() > 1) out << QString(letter) + ": " + captions.join(", ");
  return out;
}

// The whole window on the screen, and large enough for its controls and title.
void ExpectShowsItsContent(const QWidget* window) {
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  const QString name = window->objectName();
  EXPECT_TRUE(screen.contains(window->frameGeometry())) << name.toStdString();
  EXPECT_GE(window->width(), window->minimumSizeHint().width()) << name.toStdString();
  EXPECT_GE(window->height(), window->minimumSizeHint().height()) << name.toStdString();
  EXPECT_GE(window->width(), window->sizeHint().width()) << name.toStdString();
  // Room for the title and the title bar's buttons.
  EXPECT_GE(window->width(), window->fontMetrics().horizontalAdvance(window->windowTitle()) + 120)
      << name.toStdString();
}

class FirstSessionTest : public DesktopTest {
 protected:
  // A main window over `organisations` instead of those stored.
  TfrmAccMenu& StartWith(std::vector<Organisation> organisations) {
    if (window_) window_->close();
    window_ = std::make_unique<TfrmAccMenu>(*shell_);
    window_->SetOrganisations(std::move(organisations));
    window_->show();
    return *window_;
  }
  QComboBox* List(const char* name) { return window_->findChild<QComboBox*>(name); }
  size_t Count(Kind kind, const std::string& text) const {
    size_t n = 0;
    for (const auto& e : messages_.log) n += e.kind == kind && e.text == text;
    return n;
  }
};

TEST_P(FirstSessionTest, PreselectsTheOnlyOrganisationItsFirstOfficeAndThisYear) {
  const int now = QDate::currentDate().year();
  struct Case {
    const char* what;
    std::vector<int> years;
    int organisations;
    int organisation, office, year;  // expected indexes
  };
  const Case cases[] = {
      {"this year is listed", {now - 1, now, now + 1}, 1, 0, 0, 1},
      {"only older years: the last", {now - 3, now - 2}, 1, 0, 0, 1},
      {"two organisations: no choice", {now}, 2, -1, -1, -1},
  };
  // Closing a window remembers its choice: close first, then forget it.
  auto forget_choice = [this] {
    if (window_) window_->close();
    Settings settings(settings_path_);
    for (const char* key : {setting::kLastOrganisation, setting::kLastOffice, setting::kLastYear}) settings.Remove(key);
    ASSERT_TRUE(settings.Save());
  };
  for (const Case& c : cases) {
    forget_choice();
    std::vector<Organisation> organisations;
    for (int i = 0; i < c.organisations; ++i) {
      accounting::OrganisationProfile profile = accounting::DemoProfile();
      profile.code = i == 0 ? "DEM" : "OTH";
      profile.years = c.years;
      organisations.push_back({profile.code, "Org", profile, ""});
    }
    StartWith(organisations);
    EXPECT_EQ(List("cboOrganisation")->currentIndex(), c.organisation) << c.what;
    EXPECT_EQ(List("cboOffice")->currentIndex(), c.office) << c.what;
    EXPECT_EQ(List("cboYear")->currentIndex(), c.year) << c.what;
  }
  // The preselected accounting is a complete choice: the gate forms its prefix.
  forget_choice();
  StartMainWindow();
  ASSERT_EQ(List("cboOrganisation")->currentIndex(), 0);
  EXPECT_TRUE(PressTables(Login("admin", "vomek")));
  window_->close();
  accounting::LogOff(shell_->acc());  // as at the end of a run

  // A remembered organisation keeps the remembered office and year, even when
  // they point at nothing.
  window_->close();
  shell_->StoreSettings({{setting::kLastOrganisation, "0"}, {setting::kLastOffice, "7"}, {setting::kLastYear, "x"}});
  StartMainWindow();
  EXPECT_EQ(List("cboOrganisation")->currentIndex(), 0);
  EXPECT_EQ(List("cboOffice")->currentIndex(), -1);
  EXPECT_EQ(List("cboYear")->currentIndex(), -1);
}

TEST_P(FirstSessionTest, AMissingPrinterIsMentionedOncePerWorkstation) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a default printer";
  StartMainWindow();
  EXPECT_EQ(Count(Kind::kWarning, kNoPrinter), 1u);
  StartMainWindow();
  StartMainWindow();
  EXPECT_EQ(Count(Kind::kWarning, kNoPrinter), 1u);
  EXPECT_EQ(Settings(settings_path_).Get("Workstation/NoDefaultPrinterTold", ""), "1");
}

TEST_P(FirstSessionTest, ReturnInAnOpenListOnlyPicksAndEscapeAsksBeforeClosing) {
  StartMainWindow();
  Choose(0, -1, -1);  // incomplete: "Tables" shows its warning and nothing else
  QComboBox* years = List("cboYear");
  years->setFocus();

  // Return that picks an entry in the open list is only a choice.
  years->showPopup();
  QAbstractItemView* view = years->view();
  ASSERT_TRUE(view->isVisible());
  view->setCurrentIndex(view->model()->index(2, 0));
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(years->currentIndex(), 2);
  EXPECT_EQ(Count(Kind::kWarning, kBadSelection), 0u);
  // The list may close on the key's shortcut override, and the key press then
  // reach the list's own window: still only a choice, and no question.
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    years->showPopup();
    QKeyEvent override_event(QEvent::ShortcutOverride, key, Qt::NoModifier);
    QApplication::sendEvent(view, &override_event);
    QTest::keyClick(years, static_cast<Qt::Key>(key));
    EXPECT_FALSE(view->isVisible());
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(Count(Kind::kWarning, kBadSelection), 0u);
  EXPECT_TRUE(messages_.Texts(Kind::kConfirm).empty());

  // With the list closed, Return is the window's default button.
  QTest::keyClick(years, Qt::Key_Return);
  EXPECT_EQ(Count(Kind::kWarning, kBadSelection), 1u);

  // Escape asks first; No keeps the window.
  messages_.default_answer = false;
  QTest::keyClick(years, Qt::Key_Escape);
  ASSERT_EQ(messages_.Texts(Kind::kConfirm).size(), 1u);
  EXPECT_EQ(messages_.Texts(Kind::kConfirm).back(), "Do you want to exit the program?");
  EXPECT_TRUE(window_->isVisible());
  messages_.default_answer = true;
  QTest::keyClick(years, Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
}

TEST_P(FirstSessionTest, EachControlHasItsOwnAltLetter) {
  StartMainWindow();
  // "&Tables" and "Tool&s" are the captions the buttons are known by.
  EXPECT_EQ(Clashes(window_.get()), QStringList{});
  EXPECT_EQ(AltLetters(window_.get()).size(), 12u) << "seven buttons, three lists, two menus";

  EXPECT_EQ(Clashes(&window_->login_dialog()), QStringList{});
  EXPECT_EQ(AltLetters(&window_->login_dialog()).size(), 4u);

  ASSERT_TRUE(OpenDemoAccounting());
  TfrmEditUser editor(shell_->acc(), messages_, std::nullopt);
  EXPECT_EQ(Clashes(&editor), QStringList{});
  EXPECT_EQ(AltLetters(&editor).size(), 15u) << Clashes(&editor).join("; ").toStdString();

  // The browse window: its pages and buttons, on every page.
  TfrmBrowse browse(*shell_);
  browse.FormShow();
  for (auto page : {accounting::BrowsePage::kTransactions, accounting::BrowsePage::kAccounts}) {
    browse.SetPage(page);
    EXPECT_EQ(Clashes(&browse), QStringList{}) << static_cast<int>(page);
  }
  SaveShot(&browse, "browse_letters");
  SaveShot(window_.get(), "main_letters");
}

TEST_P(FirstSessionTest, WindowsOpenOnScreenShowingTheirContentAndKeepTheirPlace) {
  // A place remembered on a larger screen is pulled back onto this one.
  shell_->StoreSettings({{"Windows/MainWindow", "2400,1500,700,480"}});
  StartMainWindow();
  ExpectShowsItsContent(window_.get());

  // The login dialog, as the gate shows it.
  driver_.Then([](QWidget* dialog) {
    ExpectShowsItsContent(dialog);
    dialog->setGeometry(40, 60, 420, 170);
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
  });
  PressTables(nullptr);
  ASSERT_TRUE(driver_.done());
  window_->setGeometry(30, 50, 760, 520);

  // Next start: both come back where they were left.
  StartMainWindow();
  EXPECT_EQ(window_->geometry(), QRect(30, 50, 760, 520));
  EXPECT_EQ(window_->login_dialog().geometry(), QRect(40, 60, 420, 170));

  // The user editor, opened from File / Users... by the administrator.
  ASSERT_TRUE(PressTables(Login("admin", "vomek")));
  driver_.Then([](QWidget* dialog) {
    auto* choice = qobject_cast<QInputDialog*>(dialog);
    ASSERT_NE(choice, nullptr);
    choice->setTextValue("(New user)");
    choice->accept();
  });
  bool checked = false;
  driver_.Then([&checked](QWidget* dialog) {
    ASSERT_NE(qobject_cast<TfrmEditUser*>(dialog), nullptr);
    ExpectShowsItsContent(dialog);
    checked = true;
    static_cast<QDialog*>(dialog)->reject();
  });
  window_->mnuUsersClick();
  EXPECT_TRUE(checked);
  EXPECT_TRUE(Settings(settings_path_).Get("Windows/UserEditor").has_value());
}

TEST_P(FirstSessionTest, TheStatusAndInformationLinesSayOnlyWhatIsKnown) {
  StartMainWindow();
  EXPECT_EQ(Text("lblDataSource"), "Embedded database");
  ASSERT_TRUE(PressTables(Login("admin", "vomek")));
  // A fresh accounting was never used: no "Last used the  by" line.
  EXPECT_EQ(Text("lblInfo").rfind("Total number of transactions: 0 - ", 0), 0u) << Text("lblInfo");
  EXPECT_NE(Text("lblInfo").find("\nThe last amendments have not been backed up"), std::string::npos);
  EXPECT_EQ(Text("lblInfo").find("diskette"), std::string::npos);

  // Once used, the line names the time and the user.
  window_->close();
  accounting::LogOff(shell_->acc());
  StartMainWindow();
  ASSERT_TRUE(PressTables(Login("admin", "vomek")));
  const std::string info = Text("lblInfo");
  EXPECT_EQ(info.rfind("Last used the ", 0), 0u) << info;
  EXPECT_NE(info.find(" by ADMIN\nTotal number of transactions: 0"), std::string::npos) << info;
}

QV_ON_EVERY_BACKEND(FirstSessionTest);

}  // namespace
}  // namespace qv::desktop::test
