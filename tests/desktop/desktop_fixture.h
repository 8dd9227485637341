#pragma once
// A shell on a fresh database of each backend with recorded messages, the
// main window over it, and a driver that acts on modal dialogs as they open.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "base/messages.h"
#include "desktop/app/main_window.h"
#include "desktop/app/shell.h"
#include "support/test_db.h"

namespace qv::desktop::test {

// Runs queued steps, one per event-loop turn, on whatever modal dialog is open
// (a dialog shown with exec() inside a slot). Steps wait for a modal dialog.
class ModalDriver : public QObject {
 public:
  using Step = std::function<void(QWidget* dialog)>;
  ModalDriver();
  void Then(Step step) { steps_.push_back(std::move(step)); }
  bool done() const { return steps_.empty(); }

 private:
  std::deque<Step> steps_;
  QTimer timer_;
};

// Types an id and password into the login dialog and presses "&Login".
ModalDriver::Step Login(const std::string& id, const std::string& password);
// Presses "&Cancel" of the login dialog.
ModalDriver::Step CancelLogin();

// Runs `open`, which shows a report preview modally; once the preview is up,
// makes all its pages and closes it (saving a picture named `shot` in
// QV_SHOT_DIR when both are set). The pages' plain texts; empty when no
// preview opened.
std::vector<std::string> PreviewPagesOf(const std::function<void()>& open, Messages& messages,
                                        const char* shot = nullptr);

// With QV_SHOT_DIR set, saves a picture of `window` as it is now there as `name`.png.
void SaveShot(QWidget* window, const char* name);

class DesktopTest : public ::testing::TestWithParam<qv::test::BackendKind> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new main window (shown) over the shell, as at a start of the program.
  TfrmAccMenu& StartMainWindow();
  // Chooses list entries of the main window.
  void Choose(int organisation, int office, int year);
  // Runs the gate through "&Tables", answering the login dialog.
  bool PressTables(ModalDriver::Step login);
  // Opens office 01, 2026 of the demo organisation with ADMIN logged in.
  bool OpenDemoAccounting();
  std::string Text(const char* label) const;
  // True when the recorded messages hold an entry of that kind and text.
  bool Shown(RecordedMessages::Entry::Kind kind, const std::string& text) const;

  RecordedMessages messages_;
  std::string settings_path_;
  std::unique_ptr<Shell> shell_;
  std::unique_ptr<TfrmAccMenu> window_;
  ModalDriver driver_;
};

}  // namespace qv::desktop::test
