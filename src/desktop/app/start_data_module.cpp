/*
 * Prepares the settings file and starts the connection in the mode the first argument names. It
 * logs the notes the start returns, then makes sure the demo profile exists. FinishDataModule
 * later stops a server that this start brought up and logs the outcome.
 */
#include "desktop/app/start_data_module.h"

#include <iostream>

#include "base/file_modes.h"
#include "base/settings.h"
#include "desktop/app/server_password_dialog.h"
#include "profiles/profile_store.h"
#include "setup/server_mode.h"

namespace qv::desktop {

std::optional<StartedDataModule> StartDataModule(const std::string& first_argument, const std::string& settings_path,
                                                 Messages& messages,
                                                 const std::function<void(const QString&)>& progress_text,
                                                 setup::AskPassword ask_password) {
  Settings settings(settings_path);
  // A failure to make the settings file private is only noted; start-up goes on.
  if (auto note = MakePrivateFile(settings_path)) std::cerr << "note: " << *note << "\n";
  progress_text("Initializing datamodule");
  // Without a given asker, passwords are asked in the server password box.
  if (!ask_password) ask_password = [](const setup::PasswordQuestion& question) { return AskServerPassword(question); };
  auto started = setup::ConnectAtStart(
      accounting::ModeFromArgument(first_argument), settings, messages,
      [&progress_text](const std::string& text) { progress_text(QString::fromStdString(text)); }, ask_password);
  // Nothing more is shown here: the reason has already gone to the person through messages.
  if (!started) return std::nullopt;
  for (const auto& note : started->notes) std::cerr << "note: " << note << "\n";
  progress_text("Assigning tables and sessions");
  accounting::EnsureDemoProfile(*started->db);
  return started;
}

void FinishDataModule(const StartedDataModule& started) {
  // Only a start that brought up this workstation's server has something to stop.
  if (!started.served) return;
  auto stopped = setup::StopServerAtEnd(*started.served);
  // Either the success text or the error text goes to the log.
  std::cerr << (stopped ? *stopped : stopped.error()) << "\n";
}

}  // namespace qv::desktop
