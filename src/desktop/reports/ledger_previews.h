#pragma once
// The previews of the report generator's statement, general ledger and
// transaction pages: a prepared request becomes the report's pages, shown in
// `TQuorPreview`.
#include <functional>
#include <memory>

#include "recalc/filtered_tables.h"
#include "reporting/engine/band_report.h"
#include "reports/report_request.h"

class QWidget;

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

// Shows a report's pages and returns when the window closes.
using PreviewShower = std::function<void(QWidget* parent, std::unique_ptr<report::PageSource> source)>;

// Registers the three pages' previews with the generator; `show` opens the
// preview window (ShowReportPreview unless given). Done at start-up.
void RegisterLedgerPreviews(PreviewShower show = {});

}  // namespace qv::desktop
