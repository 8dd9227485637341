#pragma once
// The desktop program's command line:
//   quorvant-accounts [TCP-IP | CLIENT] [--quit-after-start]
//   quorvant-accounts --help | --version
// Qt's own options (-platform, -style ...) are taken by the application
// object before the start arguments are read.
#include <string>

namespace qv::desktop {

struct StartArguments {
  // The first argument that is not an option: how this computer reaches the
  // database ("TCP-IP", "CLIENT"; anything else is the embedded database).
  std::string mode;
  // Close the main window as soon as it is shown: the check that an
  // installed program starts, without a person to close it.
  bool quit_after_start = false;
};

// Answers --help (-h) or --version, anywhere on the line, on standard output
// and says whether it did; the program then ends. Runs before the
// application object, so it needs no display.
bool AnswerHelpOrVersion(int argc, char** argv);

// The start arguments left after Qt took its options; an option neither
// takes is passed over, as a mode other than TCP-IP and CLIENT is.
StartArguments ReadStartArguments(int argc, char** argv);

// For --quit-after-start: from now on every modal window (the start-up's
// warnings, a question) is closed as soon as it shows, its text written to
// standard error, so that nothing waits for a person.
void CloseModalWindowsAsTheyShow();

}  // namespace qv::desktop
