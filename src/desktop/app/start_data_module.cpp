#include "desktop/app/start_data_module.h"

#include <iostream>

#include "accounting/profile_store.h"
#include "base/error.h"
#include "base/file_modes.h"
#include "base/settings.h"

namespace qv::desktop {
namespace {

constexpr char kNoServers[] =
    "No active TCP/IP servers found\nPlease check that a Quorvant Accounts\nnetwork server is running.";

accounting::Connected TryServer(const std::string& server_name, const std::string& collation) {
  auto address = accounting::ParseServerName(server_name);
  if (!address) return {nullptr, accounting::ConnectFailure::NoServer, address.error(), {}};
  return accounting::ConnectServer(*address, collation);
}

// The client of an external server; asks for the address once when the
// stored one does not answer.
std::optional<StartedDataModule> StartClient(Settings& settings, Messages& messages,
                                             const std::function<void(const QString&)>& progress_text) {
  progress_text("Checking for external Database Server");
  const std::string collation = settings.Get(setting::kCollation, "");
  std::string server_name = settings.Get(setting::kServerName, "");
  accounting::Connected connected = TryServer(server_name, collation);
  if (connected.failure == accounting::ConnectFailure::NoServer &&
      messages.Confirm("No server found.\nDo you want to specify its address manually?")) {
    if (auto typed = messages.Input("Enter DataBase Server Name", "Use format user@example.com", server_name)) {
      server_name = *typed;
      settings.Set(setting::kServerName, server_name);
      settings.Save();
      connected = TryServer(server_name, collation);
    }
  }
  if (connected.failure == accounting::ConnectFailure::AliasMissing) {
    messages.Error(connected.message);
    return std::nullopt;
  }
  if (!connected.db) {
    messages.Error(kNoServers);
    progress_text("Closing down local Database Client");
    return std::nullopt;
  }
  StartedDataModule started;
  started.db = std::move(connected.db);
  started.mode = accounting::ConnectionMode::Client;
  started.server_name = server_name;
  return started;
}

}  // namespace

std::optional<StartedDataModule> StartDataModule(const std::string& first_argument, const std::string& settings_path,
                                                 Messages& messages,
                                                 const std::function<void(const QString&)>& progress_text) {
  Settings settings(settings_path);
  if (auto note = MakePrivateFile(settings_path)) std::cerr << "note: " << *note << "\n";
  progress_text("Initializing datamodule");
  const auto mode = accounting::ModeFromArgument(first_argument);
  std::optional<StartedDataModule> started;
  if (mode == accounting::ConnectionMode::Client) {
    started = StartClient(settings, messages, progress_text);
    if (!started) return std::nullopt;
  } else {
    started.emplace();
    started->mode = mode;
    try {
      auto connected = accounting::ConnectEmbedded(DefaultDataFolder(settings), settings.Get(setting::kCollation, ""));
      for (const auto& note : connected.notes) std::cerr << "note: " << note << "\n";
      started->db = std::move(connected.db);
    } catch (const EngineError&) {
      started->db.reset();
    }
    if (!started->db) {
      messages.Error("Session activation failed.\nNo database server found, quitting....");
      return std::nullopt;
    }
  }
  progress_text("Assigning tables and sessions");
  accounting::EnsureDemoProfile(*started->db);
  return started;
}

}  // namespace qv::desktop
