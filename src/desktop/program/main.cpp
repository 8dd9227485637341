// quorvant-accounts: the desktop program. Start-up order: one copy per user
// session, the splash window, the data module's connection, the main window
// and its long-lived dialogs, then the event loop until the main window
// closes; last, this workstation's server is stopped unless others use it.
// This folder is the program's composition root, the one place that may
// include every window group; the windows themselves come in through their
// registrations, which is why the program links the window library whole.
#include <QMessageBox>
#include <QTimer>

#include "base/settings.h"
#include "desktop/app/command_line.h"
#include "desktop/app/error_handler.h"
#include "desktop/app/main_window.h"
#include "desktop/app/shell.h"
#include "desktop/app/single_instance.h"
#include "desktop/app/splash.h"
#include "desktop/app/start_data_module.h"
#include "desktop/setup/launcher_places.h"
#include "desktop/widgets/qt_messages.h"

int main(int argc, char** argv) {
  using namespace qv::desktop;
  if (AnswerHelpOrVersion(argc, argv)) return 0;
  Application app(argc, argv);
  const StartArguments arguments = ReadStartArguments(argc, argv);
  if (arguments.quit_after_start) CloseModalWindowsAsTheyShow();
  QApplication::setApplicationName("Accounts");
  QApplication::setOrganizationName("Quorvant");
  QApplication::setApplicationDisplayName("Quorvant Accounting");
  // The installed menu entry's name: the desktop shows its icon for the windows.
  QGuiApplication::setDesktopFileName(QV_APP_ID);

  SingleInstance instance;
  switch (instance.Claim()) {
    case SingleInstance::Outcome::kFirst: break;
    case SingleInstance::Outcome::kHandedOver: return 0;
    case SingleInstance::Outcome::kFailed:
      QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), "Error creating mutex");
      return 1;
  }

  auto* splash = new SplashWindow;
  splash->SetTitle("Accounting");
  splash->show();
  splash->repaint();

  const std::string settings_path = qv::Settings::DefaultPath();
  QtMessages start_messages(splash);
  auto started = StartDataModule(arguments.mode, settings_path, start_messages,
                                 [splash](const QString& text) { splash->SetProgressText(text); });
  if (!started) {
    delete splash;
    return 1;
  }
  splash->SetProgressText("Initializing forms");
  int code = 0;
  {
    Shell shell(std::move(started->db), settings_path, started->data_source_text);
    InstallLaunchersOnFirstStart(settings_path, QApplication::applicationFilePath().toStdString(),
                                 DefaultLauncherPlaces());
    TfrmAccMenu main_window(shell);
    main_window.SetSplash(splash);
    QObject::connect(&instance, &SingleInstance::activationRequested, &main_window,
                     [&main_window] { BringForward(&main_window); });
    main_window.show();
    if (arguments.quit_after_start) QTimer::singleShot(0, &main_window, &QWidget::close);
    code = app.exec();
  }
  // The program's own connection is closed by now, so it is not counted as
  // another client of its server.
  FinishDataModule(*started);
  return code;
}
