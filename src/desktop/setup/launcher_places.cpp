/*
 * Finds the folders for the program's launchers through QStandardPaths and installs the launchers
 * there once per settings file. DefaultLauncherPlaces passes the desktop folder, the user's
 * writable applications folder and the remaining applications folders to setup::LauncherPlaces.
 * InstallLaunchersOnFirstStart puts a settings flag around setup::InstallLaunchers.
 */
#include "desktop/setup/launcher_places.h"

#include <QStandardPaths>

#include "base/settings.h"

namespace qv::desktop {
namespace {

constexpr const char* kInstalledKey = "Workstation/LaunchersInstalled";

}  // namespace

std::vector<setup::LauncherPlace> DefaultLauncherPlaces() {
  const QString applications = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
  // The user's folder comes first in the list; the rest are the system's.
  std::vector<std::string> system_applications;
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
    if (folder != applications) system_applications.push_back(folder.toStdString());
  return setup::LauncherPlaces(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString(),
                               applications.toStdString(), system_applications);
}

std::vector<std::string> InstallLaunchersOnFirstStart(const std::string& settings_path, const std::string& program,
                                                      const std::vector<setup::LauncherPlace>& places) {
  Settings settings(settings_path);
  // Any stored value counts as installed.
  if (settings.Get(kInstalledKey)) return {};
  auto written = setup::InstallLaunchers(places, program);
  // The flag is set whatever InstallLaunchers wrote, so an empty result is not retried on the next
  // start.
  settings.Set(kInstalledKey, "1");
  settings.Save();
  return written;
}

}  // namespace qv::desktop
