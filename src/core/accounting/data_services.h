#pragma once
// The data module's services (`TAccounting`), each about one thing and
// reached through the Accounting: key codes and lookups (codes()), display
// texts of records (display_texts()), the display currency with its rates
// and amount formatting (display_currency()), the transaction-text register
// (text_register()) and the recalculation mark (recalc_mark()). What a view
// filters is a ViewFilters value the caller passes in. Windows, reports and
// the recalculation use these and never filter, look up or convert on their
// own.
#include "accounting/amount_format.h"
#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "accounting/recalc_mark.h"
#include "accounting/text_register.h"
#include "accounting/view_filters.h"
