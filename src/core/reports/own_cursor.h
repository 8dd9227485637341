#pragma once
// A cursor of its own on a component's table, for the reports' reads that
// must leave the data module's cursor where the windows left it.
#include <memory>
#include <string>

#include "db/table.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::reports {

// Open, in the order of `index`.
std::unique_ptr<db::Table> OwnCursor(accounting::Accounting& acc, const std::string& component,
                                     const std::string& index);

}  // namespace qv::reports
