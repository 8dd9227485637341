#pragma once
// The program-wide error handler: every error that reaches the event loop is
// shown here. A lost server connection closes the program; files in use by
// another application get an information box; anything else is an incident
// the person may answer by closing every window but the main window. The
// incident box says what happened in plain words; the error's own text is
// written to standard error.
#include <exception>
#include <optional>
#include <string>

#include <QApplication>

#include "base/messages.h"

class QWidget;

namespace qv::desktop {

std::string ConnectionLostText();
std::string FilesInUseText(int code);
// `code` is given for engine errors only. The error's own text is not shown:
// it goes to standard error, the program's log.
std::string IncidentText(std::optional<int> code);

// Installs the handler for the main window (not owned); nullptr removes it.
void InstallErrorHandler(QWidget* main_window, Messages* messages);
// Shows the error as described above. Without an installed handler the error
// is written to standard error.
void HandleProgramError(std::exception_ptr error);
// Closes every top-level window except the main window.
void CloseOtherWindows(QWidget* main_window);

// The application object: routes exceptions thrown by event handlers and
// slots to the program-wide handler instead of ending the program, and lets
// Return click the push button that has the focus in every window.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace qv::desktop
