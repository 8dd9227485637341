/*
 * Implements a table cursor over a SQL backend, with browsing in index order, key search, ranges,
 * filters, bookmarks and editing. Table keeps the state, the Bof/Eof flags, the filter and the
 * index choice, while Table::Impl keeps a window of consecutive rows in index order and a position
 * in it. Navigation reaches Jump, Move or Search, which build SELECT statements from the KeyOrder
 * of the current index, the range and any extra key condition, read batches that double in size
 * and apply the filter on each record. Edits go to a separate copy that Post writes through INSERT
 * or UPDATE, then rereads by row id to stand on. Open must precede navigation, and most navigation
 * first posts a pending edit.
 */
#include "db/table.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>

#include "base/error.h"
#include "db/key_order.h"
#include "fmt/format.h"

namespace qv::db {
namespace {

// A cursor starts with small reads, since most look at a few records, and
// doubles them while it keeps moving the same way.
constexpr int kFirstBatch = 32;
// Upper limit of rows per read; MaxBatch lowers it further for network servers.
constexpr int kMaxBatch = 4096;
// Largest batch asked of a network server, in bytes of the classic record
// layout: large enough that the round trips of a long walk do not count.
constexpr int kMaxMessage = 1 << 20;

// rid is the row id column, which is also the bookmark; rec holds the fields in stored order.
struct Row {
  Bookmark rid = 0;
  Record rec;
};

// Rows of one read in index order and the position of the row that was sought.
struct Found {
  std::vector<Row> rows;
  // Index in rows of the first row that passed the filter, taken in the direction of the search.
  int pos = 0;
};

// Extra condition of a search, written with the statement's parameters, and
// the number of leading key fields it holds equal.
struct Extra {
  std::function<std::string(SqlParams&)> sql;
  // Query takes the largest fixed count among the range, the extra condition and the step, and
  // hands it to KeyOrder::OrderBy.
  int fixed = 0;
};

// Resets a statement when leaving a scope, also on failure, so that it does
// not hold a read snapshot open.
struct ResetOnExit {
  Statement& st;
  // Exceptions must not leave a destructor, since one thrown while unwinding from another failure
  // ends the program; any failure of Reset is therefore swallowed.
  ~ResetOnExit() {
    try {
      st.Reset();
    } catch (...) {
      // Reset only releases resources; a failure here changes nothing.
    }
  }
};

[[noreturn]] void Fail(const std::string& message) { throw EngineError(engine_code::kGeneral, message); }

}  // namespace

// Cursor state of one Table, rebuilt by Build whenever the stored structure or the index changes.
struct Table::Impl {
  explicit Impl(Table& table) : t(table) {}

  Table& t;
  std::unique_ptr<KeyOrder> order;
  std::string select_list;
  std::vector<Row> window;  // consecutive rows of the range in index order
  // With an empty window pos is -1, so HasCurrent is false and record() returns `empty`.
  int pos = -1;             // the current row in `window`
  // Running batch size for reads; Search doubles it, and Jump, StandAfter and GotoPosition set it
  // back to kFirstBatch.
  int batch = kFirstBatch;
  bool ranged = false;
  std::vector<Value> range_start, range_end;
  // For example, a range from {5, "A"} to {5, "Z"} pins 1 field, and a range from {3} to {4} pins
  // none.
  int pinned = 0;  // leading key fields that the range holds to one value
  // Holds the record being edited or inserted; record() returns it only in the Edit and Insert
  // states.
  std::optional<Record> edit;
  Record empty;
  // Prepared statements keyed by their SQL text, so a query built twice with the same text is
  // prepared once.
  std::map<std::string, std::unique_ptr<Statement>> statements;

  Backend& backend() { return t.db_->backend(); }
  bool HasCurrent() const { return pos >= 0 && pos < static_cast<int>(window.size()); }
  bool Passes(const Record& rec) const { return !t.filtered_ || !t.filter_ || t.filter_(rec); }

  // Needs stored_ to be set. The select list puts the row id first and then every stored field in
  // stored order, which ReadRow reads by position. Cached statements are dropped because their
  // text depends on the order and the columns, and any range is cleared, so changing the index
  // also cancels a range.
  void Build() {
    const IndexDef* index = t.index_name_.empty() ? nullptr : t.stored_->Index(t.index_name_);
    order = std::make_unique<KeyOrder>(backend(), *t.stored_, index);
    select_list = QuoteName(kRowIdName);
    for (const auto& f : t.stored_->fields) select_list += ", " + QuoteName(f.name);
    empty = Record(t.stored_);
    statements.clear();
    ClearRange();
    SetEmpty();
  }

  void Reset() {
    order.reset();
    statements.clear();
    window.clear();
    pos = -1;
    edit.reset();
    ClearRange();
  }

  void ClearRange() {
    ranged = false;
    range_start.clear();
    range_end.clear();
    pinned = 0;
  }

  void SetEmpty() {
    window.clear();
    pos = -1;
    t.bof_ = t.eof_ = true;
  }

  // A local database always gets 4096. On a network server the cap is the number of records that
  // fit in kMaxMessage: a 1000-byte record gives 1048576 / 1000 = 1048 rows, while a length of 0
  // counts as 1 and is clamped to 4096.
  int MaxBatch() const {
    if (!t.db_->IsNetwork()) return kMaxBatch;
    return std::clamp(kMaxMessage / std::max(1, t.stored_->RecordLength()), 1, kMaxBatch);
  }

  Statement& Prepare(const std::string& sql) {
    auto it = statements.find(sql);
    if (it != statements.end()) return *it->second;
    // When the cache reaches 64 statements it is emptied as a whole rather than losing a single
    // entry.
    if (statements.size() >= 64) statements.clear();
    auto st = backend().Prepare(sql);
    return *statements.emplace(sql, std::move(st)).first->second;
  }

  // Column 0 is the row id and column i + 1 is stored field i, following the select list built in
  // Build.
  Row ReadRow(Statement& st) {
    Row row{0, Record(t.stored_)};
    row.rid = std::get<std::int64_t>(st.Column(0, FieldType::I32));
    auto& values = row.rec.values();
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = st.Column(static_cast<int>(i) + 1, t.stored_->fields[i].type);
    return row;
  }

  // Conditions that keep a statement within the range.
  void RangeConditions(SqlParams& params, std::vector<std::string>& conds) const {
    if (!ranged) return;
    auto add = [&](std::string c) {
      if (!c.empty()) conds.push_back(std::move(c));
    };
    if (pinned > 0) {
      std::vector<Value> prefix(range_start.begin(), range_start.begin() + pinned);
      add(order->Compare(KeyOp::Equal, prefix, params));
    }
    add(order->Compare(KeyOp::AtOrAfter, range_start, params, pinned));
    add(order->Compare(KeyOp::AtOrBefore, range_end, params, pinned));
  }

  // Leading key fields of `key` the range pins, or 0 when the key lies outside
  // the pinned part (a record posted or reached by bookmark out of range).
  int PinnedFor(const std::vector<Value>& key) const {
    for (int i = 0; i < pinned; ++i)
      if (!(key[i] == range_start[i])) return 0;
    return pinned;
  }

  // Up to `limit` rows from the start (forward) or the end of the range
  // within `extra` and `step`, nearest first.
  std::vector<Row> Query(bool forward, const Extra& step, const Extra& extra, int limit) {
    SqlParams params(backend());
    std::vector<std::string> conds;
    RangeConditions(params, conds);
    if (extra.sql) conds.push_back(extra.sql(params));
    if (step.sql) conds.push_back(step.sql(params));
    const int fixed = std::max({ranged ? pinned : 0, extra.fixed, step.fixed});
    std::string sql = fmt::format("SELECT {} FROM {}", select_list, QuoteName(t.name_));
    for (size_t i = 0; i < conds.size(); ++i) sql += (i ? " AND " : " WHERE ") + conds[i];
    sql += fmt::format(" ORDER BY {} LIMIT {}", order->OrderBy(!forward, fixed), params.Add(std::int64_t{limit}));
    Statement& st = Prepare(sql);
    // Declared before binding, so the statement is reset even when binding or reading throws.
    ResetOnExit reset{st};
    params.BindTo(st);
    std::vector<Row> rows;
    while (st.Step()) rows.push_back(ReadRow(st));
    return rows;
  }

  // Up to `limit` rows after (forward) or before `anchor` (from the set's edge
  // when null) within the range and `extra`, in index order.
  std::vector<Row> Fetch(bool forward, const Row* anchor, const Extra& extra, int limit) {
    std::vector<Row> rows;
    if (!anchor) {
      rows = Query(forward, {}, extra, limit);
    } else {
      const auto key = order->KeyOf(anchor->rec.values());
      const int pinned_here = PinnedFor(key);
      // Fields that the range or `extra` hold equal leave nothing to step over.
      const int lowest = std::max(pinned_here, extra.fixed);
      // Stops early once `limit` rows are gathered; a key of 2 fields with nothing held equal can
      // take up to three queries, at levels 2, 1 and 0.
      for (int level = order->FieldCount(); level >= lowest && static_cast<int>(rows.size()) < limit; --level) {
        const Extra step{[&](SqlParams& p) { return order->Step(forward, key, anchor->rid, level, p, pinned_here); },
                         level};
        auto more = Query(forward, step, extra, limit - static_cast<int>(rows.size()));
        std::move(more.begin(), more.end(), std::back_inserter(rows));
      }
    }
    if (!forward) std::reverse(rows.begin(), rows.end());
    return rows;
  }

  // The first row passing the filter, moving from `anchor` (exclusive) or from
  // the set's edge. `size` is the running batch size.
  std::optional<Found> Search(bool forward, const Row* anchor, const Extra& extra, int& size) {
    std::optional<Row> next_anchor;
    for (;;) {
      auto rows = Fetch(forward, anchor, extra, size);
      size = std::min(size * 2, MaxBatch());
      const int n = static_cast<int>(rows.size());
      for (int k = 0; k < n; ++k) {
        const int i = forward ? k : n - 1 - k;
        if (Passes(rows[i].rec)) return Found{std::move(rows), i};
      }
      if (n < 1) return std::nullopt;
      // The anchor is moved out of `rows`, which is destroyed at the end of each pass, into
      // storage that lasts across passes.
      next_anchor = forward ? std::move(rows.back()) : std::move(rows.front());
      anchor = &*next_anchor;
    }
  }

  // Starts a new walk from the edge of the set at the first batch size; `extra` narrows the
  // search, for example to one key.
  bool Jump(bool forward, const Extra& extra) {
    batch = kFirstBatch;
    auto found = Search(forward, nullptr, extra, batch);
    if (!found) return false;
    window = std::move(found->rows);
    pos = found->pos;
    return true;
  }

  // One step from the current row; false (nothing changed) at the end.
  bool Move(bool forward) {
    // Rows already in the window are tried first, so most steps read nothing from the database.
    for (int i = pos + (forward ? 1 : -1); i >= 0 && i < static_cast<int>(window.size()); i += forward ? 1 : -1) {
      if (Passes(window[i].rec)) {
        pos = i;
        return true;
      }
    }
    // Only past the edge of the window does a read start, anchored on that edge row.
    const Row edge = forward ? window.back() : window.front();
    auto found = Search(forward, &edge, {}, batch);
    if (!found) return false;
    window = std::move(found->rows);
    pos = found->pos;
    return true;
  }

  // The row at `offset` in index order within the range. The offset is taken
  // over the row ids alone, which the index holds, so the skipped rows are
  // never read in full.
  std::optional<Row> ReadAtOffset(std::int64_t offset) {
    SqlParams params(backend());
    std::vector<std::string> conds;
    RangeConditions(params, conds);
    std::string inner = fmt::format("SELECT {} FROM {}", QuoteName(kRowIdName), QuoteName(t.name_));
    for (size_t i = 0; i < conds.size(); ++i) inner += (i ? " AND " : " WHERE ") + conds[i];
    inner +=
        fmt::format(" ORDER BY {} LIMIT 1 OFFSET {}", order->OrderBy(false, ranged ? pinned : 0), params.Add(offset));
    Statement& st = Prepare(fmt::format("SELECT {} FROM {} WHERE {} = ({})", select_list, QuoteName(t.name_),
                                        QuoteName(kRowIdName), inner));
    ResetOnExit reset{st};
    params.BindTo(st);
    if (!st.Step()) return std::nullopt;
    return ReadRow(st);
  }

  // Neither the range nor the filter is applied, so a bookmark can reach a row outside both.
  std::optional<Row> ReadByRid(Bookmark rid) {
    Statement& st = Prepare(fmt::format("SELECT {} FROM {} WHERE {} = {}", select_list, QuoteName(t.name_),
                                        QuoteName(kRowIdName), backend().Param(1)));
    ResetOnExit reset{st};
    st.Bind(0, std::int64_t{rid});
    if (!st.Step()) return std::nullopt;
    return ReadRow(st);
  }

  // Leaves a window of that single row; later moves read onward from it. The batch size is not
  // changed.
  void StandOn(Row row) {
    window.clear();
    window.push_back(std::move(row));
    pos = 0;
    t.bof_ = t.eof_ = false;
  }

  // After the record `gone` disappeared: on the next record, else on the
  // last one with Eof set, else empty.
  void StandAfter(const Row& gone) {
    batch = kFirstBatch;
    if (auto next = Search(true, &gone, {}, batch)) {
      window = std::move(next->rows);
      pos = next->pos;
      t.bof_ = t.eof_ = false;
      return;
    }
    batch = kFirstBatch;
    if (auto prior = Search(false, &gone, {}, batch)) {
      window = std::move(prior->rows);
      pos = prior->pos;
      t.bof_ = false;
      t.eof_ = true;
      return;
    }
    SetEmpty();
  }

  // Field values become parameters in stored order; a table with no fields uses DEFAULT VALUES.
  // RETURNING gives the new row id, and no returned row is treated as a failed insert.
  Bookmark Insert(const Record& rec) {
    std::string columns, values;
    SqlParams params(backend());
    for (size_t i = 0; i < t.stored_->fields.size(); ++i) {
      columns += (i ? ", " : "") + QuoteName(t.stored_->fields[i].name);
      values += (i ? ", " : "") + params.Add(rec.At(static_cast<int>(i)));
    }
    const std::string sql =
        t.stored_->fields.empty()
            ? fmt::format("INSERT INTO {} DEFAULT VALUES RETURNING {}", QuoteName(t.name_), QuoteName(kRowIdName))
            : fmt::format("INSERT INTO {} ({}) VALUES ({}) RETURNING {}", QuoteName(t.name_), columns, values,
                          QuoteName(kRowIdName));
    Statement& st = Prepare(sql);
    ResetOnExit reset{st};
    params.BindTo(st);
    if (!st.Step()) Fail(fmt::format("The new record of {} was not stored", t.name_));
    return std::get<std::int64_t>(st.Column(0, FieldType::I32));
  }

  // For example, an original {1, "A"} edited to {1, "B"} writes only the second field; when no
  // field changed, nothing is sent. RETURNING shows whether the row still existed.
  void Update(const Row& original, const Record& rec) {
    std::string sets;
    SqlParams params(backend());
    for (size_t i = 0; i < t.stored_->fields.size(); ++i) {
      // Only changed fields are written, so that two workstations editing
      // different fields of one record keep both changes.
      if (rec.At(static_cast<int>(i)) == original.rec.At(static_cast<int>(i))) continue;
      sets += (sets.empty() ? "" : ", ") + QuoteName(t.stored_->fields[i].name) + " = " +
              params.Add(rec.At(static_cast<int>(i)));
    }
    if (sets.empty()) return;
    const std::string rid_param = params.Add(std::int64_t{original.rid});
    Statement& st = Prepare(fmt::format("UPDATE {} SET {} WHERE {} = {} RETURNING {}", QuoteName(t.name_), sets,
                                        QuoteName(kRowIdName), rid_param, QuoteName(kRowIdName)));
    ResetOnExit reset{st};
    params.BindTo(st);
    if (!st.Step()) Fail(fmt::format("The record of {} has been deleted by another user", t.name_));
  }
};

// stored_ starts as a copy of def_; Open replaces it with the structure read from the database.
Table::Table(Database& db, std::string name, TableDef def)
    : db_(&db),
      name_(std::move(name)),
      def_(std::move(def)),
      stored_(std::make_shared<const TableDef>(def_)),
      impl_(new Impl(*this)) {}

Table::~Table() { delete impl_; }

// Only an inactive table can be renamed, since the cached statements name the table.
void Table::SetName(std::string name) {
  if (active()) Fail(fmt::format("Cannot rename the open table {}", name_));
  name_ = std::move(name);
}

void Table::SetDef(TableDef def) {
  if (active()) Fail(fmt::format("Cannot change the structure of the open table {}", name_));
  def_ = std::move(def);
}

// The state must be Browse before First, which refuses an Inactive table through ToBrowse. The
// index is checked against the structure read from the database, not against def_.
void Table::Open() {
  if (active()) return;
  stored_ = std::make_shared<const TableDef>(db_->ReadStructure(name_));
  if (!index_name_.empty() && !stored_->Index(index_name_))
    Fail(fmt::format("Index '{}' not found in table {}", index_name_, name_));
  impl_->Build();
  state_ = TableState::Browse;
  First();
}

void Table::Close() {
  impl_->Reset();
  state_ = TableState::Inactive;
  eof_ = bof_ = true;
}

// While the table is inactive the name is only recorded and checked on Open. While it is open, a
// pending edit is posted, and rebuilding cancels any range before the cursor moves to the first
// record.
void Table::SetIndex(const std::string& index_name) {
  if (!active()) {
    index_name_ = index_name;
    return;
  }
  if (state_ != TableState::Browse) Post();
  const IndexDef* index = index_name.empty() ? nullptr : stored_->Index(index_name);
  if (!index_name.empty() && !index) Fail(fmt::format("Index '{}' not found in table {}", index_name, name_));
  index_name_ = index ? index->name : std::string();
  impl_->Build();
  First();
}

// An empty name means no index and always counts as present; an open table answers from its stored
// structure, a closed one from def_.
bool Table::HasIndex(const std::string& index_name) const {
  return index_name.empty() || (active() ? *stored_ : def_).Index(index_name) != nullptr;
}

namespace {
// Navigation stores a pending edit first, as a data-aware form expects.
void ToBrowse(Table& t, TableState state) {
  if (state == TableState::Inactive) Fail(fmt::format("Table {} is not open", t.name()));
  if (state != TableState::Browse) t.Post();
}
}  // namespace

void Table::First() {
  ToBrowse(*this, state_);
  // With a row Bof is true and Eof false; an empty or fully filtered set sets both through
  // SetEmpty.
  if (impl_->Jump(true, {})) {
    bof_ = true;
    eof_ = false;
  } else {
    impl_->SetEmpty();
  }
}

void Table::Last() {
  ToBrowse(*this, state_);
  if (impl_->Jump(false, {})) {
    bof_ = false;
    eof_ = true;
  } else {
    impl_->SetEmpty();
  }
}

void Table::Next() {
  // The move is the same as CachedNext; Next is only refused while batch read is on.
  if (batch_read_) Fail("Cache is active - should use \"CachedNext\"");
  CachedNext();
}

void Table::CachedNext() {
  ToBrowse(*this, state_);
  // Without a current row only Eof is set; the window is not read.
  if (!impl_->HasCurrent()) {
    eof_ = true;
    return;
  }
  bof_ = false;
  // When no later row passes the filter, Move changes nothing and Eof is set on the last row.
  eof_ = !impl_->Move(true);
}

void Table::Prior() {
  ToBrowse(*this, state_);
  if (!impl_->HasCurrent()) {
    bof_ = true;
    return;
  }
  eof_ = false;
  bof_ = !impl_->Move(false);
}

bool Table::IsEmpty() { return !active() || !impl_->HasCurrent(); }

// Counts the rows within the range alone; the filter is not applied. Returns 0 when the count
// query yields no row.
std::int64_t Table::RecordCount() {
  ToBrowse(*this, state_);
  SqlParams params(db_->backend());
  std::vector<std::string> conds;
  impl_->RangeConditions(params, conds);
  std::string sql = "SELECT count(*) FROM " + QuoteName(name_);
  for (size_t i = 0; i < conds.size(); ++i) sql += (i ? " AND " : " WHERE ") + conds[i];
  Statement& st = impl_->Prepare(sql);
  ResetOnExit reset{st};
  params.BindTo(st);
  if (!st.Step()) return 0;
  return std::get<std::int64_t>(st.Column(0, FieldType::I32));
}

namespace {
void NeedIndex(const Table& t) {
  if (t.index_name().empty()) Fail(fmt::format("Table {} has no current index to search", t.name()));
}
}  // namespace

// The extra condition holds the given key values equal, and its fixed count is the number of
// values given after coercion. empty_apart selects KeyOp::Same instead of Equal. On no match the
// cursor is unchanged and false is returned.
bool Table::FindKey(const std::vector<Value>& key, bool empty_apart) {
  ToBrowse(*this, state_);
  NeedIndex(*this);
  const auto k = impl_->order->CoerceKey(key);
  const KeyOrder& order = *impl_->order;
  const KeyOp op = empty_apart ? KeyOp::Same : KeyOp::Equal;
  const Extra equal{[&](SqlParams& p) { return order.Compare(op, k, p); }, static_cast<int>(k.size())};
  if (!impl_->Jump(true, equal)) return false;
  bof_ = eof_ = false;
  return true;
}

// Stands on the first passing row at or after the key; when there is none, it goes to the last row
// with Eof set, or to an empty set.
void Table::FindNearest(const std::vector<Value>& key) {
  ToBrowse(*this, state_);
  NeedIndex(*this);
  const auto k = impl_->order->CoerceKey(key);
  const KeyOrder& order = *impl_->order;
  if (impl_->Jump(true, Extra{[&](SqlParams& p) { return order.Compare(KeyOp::AtOrAfter, k, p); }})) {
    bof_ = eof_ = false;
    return;
  }
  Last();
  eof_ = true;
}

void Table::SetRange(const std::vector<Value>& start, const std::vector<Value>& end) {
  ToBrowse(*this, state_);
  NeedIndex(*this);
  auto s = impl_->order->CoerceKey(start);
  auto e = impl_->order->CoerceKey(end);
  int pinned = 0;
  while (pinned < static_cast<int>(std::min(s.size(), e.size())) && s[pinned] == e[pinned]) ++pinned;
  impl_->ranged = true;
  impl_->range_start = std::move(s);
  impl_->range_end = std::move(e);
  impl_->pinned = pinned;
  First();
}

void Table::CancelRange() {
  impl_->ClearRange();
  if (active()) First();
}

// The cursor is reread only when filtering is on, since otherwise the filter is not applied.
void Table::SetFilter(RecordFilter filter) {
  filter_ = std::move(filter);
  if (active() && filtered_) First();
}

void Table::SetFiltered(bool on) {
  if (filtered_ == on) return;
  filtered_ = on;
  if (active()) First();
}

// 0 stands for no current row.
Bookmark Table::GetBookmark() const { return impl_->HasCurrent() ? impl_->window[impl_->pos].rid : 0; }

void Table::GotoBookmark(Bookmark bookmark) {
  // The row is read by id alone, so the cursor may land on a row outside the range or failing the
  // filter.
  ToBrowse(*this, state_);
  auto row = impl_->ReadByRid(bookmark);
  if (!row) Fail(fmt::format("Record not found in {} (bookmark {})", name_, bookmark));
  impl_->StandOn(std::move(*row));
}

// n counts rows of the range in index order from 0; a negative n or one past the last row returns
// false with the cursor unchanged.
bool Table::GotoPosition(std::int64_t n) {
  ToBrowse(*this, state_);
  if (filtered_ && filter_) Fail(fmt::format("Table {} is filtered: a position cannot be read directly", name_));
  if (n < 0) return false;
  auto row = impl_->ReadAtOffset(n);
  if (!row) return false;
  impl_->batch = kFirstBatch;
  impl_->StandOn(std::move(*row));
  return true;
}

bool Table::BookmarkValid(Bookmark bookmark) {
  if (!active()) return false;
  return impl_->ReadByRid(bookmark).has_value();
}

// Rereads the current row by id; if it has been deleted meanwhile, the cursor moves on as after a
// delete.
void Table::Refresh() {
  ToBrowse(*this, state_);
  if (!impl_->HasCurrent()) {
    First();
    return;
  }
  const Row current = impl_->window[impl_->pos];
  if (auto row = impl_->ReadByRid(current.rid)) impl_->StandOn(std::move(*row));
  else impl_->StandAfter(current);
}

// The cursor is left where it was: the search keeps its own batch size, and the first passing row
// whose key equals `key` gives the field's value.
std::optional<Value> Table::Lookup(const std::vector<Value>& key, const std::string& field) {
  ToBrowse(*this, state_);
  NeedIndex(*this);
  const int column = stored_->FieldIndex(field);
  if (column < 0) Fail(fmt::format("Field '{}' not found in table {}", field, name_));
  const auto k = impl_->order->CoerceKey(key);
  const KeyOrder& order = *impl_->order;
  int size = kFirstBatch;
  const Extra equal{[&](SqlParams& p) { return order.Compare(KeyOp::Equal, k, p); }, static_cast<int>(k.size())};
  auto found = impl_->Search(true, nullptr, equal, size);
  if (!found) return std::nullopt;
  return found->rows[found->pos].rec.At(column);
}

void Table::SetBatchRead(bool on) { batch_read_ = on; }

const Record& Table::record() const {
  if (impl_->edit && (state_ == TableState::Edit || state_ == TableState::Insert)) return *impl_->edit;
  if (impl_->HasCurrent()) return impl_->window[impl_->pos].rec;
  return impl_->empty;
}

void Table::Set(std::string_view field, Value value) {
  if (state_ != TableState::Edit && state_ != TableState::Insert) Fail("Dataset not in edit or insert mode");
  // edit is set by Append or Edit whenever the state is Edit or Insert, which the check above
  // makes sure of.
  impl_->edit->Set(field, std::move(value));
}

// A pending edit is posted first. The cursor stays on its row until Post rereads the new record.
void Table::Append() {
  ToBrowse(*this, state_);
  impl_->edit = Record(stored_);
  state_ = TableState::Insert;
}

void Table::Insert() { Append(); }

void Table::Edit() {
  if (state_ == TableState::Edit || state_ == TableState::Insert) return;
  ToBrowse(*this, state_);
  // On an empty set, Edit starts an insert instead.
  if (!impl_->HasCurrent()) {
    Append();
    return;
  }
  impl_->edit = impl_->window[impl_->pos].rec;
  state_ = TableState::Edit;
}

void Table::CheckStorable(const Record& rec) const {
  for (size_t i = 0; i < stored_->fields.size(); ++i) {
    if (stored_->fields[i].required && db::IsNull(rec.At(static_cast<int>(i))))
      Fail(fmt::format("Field '{}' must have a value", stored_->fields[i].name));
    CheckFits(stored_->fields[i], rec.At(static_cast<int>(i)), name_);
  }
}

// Fields are matched by name: stored fields missing from the source keep their initial value in
// Record(stored_), and source fields that are not stored are dropped. A record with no values is
// refused unless the table has no fields.
Record Table::StoredCopy(const Record& record) const {
  if (record.values().empty() && !stored_->fields.empty())
    Fail(fmt::format("An empty record cannot be added to {}", name_));
  Record rec(stored_);
  for (size_t i = 0; i < stored_->fields.size(); ++i) {
    const int from = record.def().FieldIndex(stored_->fields[i].name);
    if (from >= 0) rec.SetAt(static_cast<int>(i), record.At(from));
  }
  return rec;
}

void Table::Post() {
  if (state_ != TableState::Edit && state_ != TableState::Insert) return;
  const Record& rec = *impl_->edit;
  // A failed check or write throws before the state changes, so the edit stays pending and can be
  // corrected or cancelled.
  CheckStorable(rec);
  Bookmark rid = 0;
  if (state_ == TableState::Insert) {
    rid = impl_->Insert(rec);
  } else {
    const Row& original = impl_->window[impl_->pos];
    impl_->Update(original, rec);
    rid = original.rid;
  }
  state_ = TableState::Browse;
  impl_->edit.reset();
  // After writing, the row is reread by id so that the cursor shows stored values; if it cannot be
  // read, the cursor goes to the first record.
  auto row = impl_->ReadByRid(rid);
  if (row) impl_->StandOn(std::move(*row));
  else First();
}

void Table::Cancel() {
  if (state_ != TableState::Edit && state_ != TableState::Insert) return;
  state_ = TableState::Browse;
  impl_->edit.reset();
}

void Table::Delete() {
  // A record not yet inserted is only discarded; in Edit the pending changes are dropped and the
  // current row is deleted.
  if (state_ == TableState::Insert) {
    Cancel();
    return;
  }
  Cancel();
  ToBrowse(*this, state_);
  if (!impl_->HasCurrent()) Fail("Cannot perform this operation on an empty dataset");
  const Row current = impl_->window[impl_->pos];
  Statement& st = impl_->Prepare(
      fmt::format("DELETE FROM {} WHERE {} = {}", QuoteName(name_), QuoteName(kRowIdName), db_->backend().Param(1)));
  {
    ResetOnExit reset{st};
    st.Bind(0, std::int64_t{current.rid});
    // Steps until the statement is done, so that the delete runs whatever the backend returns.
    while (st.Step()) {
    }
  }
  // The cursor moves to the next passing row, else to the prior one with Eof set, else to an empty
  // set.
  impl_->StandAfter(current);
}

void Table::AppendRecord(const Record& record) {
  Record rec = StoredCopy(record);
  Append();
  impl_->edit = std::move(rec);
  Post();
}

// Writes the record directly: the state, the cursor and its window are left as they were.
void Table::InsertRecord(const Record& record) {
  if (state_ == TableState::Inactive) Fail(fmt::format("The table {} is not open", name_));
  if (state_ != TableState::Browse) Fail(fmt::format("Records cannot be added to {} while one is edited", name_));
  const Record rec = StoredCopy(record);
  CheckStorable(rec);
  impl_->Insert(rec);
}

void Table::AppendRecords(const std::vector<Record>& records) {
  if (state_ == TableState::Inactive) Fail(fmt::format("The table {} is not open", name_));
  if (state_ != TableState::Browse) Fail(fmt::format("Records cannot be added to {} while one is edited", name_));
  const size_t field_count = stored_->fields.size();
  // An empty list, or a table with no fields, adds nothing.
  if (records.empty() || field_count == 0) return;

  // Each record's values in stored order, coerced to the stored types. The
  // records of a load nearly always share one definition, so the fields are
  // matched by name once per definition rather than once per value.
  const TableDef* mapped = nullptr;
  std::vector<int> source(field_count, -1);
  std::vector<std::vector<Value>> rows;
  rows.reserve(records.size());
  for (const auto& record : records) {
    // Definitions are compared by address, so a different definition object is mapped again even
    // when its fields are the same.
    if (&record.def() != mapped) {
      mapped = &record.def();
      for (size_t i = 0; i < field_count; ++i) source[i] = mapped->FieldIndex(stored_->fields[i].name);
    }
    std::vector<Value> row(field_count);
    for (size_t i = 0; i < field_count; ++i) {
      const FieldDef& field = stored_->fields[i];
      // Stored fields that the source lacks stay default-constructed Values, which are then
      // checked like any other.
      if (source[i] >= 0) row[i] = Coerce(record.At(source[i]), field.type, field.size);
      if (field.required && db::IsNull(row[i])) Fail(fmt::format("Field '{}' must have a value", field.name));
      CheckFits(field, row[i], name_);
    }
    rows.push_back(std::move(row));
  }

  // Only a load large enough to rebuild the indexes needs the count, which
  // costs a walk of the table on a server.
  const long long existing = rows.size() >= Database::kBulkRebuildFrom ? RecordCount() : 0;
  db_->BulkLoad(name_, *stored_, rows, existing);
  // The cursor is reset to the first record so that the loaded rows can be seen.
  First();
}

}  // namespace qv::db
