/*
 * Holds the services shared by the desktop windows: the database, the message sink, the progress
 * window, the accounting data module and access to the settings file. The constructor uses the
 * caller's Messages or creates its own, builds the progress window and accounting on it, and sets
 * the window settings path. The destructor takes them down in dependency order. Setting and
 * StoreSettings reopen the settings file on each call.
 */
#include "desktop/app/shell.h"

#include "base/settings.h"
#include "connection/server_connection.h"
#include "desktop/widgets/progress_window.h"
#include "desktop/widgets/qt_messages.h"
#include "desktop/widgets/window_layout.h"

namespace qv::desktop {

Shell::Shell(std::unique_ptr<db::Database> db, std::string settings_path, std::string data_source_text,
             Messages* messages)
    : db_(std::move(db)), settings_path_(std::move(settings_path)), data_source_text_(std::move(data_source_text)) {
  // A Messages passed in is not owned; only the one created here is.
  if (!messages) own_messages_ = std::make_unique<QtMessages>();
  messages_ = messages ? messages : own_messages_.get();
  progress_ = std::make_unique<TfrmGauge>(*messages_);
  // The accounting refers to the database, messages and progress window, so it must go before
  // them.
  acc_ = std::make_unique<accounting::Accounting>(*db_, *messages_, *progress_);
  SetWindowSettingsPath(settings_path_);
  acc_->first_admin_password =
      Settings(settings_path_).Get(setting::kFirstAdminPassword, setting::kDefaultFirstAdminPassword);
}

Shell::~Shell() {
  // Clears the shared window settings path only while it is still this shell's path.
  if (WindowSettingsPath() == settings_path_) SetWindowSettingsPath({});
  // The data module's cursors go before the database they read.
  acc_.reset();
  progress_.reset();
}

// A missing key gives an empty string, which callers treat as unset.
std::string Shell::Setting(const std::string& key) const { return Settings(settings_path_).Get(key, ""); }

void Shell::StoreSettings(const std::vector<std::pair<std::string, std::string>>& values) const {
  // All values are set first and then saved once.
  Settings settings(settings_path_);
  for (const auto& [key, value] : values) settings.Set(key, value);
  settings.Save();
}

std::string DataSourceText(accounting::ConnectionMode mode, const std::string& server_name) {
  return accounting::ConnectionStatusText(mode, server_name);
}

}  // namespace qv::desktop
