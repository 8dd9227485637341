#pragma once
// The rule of every setup service: an open accounting and an administrator.
#include "accounting/accounting.h"
#include "base/error.h"

namespace qv::setup {

// Refused without an opened accounting ("Please choose the organisation,
// office and year ...") and below administrator rights ("You must have
// administrator rights to " + `what` + ".").
Result<void> RequireAdministrator(const accounting::Accounting& acc, const char* what);

}  // namespace qv::setup
