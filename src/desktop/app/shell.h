#pragma once
// What the windows of the program share for its whole run: the database of
// the alias, the data module of the accounting, the message boxes, the
// progress window and the per-user settings file.
#include <memory>
#include <string>

#include "accounting/accounting.h"
#include "base/messages.h"
#include "connection/connection.h"
#include "db/database.h"

namespace qv::desktop {

class TfrmGauge;

class Shell {
 public:
  // Takes the connected database. `settings_path` is the per-user settings
  // file; `messages` (not owned) replaces the message boxes when given.
  Shell(std::unique_ptr<db::Database> db, std::string settings_path, std::string data_source_text,
        Messages* messages = nullptr);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  db::Database& db() { return *db_; }
  accounting::Accounting& acc() { return *acc_; }
  Messages& messages() { return *messages_; }
  TfrmGauge& progress() { return *progress_; }
  const std::string& settings_path() const { return settings_path_; }
  // The connection as the status line shows it (DataSourceText).
  const std::string& data_source_text() const { return data_source_text_; }

  // A new demo accounting is filled with the demo data when the gate has
  // created its tables; tests that need it empty switch this off.
  bool fill_new_demo_accounting = true;

  // A remembered setting read afresh from the file ("" when absent).
  std::string Setting(const std::string& key) const;
  // Writes settings into the file, keeping every other value in it.
  void StoreSettings(const std::vector<std::pair<std::string, std::string>>& values) const;

 private:
  std::unique_ptr<db::Database> db_;
  std::string settings_path_;
  std::string data_source_text_;
  std::unique_ptr<Messages> own_messages_;
  Messages* messages_;
  std::unique_ptr<TfrmGauge> progress_;
  std::unique_ptr<accounting::Accounting> acc_;
};

// The connection as it is: "Embedded database" for the engine inside the
// program (its file serves this program alone, whatever the first argument
// asked for), "Server " + the server's name@host for a client.
std::string DataSourceText(accounting::ConnectionMode mode, const std::string& server_name);

}  // namespace qv::desktop
