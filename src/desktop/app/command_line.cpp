/*
 * Reads the desktop program's command line in two passes: AnswerHelpOrVersion writes the help or
 * version text to standard output before any application object exists, and ReadStartArguments
 * takes the mode and the quit flag from what Qt left over. For the start check,
 * CloseModalWindowsAsTheyShow polls for modal windows and closes each, writing its title and text
 * to standard error.
 */
#include "desktop/app/command_line.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <iostream>
#include <string_view>

namespace qv::desktop {
namespace {

constexpr std::string_view kQuitAfterStart = "--quit-after-start";

// The manual page is made from this text, so it follows help2man's layout:
// a "Usage:" line, then sections headed by a line ending in a colon.
constexpr const char* kHelpText = R"(Usage: quorvant-accounts [MODE] [OPTION]...
The Quorvant Accounts desktop program: general-ledger accounting for
organisations that keep their books per office and per year.

Modes:
  (none)               the embedded database in the data folder
                       (~/.local/share/Quorvant/Accounts), for this computer alone
  TCP-IP               this computer serves the network from a PostgreSQL server
                       in its data folder, created on the first start
  CLIENT               a client of the PostgreSQL server named by UseServerName
                       in ~/.config/Quorvant/Accounts.conf

Options:
  --quit-after-start   start, show the main window and end at once: a check
                       that the installed program starts
  --help               this text
  --version            the program's version
Qt's options (-platform NAME, -style NAME ...) are taken as well.

The first start stores the demo organisation and preselects it. Only one copy
runs per user session: a second start brings the first copy forward. F1 shows
the help of each window. The command-line program quorvant-cli runs the same
operations from a shell.
)";

}  // namespace

bool AnswerHelpOrVersion(int argc, char** argv) {
  // The first of --help, -h or --version wins, wherever it stands: "CLIENT --version --help"
  // prints the version only.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelpText;
      return true;
    }
    if (arg == "--version") {
      // QV_VERSION must expand to a string literal, since it is joined to the neighbouring
      // literals at compile time.
      std::cout << "quorvant-accounts (Quorvant Accounts) " QV_VERSION "\n";
      return true;
    }
  }
  return false;
}

StartArguments ReadStartArguments(int argc, char** argv) {
  StartArguments start;
  bool mode_read = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kQuitAfterStart) {
      start.quit_after_start = true;
    } else if (!mode_read && arg.substr(0, 1) != "-") {
      start.mode = arg;
      mode_read = true;
    }
  }
  return start;
}

void CloseModalWindowsAsTheyShow() {
  // Parented to the application object, the timer runs until that object goes; it is never
  // stopped.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    const auto* box = qobject_cast<QMessageBox*>(modal);
    std::cerr << "quorvant-accounts: closed \"" << modal->windowTitle().toStdString() << "\""
              << (box ? ": " + box->text().simplified().toStdString() : std::string()) << "\n";
    modal->close();
  });
  // Polling every 50 ms leaves each modal window up only for about that long.
  timer->start(50);
}

}  // namespace qv::desktop
