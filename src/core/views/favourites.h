#pragma once
// The favourite voucher texts' order (`tblFavText`, listed by SortNo) as the
// browse window's favourites page changes it: moving the current favourite
// one place up or down, and copying an existing voucher text in right after
// it. Each operation checks the user's rights (accounts rights or more) and
// works on the data module's `tblFavText` cursor, which stands on the moved
// or new favourite afterwards.
#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace qv::accounting {

class Accounting;

// Swaps the SortNo of the current favourite with that of the previous one
// (`up`) or the next one in SortNo order, in one transaction. True when it
// moved; false on an empty register or at the first (up) or last (down) one.
Result<bool> MoveFavourite(Accounting& acc, bool up);

// Makes room after the current favourite (SortNo p): every later favourite's
// SortNo grows by p (by 1 when p is 0), then a favourite with No one above
// the highest No, SortNo p + 1 and `text` is inserted. On an empty register
// the new one gets SortNo 1. Returns the new No. An empty text is refused.
Result<std::int64_t> CopyToFavourites(Accounting& acc, std::string_view text);

}  // namespace qv::accounting
