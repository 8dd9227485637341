#pragma once
// Connecting the data module at start-up: the connection mode from the first
// command-line argument, the embedded database or the external server (with
// the address question when none answers), the alias check and the demo
// organisation on the first start.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "accounting/connection.h"
#include "base/messages.h"
#include "db/database.h"

namespace qv::desktop {

struct StartedDataModule {
  std::unique_ptr<db::Database> db;
  accounting::ConnectionMode mode = accounting::ConnectionMode::Embedded;
  // The server's name@host[:port] when the mode is Client.
  std::string server_name;
};

// Shows its steps through `progress_text`. Returns nullopt when the program
// must end; the reason has been shown through `messages`. The server address
// typed by the person is stored in the settings file for the next start.
std::optional<StartedDataModule> StartDataModule(const std::string& first_argument, const std::string& settings_path,
                                                 Messages& messages,
                                                 const std::function<void(const QString&)>& progress_text);

}  // namespace qv::desktop
