#include "desktop/setup/launcher_places.h"

#include <QStandardPaths>

#include "base/settings.h"

namespace qv::desktop {
namespace {

constexpr const char* kInstalledKey = "Workstation/LaunchersInstalled";

}  // namespace

std::vector<setup::LauncherPlace> DefaultLauncherPlaces() {
  return setup::LauncherPlaces(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString(),
                               QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation).toStdString());
}

std::vector<std::string> InstallLaunchersOnFirstStart(const std::string& settings_path, const std::string& program,
                                                      const std::vector<setup::LauncherPlace>& places) {
  Settings settings(settings_path);
  if (settings.Get(kInstalledKey)) return {};
  auto written = setup::InstallLaunchers(places, program);
  settings.Set(kInstalledKey, "1");
  settings.Save();
  return written;
}

}  // namespace qv::desktop
