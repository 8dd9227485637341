#pragma once
// Per-user settings of the program, kept in the INI file that the desktop
// program reads and writes ($XDG_CONFIG_HOME/Quorvant/Accounts.conf). The CLI
// reads the same file (data folder, server, collation, the first
// administrator's password) but never writes it.
#include <map>
#include <optional>
#include <string>

namespace qv {

class Settings {
 public:
  // Reads the file when it exists; a missing file is an empty set of settings.
  explicit Settings(std::string path);
  // The default file of the user: $XDG_CONFIG_HOME (or ~/.config)/Quorvant/Accounts.conf.
  static std::string DefaultPath();

  const std::string& path() const { return path_; }
  // Keys are "Group/Key"; a key without a group lives in [General].
  std::optional<std::string> Get(const std::string& key) const;
  std::string Get(const std::string& key, const std::string& fallback) const;
  void Set(const std::string& key, const std::string& value);
  void Remove(const std::string& key);
  // Writes the file (creating its folder), readable by the user alone.
  // Returns false when it cannot be written.
  bool Save() const;

 private:
  std::string path_;
  std::map<std::string, std::string> values_;
};

// Setting names and defaults shared by the desktop and the CLI.
namespace setting {
inline constexpr const char* kServerName = "UseServerName";
inline constexpr const char* kLastOrganisation = "Accounts";
inline constexpr const char* kLastOffice = "LastOffice";
inline constexpr const char* kLastYear = "LastYear";
// The desktop remembers list positions under the three keys above; the CLI
// remembers codes under its own keys, in a file of its own.
inline constexpr const char* kCliOrganisation = "Cli/Organisation";
inline constexpr const char* kCliOffice = "Cli/Office";
inline constexpr const char* kCliYear = "Cli/Year";
inline constexpr const char* kDataFolder = "DataFolder";
inline constexpr const char* kCollation = "NameCollation";
inline constexpr const char* kFirstAdminPassword = "Security/FirstAdministratorPassword";
inline constexpr const char* kDefaultFirstAdminPassword = "vomek";
// The password of backup and transfer archives; every office that exchanges
// archives must use the same one.
inline constexpr const char* kArchivePassword = "Security/ArchivePassword";
}  // namespace setting

// The archive password of the settings, else the built-in one (16 characters,
// the same in every installation).
std::string ArchivePassword(const Settings& settings);

// The folder of the embedded database: the DataFolder setting, else
// $XDG_DATA_HOME (or ~/.local/share)/Quorvant/Accounts.
std::string DefaultDataFolder(const Settings& settings);

// The user's documents folder: $XDG_DOCUMENTS_DIR, else the one named in
// user-dirs.dirs of the configuration folder, else ~/Documents.
std::string DocumentsFolder();
// Where backups go unless the user chose another folder: "Quorvant Backups"
// in the documents folder.
std::string DefaultBackupFolder();

}  // namespace qv
