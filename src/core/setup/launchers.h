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
};

// The launchers in the order they are changed: on the desktop when the
// desktop folder exists (a computer without one has no desktop launcher),
// then in the applications folder.
std::vector<LauncherPlace> LauncherPlaces(const std::string& desktop_folder, const std::string& applications_folder);

// caption + " shortcut \"Quorvant LAN Accounts\" does not exist.\n\nUnable to modify its properties."
std::string MissingLauncherText(std::string_view caption);

// Gives every launcher the mode argument, in the order of `places`. A
// launcher that cannot be read or written (missing, no Exec line, read-only)
// stops there: the launchers after it are not touched. Each file is written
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
// are left as they are. Answers the files written; a place that cannot be
// written is left out.
std::vector<std::string> InstallLaunchers(const std::vector<LauncherPlace>& places, std::string_view program);

}  // namespace qv::setup
