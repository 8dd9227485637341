#pragma once
// Where this user's launchers of the program live: the desktop folder and the
// applications menu folder of the freedesktop base directories.
#include <string>
#include <vector>

#include "setup/launchers.h"

namespace qv::desktop {

// The desktop launcher (when the desktop folder exists) and the menu launcher,
// which for an installed program is the package's entry ($XDG_DATA_DIRS).
std::vector<setup::LauncherPlace> DefaultLauncherPlaces();

// On the first start of the program for this user (the settings file does not
// yet say "Workstation/LaunchersInstalled"): installs the launchers of
// `program` at `places` and remembers that it did, so that a launcher the
// user removed later stays removed. Answers the files written.
std::vector<std::string> InstallLaunchersOnFirstStart(const std::string& settings_path, const std::string& program,
                                                      const std::vector<setup::LauncherPlace>& places);

}  // namespace qv::desktop
