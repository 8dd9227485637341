#pragma once
// The registers a run of many vouchers looks up (accounts, debtors/creditors
// and their groups, departments and dimensions, budget lines, transaction
// texts), read whole on first use and then searched in memory. A posting
// file checks every line against them; one read per register replaces a
// query per field of every line.
//
// Copies are taken when first needed and kept for the run, as an editor
// keeps what it shows: a register changed on another workstation meanwhile
// is seen by the next run. Texts are the exception that must stay exact,
// since they are numbered: a text not in the copy is looked up and stored
// through the shared text register, and the copy learns its number.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/record.h"
#include "db/table.h"

namespace qv::accounting {
class Accounting;
}

namespace qv::vouchers {

class RegisterCache {
 public:
  // `acc` is not owned and outlives the cache; its tables must be open.
  explicit RegisterCache(accounting::Accounting& acc);
  ~RegisterCache();

  // The record of `component` whose `No` is `number`, or nullptr. The
  // pointer stays valid for the cache's life.
  const db::Record* FindByNo(const std::string& component, std::int64_t number);
  // Whether tblBudgetD has a line for exactly this account and these
  // dimensions, an empty dimension matching only an empty one.
  bool BudgetLineExists(std::int64_t acc_no, const std::array<std::optional<std::int64_t>, 4>& dims);
  // TextRegister::TextNumberFor, answered from the copy when it holds the text.
  std::int64_t TextNumberFor(std::string_view text);
  // TextRegister::TextOfNumber from the copy.
  std::string TextOfNumber(std::int64_t number);

  // For the holder of the accounting's text lock within a transaction (a
  // posting batch): until EndLockedNumbering, a text not in the copy is
  // numbered from the copy and stored in that transaction, instead of
  // through the register's own transaction and lock. The first such text
  // reads the copy again, which is exact while the lock is held.
  void BeginLockedNumbering();
  // `committed` false: the transaction was rolled back, so the texts
  // numbered since BeginLockedNumbering were never stored and the copy is
  // dropped, to be read again when next needed.
  void EndLockedNumbering(bool committed);

 private:
  using ByNo = std::unordered_map<std::int64_t, db::Record>;
  ByNo& Register(const std::string& component);
  void LoadTexts();
  void DropTexts();
  void Learn(std::string_view folded, std::int64_t no, std::string text);
  // A text not in the copy, numbered and stored under the held lock.
  std::int64_t StoreUnderLock(const std::string& wanted, const std::string& folded);
  // The number the register gives a new text: the highest free number
  // below the highest in use, else one above it.
  std::int64_t NextFreeTextNumber();

  accounting::Accounting& acc_;
  std::map<std::string, ByNo, std::less<>> registers_;
  std::optional<std::set<std::vector<db::Value>>> budget_lines_;
  bool texts_loaded_ = false;
  bool locked_numbering_ = false;
  bool read_under_lock_ = false;
  bool stored_under_lock_ = false;
  std::unique_ptr<db::Table> text_cursor_;  // on idxText, while numbering under the lock
  std::set<std::int64_t> text_nos_;         // every number in the copy
  std::int64_t free_below_ = -1;            // no free number lies above this one below the highest; -1 unknown
  // Texts by their folded form, and each text by number.
  std::unordered_map<std::string, std::int64_t> text_numbers_;
  std::unordered_map<std::int64_t, std::string> texts_;
};

}  // namespace qv::vouchers
