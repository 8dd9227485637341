#include <algorithm>

#include "base/error.h"
#include "base/text.h"
#include "catalogue/catalogue.h"

namespace qv::catalogue {

void CreateAccountingTables(db::Database& db, const std::string& prefix, const std::vector<std::string>& names,
                            bool all) {
  for (const char letter : CreationOrder()) {
    const std::string name = prefix + letter;
    const bool wanted = all || std::any_of(names.begin(), names.end(),
                                           [&](const std::string& n) { return text::EqualsNoCase(n, name); });
    if (!wanted) continue;
    try {
      db.CreateTable(name, ByLetter(letter)->def);
    } catch (const std::exception&) {
      // The caller reports one text for any engine failure; the tables
      // created so far stay, as a later run replaces them anyway.
      throw EngineError(engine_code::kCreateFailed, "Error creating table");
    }
  }
}

}  // namespace qv::catalogue
