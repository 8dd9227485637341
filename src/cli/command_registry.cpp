#include "command_registry.h"

#include <iostream>

namespace qv::cli {

std::map<std::string, Command>& Commands() {
  static std::map<std::string, Command> commands;
  return commands;
}

int PrintCommandUsage(const std::string& name) {
  const auto it = Commands().find(name);
  if (it == Commands().end()) {
    std::cerr << "quorvant-cli: unknown command " << name << " (see quorvant-cli help)\n";
    return 2;
  }
  std::cout << "usage: quorvant-cli [options] " << it->second.usage << "\n  " << it->second.help << "\n";
  return 0;
}

int UsageError(const std::string& name) {
  const auto it = Commands().find(name);
  std::cerr << "quorvant-cli: usage: quorvant-cli [options] " << (it == Commands().end() ? name : it->second.usage)
            << "\n";
  return 2;
}

}  // namespace qv::cli
