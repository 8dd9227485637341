#pragma once
// The program's launchers: freedesktop `.desktop` files named "Quorvant LAN
// Accounts" in the user's applications menu folder and on the desktop. The
// first argument of their Exec line says how this computer reaches the
// database (none: the embedded database for this program alone; "TCP-IP":
// this computer serves the others; "CLIENT": a client of the server named in
// the settings). The networking page rewrites that one argument and leaves
// every other key, comment and line of the file as it was.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv::setup {

// The modes of the networking page's buttons "StandAlone", "TCPIP Server" and "TCP-IP Client".
enum class NetworkMode { kStandAlone, kServer, kClient };
// The program's first argument for the mode: "", "TCP-IP", "CLIENT".
std::string ModeArgument(NetworkMode mode);

inline constexpr std::string_view kLauncherName = "Quorvant LAN Accounts";
inline constexpr std::string_view kLauncherFileName = "quorvant-lan-accounts.desktop";
inline constexpr std::string_view kRestartText = "Please RESTART the Accounting\nfor the change to be effective.";
// The file name of the menu entry the installed package puts into the
// system's applications folder (/usr/share/applications).
std::string_view InstalledEntryFileName();

// The text of a .desktop file whose [Desktop Entry] Exec line has `argument`
// ("" for none) as its first argument: a mode argument already there
// ("CLIENT" or "TCP-IP", any letter case) is replaced, every other argument
// and every other byte of the file is kept. Refused when the group has no
// Exec key or its value names no program.
Result<std::string> WithModeArgument(std::string_view desktop_text, std::string_view argument);

// The mode argument of the launcher's Exec line ("" for none); refused as above.
Result<std::string> ModeArgumentOf(std::string_view desktop_text);

// A new launcher running `program` (an absolute path) with `argument`.
std::string NewLauncherText(std::string_view program, std::string_view argument);

// One launcher: where it lives and how the messages name its folder.
struct LauncherPlace {
  std::string caption;  // "The desktop", "The Start Menu"
  std::string path;     // the .desktop file
  // The menu launcher of an installed program: the package's entry in a
  // system applications folder, "" for none. No launcher is installed at
  // such a place (the menu has the package's entry already); a mode is
  // written to `path`, the user's copy of the entry under the same name,
  // which then takes the system entry's place in the menu.
  std::string installed_entry;
};

// The launchers in the order they are changed: on the desktop when the
// desktop folder exists (a computer without one has no desktop launcher),
// then in the applications folder. When one of `system_applications_folders`
// ($XDG_DATA_DIRS/applications, first found wins) holds the package's
// entry, the menu launcher is the user's copy of that entry.
std::vector<LauncherPlace> LauncherPlaces(const std::string& desktop_folder, const std::string& applications_folder,
                                          const std::vector<std::string>& system_applications_folders = {});

// caption + " shortcut \"Quorvant LAN Accounts\" does not exist.\n\nUnable to modify its properties."
std::string MissingLauncherText(std::string_view caption);

// Gives every launcher the mode argument, in the order of `places`. A
// launcher that cannot be read or written (missing, no Exec line, read-only)
// stops there: the launchers after it are not touched. A missing menu
// launcher of an installed program is made from the package's entry. Each file is written
// under a temporary name and renamed, keeping its permissions. Answers the
// information to show: kRestartText when every launcher was changed, else
// MissingLauncherText of the one that failed.
struct LauncherChange {
  bool done = false;
  int changed = 0;  // launchers rewritten before it stopped
  std::string message;
};
LauncherChange SetLauncherMode(const std::vector<LauncherPlace>& places, std::string_view argument);

// Writes a launcher for `program` (no mode argument) at each place that has
// none yet, creating the applications folder when needed; existing launchers
// and the places of an installed entry are left as they are. Answers the files written; a place that cannot be
// written is left out.
std::vector<std::string> InstallLaunchers(const std::vector<LauncherPlace>& places, std::string_view program);

}  // namespace qv::setup
