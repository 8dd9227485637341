#pragma once
// Connecting the data module at start-up: the connection mode from the first
// command-line argument and the core's start in that mode (embedded file,
// this workstation's managed server, or another workstation's server), with
// the questions asked in boxes; then the demo organisation on the first start.
#include <functional>
#include <optional>
#include <string>

#include <QString>

#include "base/messages.h"
#include "setup/start_connection.h"

namespace qv::desktop {

using StartedDataModule = setup::StartedConnection;

// Shows its steps through `progress_text`. Returns nullopt when the program
// must end; the reason has been shown through `messages`. Passwords are asked
// through `ask_password`, by default in the password box. The server address
// typed by the person is stored in the settings file for the next start.
std::optional<StartedDataModule> StartDataModule(const std::string& first_argument, const std::string& settings_path,
                                                 Messages& messages,
                                                 const std::function<void(const QString&)>& progress_text,
                                                 setup::AskPassword ask_password = {});

// At the end of the program, after the shell (and with it the connection) is
// gone: stops this workstation's server in the "TCP-IP" mode unless other
// clients use it. What was done goes to the log.
void FinishDataModule(const StartedDataModule& started);

}  // namespace qv::desktop
