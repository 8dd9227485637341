/*
 * Keeps one installed handler, the main window and the message service, in a function-local
 * static, and turns errors that escape event delivery into messages. Application::notify catches
 * every exception around delivery and passes it to HandleProgramError, which rethrows it so the
 * catch clauses sort it by type. A program end closes the main window and exits with code 1;
 * engine errors are told apart by their code; any other error is an incident, logged to standard
 * error, that the person may answer by closing all other windows.
 */
#include "desktop/app/error_handler.h"

#include <iostream>

#include <QPointer>
#include <QWidget>

#include "base/error.h"
#include "desktop/widgets/form_widgets.h"

namespace qv::desktop {
namespace {

struct Handler {
  // A QPointer, so a deleted main window reads as null instead of dangling.
  QPointer<QWidget> main_window;
  Messages* messages = nullptr;
};

Handler& Installed() {
  static Handler handler;
  return handler;
}

// The engine's own words are for whoever reads the report of the incident,
// not for the person at the screen.
void LogIncident(const std::string& message, std::optional<int> code) {
  std::cerr << "Quorvant program incident";
  // Code 17 and message "bad page" end the line with " (table engine error 17): bad page".
  if (code) std::cerr << " (table engine error " << *code << ")";
  std::cerr << ": " << message << "\n";
}

}  // namespace

std::string ConnectionLostText() {
  return "This application's connection with the server\nhas been interrupted.\n\nYou need to restart the program.";
}

std::string FilesInUseText(int code) {
  return "Quorvant Program Information...\n\nMessage: "
         "\nThis application's data files are in use\nby another application.  Please close other\n"
         "applications and rerun the program.\n"
         "\n"
         "Code:  " +
         std::to_string(code) +
         "\n\n"
         "Select OK to close this window."
         "\n";
}

std::string IncidentText(std::optional<int> code) {
  std::string text =
      "Quorvant Program Incident...\n\n"
      "The program met an internal error and could not finish what you asked for.\n";
  // The code line is left out for errors that are not engine errors.
  if (code) text += "Error code:  " + std::to_string(*code) + "\n";
  text +=
      "\n"
      "PLEASE report back the exact actions you took\n"
      "immediately before this error occurred.\n\n"
      "Select YES if you want to close all open windows\n"
      "and return to the main menu\n\n"
      "Select NO if you just want to close this dialog\n"
      "and continue program execution";
  return text;
}

void InstallErrorHandler(QWidget* main_window, Messages* messages) {
  Installed().main_window = main_window;
  // Messages are kept only with a main window, so passing null removes both and errors then go to
  // standard error.
  Installed().messages = main_window ? messages : nullptr;
}

void CloseOtherWindows(QWidget* main_window) {
  // Hidden top-level windows are left alone.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != main_window && w->isVisible()) w->close();
}

void HandleProgramError(std::exception_ptr error) {
  Handler& h = Installed();
  try {
    // The first matching clause below wins, so the more specific error types stand first.
    std::rethrow_exception(error);
  } catch (const ProgramEnd&) {
    // The reason was shown where the program had to stop.
    if (h.main_window) h.main_window->close();
    // The event loop ends with exit code 1.
    QApplication::exit(1);
  } catch (const EngineError& e) {
    if (!h.messages) {
      std::cerr << "error " << e.code() << ": " << e.what() << "\n";
      return;
    }
    if (e.code() == engine_code::kConnectionLost) {
      // The other windows close before the message shows; the main window closes after it is
      // answered.
      CloseOtherWindows(h.main_window);
      h.messages->Error(ConnectionLostText());
      if (h.main_window) h.main_window->close();
    } else if (e.code() == engine_code::kFileInUse) {
      // The code shown is the file-in-use code itself.
      h.messages->Information(FilesInUseText(e.code()));
    } else {
      LogIncident(e.what(), e.code());
      // A yes closes every other window; a no closes just the box and the program goes on.
      if (h.messages->Confirm(IncidentText(e.code()))) CloseOtherWindows(h.main_window);
    }
  } catch (const std::exception& e) {
    if (!h.messages) {
      std::cerr << "error: " << e.what() << "\n";
      return;
    }
    LogIncident(e.what(), std::nullopt);
    if (h.messages->Confirm(IncidentText(std::nullopt))) CloseOtherWindows(h.main_window);
  } catch (...) {
    // An unknown error is logged even without a handler; the question needs one.
    LogIncident("unknown error", std::nullopt);
    if (h.messages && h.messages->Confirm(IncidentText(std::nullopt)))
      CloseOtherWindows(h.main_window);
  }
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    // A Return that clicks the focused button is consumed here, before normal delivery.
    if (ReturnClicksFocusedButton(receiver, event)) return true;
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleProgramError(std::current_exception());
    // False reports the event as not handled; the program keeps running.
    return false;
  }
}

}  // namespace qv::desktop
