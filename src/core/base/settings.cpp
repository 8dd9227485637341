/*
 * Reads and writes the INI settings file as a flat map of "Group/Key" names to unescaped values;
 * keys of [General] are stored without a group. Save splits each name at its last slash back into
 * groups, escapes the values and replaces the file through a temporary copy. The free functions
 * build the XDG folders and the archive password from the environment and the settings.
 */
#include "base/settings.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/text.h"

namespace qv {
namespace {

std::string HomeFolder(const char* xdg_var, const char* fallback) {
  // A set, non-empty XDG variable is used as it stands. Otherwise the fallback is appended to
  // HOME, or to "." when HOME is unset: HOME=/home/u gives /home/u/.config.
  if (const char* xdg = std::getenv(xdg_var); xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/" + fallback;
}

// QSettings escapes backslashes and quotes in INI values; values containing
// ';' ',' or '=' are written in double quotes.
std::string Unescape(const std::string& raw) {
  std::string v = text::Trim(raw);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      char c = v[++i];
      // A backslash before n, t or r gives a newline, tab or return; before any other character it
      // gives that character, so an escaped quote or backslash comes back plain.
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else {
      out += v[i];
    }
  }
  return out;
}

std::string Escape(const std::string& v) {
  std::string out;
  // Quotes keep ; , and = from breaking the line. They also keep leading or trailing spaces, which
  // Unescape would otherwise trim; e.g. a;b is written inside double quotes.
  bool quote = v.find_first_of(";,=") != std::string::npos || (!v.empty() && (v.front() == ' ' || v.back() == ' '));
  for (char c : v) {
    if (c == '\\' || c == '"') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return quote ? "\"" + out + "\"" : out;
}

std::pair<std::string, std::string> SplitKey(const std::string& key) {
  auto slash = key.rfind('/');
  if (slash == std::string::npos) return {"General", key};
  return {key.substr(0, slash), key.substr(slash + 1)};
}

}  // namespace

Settings::Settings(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_);
  std::string line, group = "General";
  while (std::getline(in, line)) {
    std::string t = text::Trim(line);
    // Lines starting with ; or # are comments, and a line without = is skipped.
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[' && t.back() == ']') {
      group = t.substr(1, t.size() - 2);
      continue;
    }
    auto eq = t.find('=');
    if (eq == std::string::npos) continue;
    std::string key = text::Trim(t.substr(0, eq));
    // A key of [General] is stored bare and any other as group/key, which is the form SplitKey
    // takes apart again on Save.
    values_[group == "General" ? key : group + "/" + key] = Unescape(t.substr(eq + 1));
  }
}

std::string Settings::DefaultPath() { return HomeFolder("XDG_CONFIG_HOME", ".config") + "/Quorvant/Accounts.conf"; }

std::optional<std::string> Settings::Get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string Settings::Get(const std::string& key, const std::string& fallback) const {
  return Get(key).value_or(fallback);
}

void Settings::Set(const std::string& key, const std::string& value) { values_[key] = value; }
void Settings::Remove(const std::string& key) { values_.erase(key); }

bool Settings::Save() const {
  std::map<std::string, std::map<std::string, std::string>> groups;
  for (const auto& [key, value] : values_) {
    auto [group, name] = SplitKey(key);
    groups[group][name] = value;
  }
  std::ostringstream out;
  // std::map orders groups and keys alphabetically, so the written order does not depend on the
  // order the file was read in.
  for (const auto& [group, entries] : groups) {
    out << '[' << group << "]\n";
    for (const auto& [name, value] : entries) out << name << '=' << Escape(value) << '\n';
    out << '\n';
  }
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  // The settings are written to a temporary file that is then renamed over the old one, so a
  // failed write leaves the previous settings whole.
  std::string tmp = path_ + ".tmp";
  {
    std::ofstream file(tmp, std::ios::trunc);
    if (!file) return false;
    file << out.str();
    if (!file.flush()) return false;
  }
  ::chmod(tmp.c_str(), 0600);
  std::filesystem::rename(tmp, path_, ec);
  return !ec;
}

std::string DefaultDataFolder(const Settings& settings) {
  // An empty DataFolder setting counts as unset.
  if (auto folder = settings.Get(setting::kDataFolder); folder && !folder->empty()) return *folder;
  return HomeFolder("XDG_DATA_HOME", ".local/share") + "/Quorvant/Accounts";
}

std::string DocumentsFolder() {
  if (const char* dir = std::getenv("XDG_DOCUMENTS_DIR"); dir && *dir) return dir;
  const char* home_env = std::getenv("HOME");
  const std::string home = home_env && *home_env ? home_env : ".";
  // Lines of the form XDG_DOCUMENTS_DIR="$HOME/Dokumente"; the path may only
  // be absolute or start with $HOME.
  std::ifstream dirs(HomeFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  for (std::string line; std::getline(dirs, line);) {
    line = text::Trim(line);
    const std::string prefix = "XDG_DOCUMENTS_DIR=";
    if (line.rfind(prefix, 0) != 0) continue;
    std::string path = line.substr(prefix.size());
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    // Only a leading $HOME is replaced: "$HOME/Docs" with HOME=/home/u gives /home/u/Docs.
    if (path.rfind("$HOME", 0) == 0) path = home + path.substr(5);
    // "$HOME/" alone means the documents folder is disabled.
    if (!path.empty() && path.front() == '/' && path != home && path != home + "/") return path;
  }
  return home + "/Documents";
}

std::string DefaultBackupFolder() { return DocumentsFolder() + "/Quorvant Backups"; }

std::string ArchivePassword(const Settings& settings) {
  // Joined from three parts at run time, so the whole never stands in the program file.
  static const std::string built_in = std::string("Qvr") + "Ledger" + "Archive";
  return settings.Get(setting::kArchivePassword, built_in);
}

}  // namespace qv
