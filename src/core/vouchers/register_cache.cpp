#include "vouchers/register_cache.h"

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "accounting/text_register.h"
#include "base/text.h"
#include "users/users.h"

namespace qv::vouchers {
namespace {

constexpr size_t kTextWidth = 45;

// The form two texts share when the text index holds them equal. Folding
// only ASCII and Latin-1 letters never joins texts the index keeps apart;
// texts it joins beyond those are found through the register itself.
std::string Folded(std::string_view text) { return text::Lower(text); }

// The register's own form of a line text (see TextRegister::TextNumberFor).
std::string Wanted(std::string_view text) { return text::RaiseFirstLetter(text::Left(text::Trim(text), kTextWidth)); }

}  // namespace

RegisterCache::RegisterCache(accounting::Accounting& acc) : acc_(acc) {}
RegisterCache::~RegisterCache() = default;

RegisterCache::ByNo& RegisterCache::Register(const std::string& component) {
  if (auto it = registers_.find(component); it != registers_.end()) return it->second;
  ByNo records;
  // The copies refer to the module table's definition, which outlives them.
  const db::TableDef* def = &acc_.table(component).def();
  auto cursor = acc_.codes().Cursor(component, "idxNo");
  for (cursor->First(); !cursor->Eof(); cursor->Next()) {
    db::Record r(def);
    r.values() = cursor->record().values();
    // The first of equal numbers is the one a key search finds.
    records.emplace(r.AsInt("No"), std::move(r));
  }
  return registers_.emplace(component, std::move(records)).first->second;
}

const db::Record* RegisterCache::FindByNo(const std::string& component, std::int64_t number) {
  auto& records = Register(component);
  const auto it = records.find(number);
  return it == records.end() ? nullptr : &it->second;
}

bool RegisterCache::BudgetLineExists(std::int64_t acc_no, const std::array<std::optional<std::int64_t>, 4>& dims) {
  if (!budget_lines_) {
    budget_lines_.emplace();
    const char* const fields[] = {"AccNo", "DeptNo", "Dim1No", "Dim2No", "Dim3No"};
    auto cursor = acc_.codes().Cursor("tblBudgetD", "idxAllDims");
    for (cursor->First(); !cursor->Eof(); cursor->Next()) {
      std::vector<db::Value> key;
      for (const char* field : fields) key.push_back(cursor->Get(field));
      budget_lines_->insert(std::move(key));
    }
  }
  std::vector<db::Value> key{db::Value{acc_no}};
  for (const auto& d : dims) key.push_back(d ? db::Value{*d} : db::Value{});
  return budget_lines_->count(key) > 0;
}

void RegisterCache::LoadTexts() {
  texts_loaded_ = true;
  // In index order, so that of two texts the index holds equal the one a key
  // search finds is kept.
  auto cursor = acc_.codes().Cursor("tblTransTxt", "idxText");
  for (cursor->First(); !cursor->Eof(); cursor->Next()) {
    std::string stored = cursor->AsString("Text");
    const std::string folded = Folded(stored);
    Learn(folded, cursor->AsInt("No"), std::move(stored));
  }
}

void RegisterCache::DropTexts() {
  texts_loaded_ = false;
  text_numbers_.clear();
  texts_.clear();
  text_nos_.clear();
  free_below_ = -1;
}

void RegisterCache::Learn(std::string_view folded, std::int64_t no, std::string text) {
  text_numbers_.emplace(std::string(folded), no);
  texts_.emplace(no, std::move(text));
  text_nos_.insert(no);
}

std::int64_t RegisterCache::TextNumberFor(std::string_view text) {
  const std::string wanted = Wanted(text);
  if (wanted.empty()) return 0;
  if (!texts_loaded_) LoadTexts();
  const std::string key = Folded(wanted);
  if (const auto it = text_numbers_.find(key); it != text_numbers_.end()) return it->second;
  if (locked_numbering_) return StoreUnderLock(wanted, key);
  // Not in the copy: new, or stored since the copy was read, perhaps under
  // another case. The register numbers and stores it under its lock.
  const std::int64_t no = acc_.text_register().TextNumberFor(text);
  if (no <= 0) return no;
  Learn(key, no, texts_.count(no) ? texts_[no] : acc_.text_register().TextOfNumber(no));
  return no;
}

void RegisterCache::BeginLockedNumbering() {
  locked_numbering_ = true;
  read_under_lock_ = false;
  stored_under_lock_ = false;
}

void RegisterCache::EndLockedNumbering(bool committed) {
  locked_numbering_ = false;
  text_cursor_.reset();
  if (!committed) DropTexts();
  // The module's own cursor shows the new texts, as after the register stores one.
  if (committed && stored_under_lock_) {
    auto& module = acc_.table("tblTransTxt");
    if (module.state() == db::TableState::Browse) module.Refresh();
  }
  stored_under_lock_ = false;
}

std::int64_t RegisterCache::StoreUnderLock(const std::string& wanted, const std::string& folded) {
  if (!read_under_lock_) {
    // Texts stored elsewhere since the copy was read are in it from now on.
    DropTexts();
    LoadTexts();
    read_under_lock_ = true;
    if (const auto it = text_numbers_.find(folded); it != text_numbers_.end()) return it->second;
  }
  if (!text_cursor_) text_cursor_ = acc_.codes().Cursor("tblTransTxt", "idxText");
  // The index may hold equal texts the folded form keeps apart.
  if (text_cursor_->FindKey({wanted})) {
    const auto no = text_cursor_->AsInt("No");
    Learn(folded, no, text_cursor_->AsString("Text"));
    return no;
  }
  // Only a user who may enter vouchers adds to the shared register.
  if (!acc_.login.LoggedIn() || acc_.login.rights_level < accounting::kManageVouchers) return 0;
  const std::int64_t no = NextFreeTextNumber();
  db::Record record(&text_cursor_->def());
  record.Set("No", no);
  record.Set("Text", wanted);
  record.Set("Used", std::int64_t{0});
  text_cursor_->InsertRecord(record);
  stored_under_lock_ = true;
  Learn(folded, no, wanted);
  return no;
}

std::int64_t RegisterCache::NextFreeTextNumber() {
  if (text_nos_.empty()) return 1;
  const std::int64_t last = *text_nos_.rbegin();
  if (free_below_ < 0) free_below_ = last;
  // Every number from free_below_ up to the highest is taken.
  for (std::int64_t n = free_below_ - 1; n >= 1; --n)
    if (!text_nos_.count(n)) {
      free_below_ = n;
      return n;
    }
  free_below_ = 0;
  return last + 1;
}

std::string RegisterCache::TextOfNumber(std::int64_t number) {
  if (!texts_loaded_) LoadTexts();
  const auto it = texts_.find(number);
  return it == texts_.end() ? std::string() : it->second;
}

}  // namespace qv::vouchers
