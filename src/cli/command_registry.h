#pragma once
// Commands register themselves here from their own files, so each subsystem's
// commands live beside each other without one long dispatcher.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv::cli {

class Session;

// Runs a command; `args` holds the command name and its arguments. Returns
// the exit status.
using CommandFn = std::function<int(Session& session, const std::vector<std::string>& args)>;

struct Command {
  CommandFn run;
  std::string usage;  // "post FILE"
  std::string help;   // one line
};

std::map<std::string, Command>& Commands();

// Prints "usage: quorvant-cli [options] USAGE" and the help line of a command
// on standard output and returns 0; an unknown command is an error (2).
int PrintCommandUsage(const std::string& name);
// The command's usage on standard error, for arguments it cannot take; returns 2.
int UsageError(const std::string& name);

// Registers a command at start-up: `static CommandRegistrar r("post", {...});`
struct CommandRegistrar {
  CommandRegistrar(const std::string& name, Command command) { Commands()[name] = std::move(command); }
};

}  // namespace qv::cli
