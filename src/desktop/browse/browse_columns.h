#pragma once
// What the browse window's grid shows of each page's register: the columns
// with the texts, alignments and tooltips of their cells, the column that
// takes the spare width, and the colours of flagged, locked and balance rows.
#include <vector>

#include <QColor>
#include <QString>

#include "views/browse_rules.h"
#include "db/record.h"
#include "desktop/models/lazy_table_model.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::desktop {

// A colour stored as 0xBBGGRR.
QColor FromBgr(long long bgr);

// The page's columns without their headings; the cells read the data
// module's display texts, codes and currency of `acc` (not owned), which
// outlives the columns.
std::vector<LazyColumn> BrowseColumns(accounting::Accounting& acc, accounting::BrowsePage page);

// Whether `field` is the page's column that takes the spare width.
bool IsFillColumn(accounting::BrowsePage page, const QString& field);

// The text colour of the cell in `column` (`field`) of record `r`; an
// invalid colour for the grid's own. `disabled` is the system's colour of
// disabled text, used while the accounting keeps none of its own.
QColor BrowseCellColour(const accounting::Accounting& acc, accounting::BrowsePage page, const db::Record& r,
                        const QString& field, int column, const QColor& disabled);

}  // namespace qv::desktop
