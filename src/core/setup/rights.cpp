/*
 * Checks the two setup rules in order, an open accounting with a valid prefix and then a rights
 * level of at least kAdministration, and returns the first refusal with its own text.
 */
#include "setup/rights.h"

#include <string>

#include "accounting/opening.h"
#include "users/users.h"

namespace qv::setup {

Result<void> RequireAdministrator(const accounting::Accounting& acc, const char* what) {
  if (!acc.opened || !accounting::IsValidPrefix(acc.prefix()))
    return Error{"Please choose the organisation, office and year of the accounting first."};
  if (acc.login.rights_level < accounting::kAdministration)
    return Error{std::string("You must have administrator rights to ") + what + "."};
  return Ok();
}

}  // namespace qv::setup
