/*
 * Checks how the program-wide error handler treats errors thrown from a button's click slot, with
 * the main window and one more dialog open. A lost connection shows an error box and hides both
 * windows. Files in use show an information box and leave both windows open. Any other error
 * becomes an incident question whose answer decides whether the other windows close.
 */
#include <QDialog>
#include <QPushButton>
#include <QtTest/QTest>

#include "base/error.h"
#include "desktop/app/error_handler.h"
#include "desktop_fixture.h"

namespace qv::desktop::test {
namespace {

using Kind = RecordedMessages::Entry::Kind;

// Errors thrown by a slot travel through the application object to the
// program-wide handler, as they do in the running program.
class ErrorHandlerTest : public DesktopTest {
 protected:
  // The click is delivered before this returns, so the stack button and the captured reference to
  // thrower are still alive when the slot throws.
  void ThrowFromButton(std::function<void()> thrower) {
    QPushButton button("throws");
    QObject::connect(&button, &QPushButton::clicked, [&] { thrower(); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
  }
  // The dialog is owned by the main window and not deleted on close, so the returned pointer stays
  // valid after the handler closes it and tests can still ask isVisible.
  QDialog* OpenOtherWindow() {
    auto* other = new QDialog(window_.get());
    other->setAttribute(Qt::WA_DeleteOnClose, false);
    other->show();
    return other;
  }
};

TEST_P(ErrorHandlerTest, LostConnectionClosesEveryWindowAndTheProgram) {
  StartMainWindow();
  QDialog* other = OpenOtherWindow();
  // The shutdown message is fixed text and does not contain the engine's own message.
  ThrowFromButton([] { throw EngineError(engine_code::kConnectionLost, "server closed the connection"); });
  EXPECT_EQ(messages_.Texts(Kind::kError).back(),
            "This application's connection with the server\nhas been interrupted.\n\nYou need to restart the program.");
  EXPECT_FALSE(other->isVisible());
  EXPECT_FALSE(window_->isVisible());
}

TEST_P(ErrorHandlerTest, FilesInUseGetTheInformationBox) {
  StartMainWindow();
  QDialog* other = OpenOtherWindow();
  // The information box shows the error's code number but not the engine's "locked" text, and both
  // windows stay visible.
  ThrowFromButton([] { throw EngineError(engine_code::kFileInUse, "locked"); });
  EXPECT_EQ(messages_.Texts(Kind::kInformation).back(),
            "Quorvant Program Information...\n\nMessage: \nThis application's data files are in use\n"
            "by another application.  Please close other\napplications and rerun the program.\n\n"
            "Code:  15361\n\nSelect OK to close this window.\n");
  EXPECT_TRUE(other->isVisible());
  EXPECT_TRUE(window_->isVisible());
}

TEST_P(ErrorHandlerTest, OtherErrorsAreIncidentsInPlainWordsAndYesClosesTheOtherWindows) {
  StartMainWindow();
  QDialog* other = OpenOtherWindow();
  // The recorded answers go to the two incident questions in order: No to the first, Yes to the
  // second.
  messages_.answers = {false, true};
  ThrowFromButton([] { throw EngineError(engine_code::kTableMissing, "no such table: DEM0126A (sqlite)"); });
  EXPECT_EQ(messages_.Texts(Kind::kConfirm).back(),
            "Quorvant Program Incident...\n\n"
            "The program met an internal error and could not finish what you asked for.\n"
            "Error code:  10024\n\n"
            "PLEASE report back the exact actions you took\nimmediately before this error occurred.\n\n"
            "Select YES if you want to close all open windows\nand return to the main menu\n\n"
            "Select NO if you just want to close this dialog\nand continue program execution");
  EXPECT_TRUE(other->isVisible());  // No: carry on

  // A library exception is not an EngineError, so its incident text has no error code line, unlike
  // the one above.
  ThrowFromButton([] { throw std::runtime_error("index out of range"); });
  const std::string incident = messages_.Texts(Kind::kConfirm).back();
  // Neither the engine's nor the library's own words reach the person.
  EXPECT_EQ(incident.find("index out of range"), std::string::npos) << incident;
  EXPECT_EQ(incident.find("Error code"), std::string::npos) << incident;
  EXPECT_NE(incident.find("internal error"), std::string::npos) << incident;
  EXPECT_FALSE(other->isVisible());  // Yes: back to the main menu
  EXPECT_TRUE(window_->isVisible());
}

QV_ON_EVERY_BACKEND(ErrorHandlerTest);

}  // namespace
}  // namespace qv::desktop::test
