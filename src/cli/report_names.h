#pragma once
// Reports beyond the ledger reports add their names to `quorvant-cli report`
// from their own files: `report NAME ...` runs the function registered for NAME.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qv::cli {

class Session;

// Runs `report NAME ...`; `args` holds "report", NAME and the options.
using ReportFn = std::function<int(Session& session, const std::vector<std::string>& args)>;

std::map<std::string, ReportFn>& ReportNames();

struct ReportNameRegistrar {
  ReportNameRegistrar(const std::string& name, ReportFn run) { ReportNames()[name] = std::move(run); }
};

}  // namespace qv::cli
