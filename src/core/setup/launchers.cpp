/*
 * Reads and rewrites freedesktop launcher files as plain text. FindExec locates the Exec value of
 * the [Desktop Entry] group as byte offsets, and Arguments cuts that value into argument spans.
 * WithModeArgument then splices a new mode argument in after the program and copies every other
 * byte unchanged. SetLauncherMode applies that to each LauncherPlace in order, reading the user's
 * file or the package's entry, and writes through WriteFileReplacing. InstallLaunchers writes
 * NewLauncherText where no launcher exists yet, at the places LauncherPlaces derives from the
 * desktop, user and system application folders.
 */
#include "setup/launchers.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/text.h"

namespace qv::setup {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMainGroup = "[Desktop Entry]";
// The mode arguments recognised in an Exec line, compared without letter case by IsModeArgument.
constexpr std::string_view kModeArguments[] = {"CLIENT", "TCP-IP"};

// Where the Exec value sits in the file's text.
struct ExecValue {
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// Scans line by line and answers the first Exec key inside the [Desktop Entry] group; a header
// line switches the group, and blank and '#' lines are skipped. Offsets are into the whole text,
// from after '=' and its blanks to the line's end without "\n" or "\r": "Exec= prog X\n" at offset
// 0 gives begin 6 and end 12.
std::optional<ExecValue> FindExec(std::string_view text) {
  bool in_main_group = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = text.find('\n', at);
    next = next == std::string_view::npos ? text.size() : next + 1;
    const std::string_view line = WithoutLineEnd(text.substr(at, next - at));
    const std::string trimmed = text::Trim(line);
    if (!trimmed.empty() && trimmed.front() == '[') {
      in_main_group = trimmed == kMainGroup;
    } else if (in_main_group && !trimmed.empty() && trimmed.front() != '#') {
      const std::size_t equals = line.find('=');
      // The key is compared after trimming, so "Exec =" counts, while a localised key such as
      // "Exec[de]" does not.
      if (equals != std::string_view::npos && text::Trim(line.substr(0, equals)) == "Exec") {
        std::size_t value = equals + 1;
        while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
        return ExecValue{at + value, at + line.size()};
      }
    }
    at = next;
  }
  return std::nullopt;
}

// The arguments of an Exec value as [begin, end) spans: separated by blanks
// outside double quotes, a backslash escaping the next character in quotes.
std::vector<std::pair<std::size_t, std::size_t>> Arguments(std::string_view value) {
  // Quotes stay part of their span: "\"/opt/my app/run\" CLIENT" gives the spans [0,17) and
  // [18,24).
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    if (i >= value.size()) break;
    const std::size_t begin = i;
    bool quoted = false;
    for (; i < value.size(); ++i) {
      const char c = value[i];
      // Inside quotes a backslash takes the next character with it, so an escaped quote does not
      // end the quoted part.
      if (quoted && c == '\\' && i + 1 < value.size()) {
        ++i;
      } else if (c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == ' ' || c == '\t')) {
        break;
      }
    }
    // An argument ends at the blank after it, or at the end of the value when a quote is left
    // open.
    spans.emplace_back(begin, i);
  }
  return spans;
}

// A mode argument may be written in quotes, so "\"client\"" matches as well as CLIENT.
bool IsModeArgument(std::string_view argument) {
  if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
    argument = argument.substr(1, argument.size() - 2);
  for (auto mode : kModeArguments)
    if (text::EqualsNoCase(argument, mode)) return true;
  return false;
}

Result<ExecValue> ExecOf(std::string_view text) {
  auto exec = FindExec(text);
  // Refused both when no Exec key exists and when its value holds only blanks, which is why later
  // callers may read arguments[0] without a check.
  if (!exec || Arguments(text.substr(exec->begin, exec->end - exec->begin)).empty())
    return Error{"The launcher has no Exec line naming the program."};
  return *exec;
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Writes under a temporary name beside `path` and renames it, so that a
// failure leaves the old launcher whole.
bool WriteFileReplacing(const std::string& path, const std::string& text, mode_t mode) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  // The mode is set before the rename, so the launcher never appears under its real name with the
  // temporary file's default permissions.
  if (::chmod(temporary.c_str(), mode) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// Blanks, quotes and the characters the Exec rules reserve put the program in quotes.
std::string QuotedProgram(std::string_view program) {
  // Only letters, digits and / . _ - + leave the program unquoted: "/usr/bin/app" stays as it is,
  // "/opt/my app" becomes "\"/opt/my app\"", and an empty program is quoted as "\"\"".
  bool plain = !program.empty();
  for (char c : program)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+'))
      plain = false;
  if (plain) return std::string(program);
  std::string quoted = "\"";
  for (char c : program) {
    // Escaped once for the Exec quoting and the backslash again for the file's string rules.
    if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
    // A backslash gets three more, four in all, while '"', '`' and '$' each get two in front.
    if (c == '\\') quoted += "\\\\\\";
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string_view InstalledEntryFileName() { return QV_APP_ID ".desktop"; }

std::string ModeArgument(NetworkMode mode) {
  switch (mode) {
    case NetworkMode::kServer: return "TCP-IP";
    case NetworkMode::kClient: return "CLIENT";
    case NetworkMode::kStandAlone: break;
  }
  // The stand-alone mode has no argument, which WithModeArgument turns into removing a mode
  // argument already there.
  return "";
}

Result<std::string> WithModeArgument(std::string_view desktop_text, std::string_view argument) {
  auto exec = ExecOf(desktop_text);
  if (!exec) return Error{exec.error()};
  const std::string_view value = desktop_text.substr(exec->begin, exec->end - exec->begin);
  const auto arguments = Arguments(value);
  // `rest` is where the copied tail starts: after the program, or after the mode argument when one
  // follows it, so the old mode is dropped. "prog CLIENT --x" with "TCP-IP" gives "prog TCP-IP
  // --x", and with "" gives "prog --x".
  std::size_t rest = arguments[0].second;
  if (arguments.size() > 1 &&
      IsModeArgument(value.substr(arguments[1].first, arguments[1].second - arguments[1].first)))
    rest = arguments[1].second;
  std::string rewritten(desktop_text.substr(0, exec->begin + arguments[0].second));
  if (!argument.empty()) rewritten.append(" ").append(argument);
  rewritten.append(desktop_text.substr(exec->begin + rest));
  return rewritten;
}

Result<std::string> ModeArgumentOf(std::string_view desktop_text) {
  auto exec = ExecOf(desktop_text);
  if (!exec) return Error{exec.error()};
  const std::string_view value = desktop_text.substr(exec->begin, exec->end - exec->begin);
  const auto arguments = Arguments(value);
  // Only the argument right after the program counts; an Exec with the program alone has no mode.
  if (arguments.size() < 2) return std::string();
  const std::string_view first = value.substr(arguments[1].first, arguments[1].second - arguments[1].first);
  // Quotes are stripped and the text is upper-cased, so "\"client\"" answers "CLIENT".
  return IsModeArgument(first)
             ? text::Upper(text::Trim(first.front() == '"' ? first.substr(1, first.size() - 2) : first))
             : std::string();
}

// The program goes through QuotedProgram; the argument is appended as given.
std::string NewLauncherText(std::string_view program, std::string_view argument) {
  std::string exec = QuotedProgram(program);
  if (!argument.empty()) exec.append(" ").append(argument);
  std::string text;
  text.append(kMainGroup).append("\n");
  text.append("Type=Application\n");
  text.append("Version=1.0\n");
  text.append("Name=").append(kLauncherName).append("\n");
  text.append("Comment=General-ledger accounting\n");
  text.append("Exec=").append(exec).append("\n");
  text.append("Icon=accessories-calculator\n");
  text.append("Terminal=false\n");
  text.append("Categories=Office;Finance;\n");
  return text;
}

std::vector<LauncherPlace> LauncherPlaces(const std::string& desktop_folder, const std::string& applications_folder,
                                          const std::vector<std::string>& system_applications_folders) {
  std::vector<LauncherPlace> places;
  std::error_code ec;
  // The error_code form keeps a missing or unreadable folder from throwing; such a folder counts
  // as no desktop.
  if (!desktop_folder.empty() && fs::is_directory(desktop_folder, ec))
    places.push_back({"The desktop", (fs::path(desktop_folder) / kLauncherFileName).string(), ""});
  for (const auto& folder : system_applications_folders) {
    const fs::path entry = fs::path(folder) / InstalledEntryFileName();
    if (folder.empty() || !fs::is_regular_file(entry, ec)) continue;
    // A file of the same name in the user's folder hides the system's from the menu.
    places.push_back({"The Start Menu", (fs::path(applications_folder) / InstalledEntryFileName()).string(),
                      entry.string()});
    // The first system folder holding the entry wins and ends the list, so the menu place then
    // never uses kLauncherFileName.
    return places;
  }
  places.push_back({"The Start Menu", (fs::path(applications_folder) / kLauncherFileName).string(), ""});
  return places;
}

std::string MissingLauncherText(std::string_view caption) {
  std::string text(caption);
  return text.append(" shortcut \"")
      .append(kLauncherName)
      .append("\" does not exist.\n\nUnable to modify its properties.");
}

LauncherChange SetLauncherMode(const std::vector<LauncherPlace>& places, std::string_view argument) {
  LauncherChange change;
  for (const auto& place : places) {
    struct stat info {};
    auto text = ReadFile(place.path);
    // Only a menu place with a package entry falls back to that entry when the user's file cannot
    // be read; the user's applications folder is then created for the copy.
    const bool from_entry = !text && !place.installed_entry.empty();
    if (from_entry) {
      text = ReadFile(place.installed_entry);
      std::error_code ec;
      fs::create_directories(fs::path(place.path).parent_path(), ec);
    }
    // Without text there is nothing to rewrite, and the empty error sends the place into the
    // failure branch below.
    auto rewritten = text ? WithModeArgument(*text, argument) : Result<std::string>(Error{""});
    // Permissions come from the file that was read: a user's launcher keeps all its permission
    // bits, while a copy of the package's entry keeps at most owner read/write and read for group
    // and others (0644).
    if (!text || !rewritten || ::stat(from_entry ? place.installed_entry.c_str() : place.path.c_str(), &info) != 0 ||
        !WriteFileReplacing(place.path, *rewritten, info.st_mode & (from_entry ? 0644 : 07777))) {
      // The first failure ends the loop; launchers already rewritten stay changed, and `changed`
      // counts them.
      change.message = MissingLauncherText(place.caption);
      return change;
    }
    ++change.changed;
  }
  change.done = true;
  change.message = std::string(kRestartText);
  return change;
}

std::vector<std::string> InstallLaunchers(const std::vector<LauncherPlace>& places, std::string_view program) {
  std::vector<std::string> written;
  const std::string text = NewLauncherText(program, "");
  for (const auto& place : places) {
    std::error_code ec;
    // An existing file is left as it is even when it has no Exec line, and places with a package
    // entry get no launcher.
    if (!place.installed_entry.empty() || fs::exists(place.path, ec)) continue;
    fs::create_directories(fs::path(place.path).parent_path(), ec);
    // Desktops start only launchers that may be executed.
    if (WriteFileReplacing(place.path, text, 0755)) written.push_back(place.path);
  }
  return written;
}

}  // namespace qv::setup
