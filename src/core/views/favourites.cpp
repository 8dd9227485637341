/*
 * Reorders and extends the favourite voucher texts of tblFavText by SortNo. Each public operation
 * checks rights and remembers the data module's current favourite by bookmark. It then reads and
 * writes through a separate cursor in idxSortNo order, inside one database transaction. Finally it
 * refreshes the module's cursor and returns it to the moved or new favourite.
 */
#include "views/favourites.h"

#include <memory>
#include <string>
#include <vector>

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "base/text.h"
#include "db/table.h"
#include "users/users.h"

namespace qv::accounting {
namespace {

constexpr const char* kFavourites = "tblFavText";
constexpr const char* kSortIndex = "idxSortNo";
constexpr size_t kMaxText = 45;

bool MayChange(const Accounting& acc) { return acc.login.LoggedIn() && acc.login.rights_level >= kManageAccounts; }

// A cursor of our own in SortNo order, so the module's cursor keeps its place
// until the change is done.
std::unique_ptr<db::Table> SortCursor(Accounting& acc) { return acc.codes().Cursor(kFavourites, kSortIndex); }

void SetSortNo(db::Table& t, std::int64_t sort_no) {
  t.Edit();
  t.Set("SortNo", sort_no);
  t.Post();
}

// The module's cursor back on `mark` after the register changed under it.
void StandModuleOn(Accounting& acc, db::Bookmark mark) {
  auto& module = acc.table(kFavourites);
  // Refreshing first lets the module see the new SortNo values; if the bookmark is no longer
  // valid, the cursor stays where the refresh left it.
  module.Refresh();
  if (module.BookmarkValid(mark)) module.GotoBookmark(mark);
}

}  // namespace

Result<bool> MoveFavourite(Accounting& acc, bool up) {
  if (!MayChange(acc)) return Error{RightsWarningText()};
  auto& module = acc.table(kFavourites);
  if (!module.active() || module.IsEmpty()) return false;
  const db::Bookmark mark = module.GetBookmark();
  auto t = SortCursor(acc);
  t->GotoBookmark(mark);
  const std::int64_t own = t->AsInt("SortNo");
  if (up) {
    t->Prior();
  } else {
    t->Next();
  }
  // An unchanged bookmark after the step means there is no neighbour in that direction, so nothing
  // is written.
  if (t->GetBookmark() == mark) return false;
  const std::int64_t others = t->AsInt("SortNo");
  {
    db::Transaction tx(acc.database());
    // The neighbour is written while the cursor still stands on it; the return trip goes by
    // bookmark because the posted SortNo can move the record within the idxSortNo order.
    SetSortNo(*t, own);
    t->GotoBookmark(mark);
    SetSortNo(*t, others);
    tx.Commit();
  }
  StandModuleOn(acc, mark);
  return true;
}

Result<std::int64_t> CopyToFavourites(Accounting& acc, std::string_view typed) {
  if (!MayChange(acc)) return Error{RightsWarningText()};
  const std::string text = text::Trim(typed);
  if (text.empty()) return Error{"Please select a voucher text to copy."};
  if (text.size() > kMaxText) return Error{"A favourite text takes at most 45 characters."};
  auto& module = acc.table(kFavourites);
  auto t = SortCursor(acc);
  std::int64_t p = 0;
  // The favourites after the current one, from the last backwards.
  std::vector<db::Bookmark> later;
  if (module.active() && !module.IsEmpty()) {
    const db::Bookmark current = module.GetBookmark();
    t->GotoBookmark(current);
    p = t->AsInt("SortNo");
    t->Last();
    // Bookmarks are gathered before any write because the shifts below reorder the index this
    // cursor walks.
    while (!t->IsEmpty() && t->GetBookmark() != current) {
      later.push_back(t->GetBookmark());
      t->Prior();
      if (t->Bof()) break;
    }
  }
  // Adding 0 would leave no room for p + 1.
  const std::int64_t shift = p > 0 ? p : 1;
  const std::int64_t no = acc.services().FFLastNumber(*t, "idxNo", "No") + 1;
  db::Bookmark added = 0;
  {
    db::Transaction tx(acc.database());
    for (db::Bookmark mark : later) {
      t->GotoBookmark(mark);
      // Example: with the current favourite at SortNo 3 and later ones at 4 and 5, the later ones
      // become 7 and 8 and the new favourite takes 4.
      SetSortNo(*t, t->AsInt("SortNo") + shift);
    }
    t->Append();
    t->Set("No", no);
    t->Set("SortNo", p + 1);
    t->Set("Text", text);
    t->Set("ShortCut", std::int64_t{0});
    t->Set("DontJump", false);
    t->Post();
    added = t->GetBookmark();
    tx.Commit();
  }
  // With the module closed, p stayed 0, so the new favourite got SortNo 1 and no cursor is moved.
  if (module.active()) StandModuleOn(acc, added);
  return no;
}

}  // namespace qv::accounting
