/*
 * Holds the table of registered commands by name and prints a command's usage line from it, either
 * as requested help on standard output or as an error for bad arguments.
 */
#include "command_registry.h"

#include <iostream>

#include "cli_io.h"

namespace qv::cli {

// A function-local static is built on its first call, so registrars running in other files' static
// initialisers find the map ready whatever order they run in.
std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

int PrintCommandUsage(const std::string& name) {
  const auto it = Commands().find(name);
  if (it == Commands().end()) {
    return Fail("unknown command " + name + " (see quorvant-cli help)", exit_code::kUsage);
  }
  std::cout << "usage: quorvant-cli [options] " << it->second.usage << "\n  " << it->second.help << "\n";
  return exit_code::kDone;
}

int UsageError(const std::string& name) {
  const auto it = Commands().find(name);
  return Fail("usage: quorvant-cli [options] " + (it == Commands().end() ? name : it->second.usage), exit_code::kUsage);
}

}  // namespace qv::cli
