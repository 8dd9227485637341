#pragma once
// A cursor over one stored table: current index, key range, switchable record
// filter, navigation, bookmarks and record editing. Several Table objects may
// be open on the same stored table; each is an independent cursor. Records
// are read lazily in batches in index order, so a cursor over millions of
// records costs only the rows it touches.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/record.h"

namespace qv::db {

enum class TableState { Inactive, Browse, Edit, Insert };

using Bookmark = std::int64_t;
using RecordFilter = std::function<bool(const Record&)>;

class Table {
 public:
  // `def` is the table's defined structure (from the catalogue); `db` is not owned.
  Table(Database& db, std::string name, TableDef def);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  Database& database() const { return *db_; }
  const std::string& name() const { return name_; }
  // Renames the cursor's table (only while closed): the same component serves
  // the tables of another accounting.
  void SetName(std::string name);
  const TableDef& def() const { return def_; }
  // The defined structure may change while closed (after an upgrade).
  void SetDef(TableDef def);

  // Opens the stored table. Throws EngineError 10024 when it does not exist.
  void Open();
  void Close();  // cancels pending edits
  bool active() const { return state_ != TableState::Inactive; }

  // --- indexes; "" orders by the physical record order ---
  // Throws EngineError (general code) for an index the stored table lacks.
  void SetIndex(const std::string& index_name);
  const std::string& index_name() const { return index_name_; }
  bool HasIndex(const std::string& index_name) const;

  // --- navigation within the range and the filter ---
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty();
  // Records within the current range, the filter not applied.
  std::int64_t RecordCount();
  // Exact search on the leading fields of the current index; on success the
  // cursor stands on the first matching record, else it does not move. The
  // index compares an empty number like 0; `empty_apart` keeps them apart,
  // for where an empty dimension and dimension 0 are different keys.
  bool FindKey(const std::vector<Value>& key, bool empty_apart = false);
  // Positions on the first record whose key is >= the given leading values,
  // or at the end (Eof) when there is none.
  void FindNearest(const std::vector<Value>& key);
  // Inclusive range on the leading fields of the current index; applies at once
  // and positions on the first record. Changing the index cancels the range.
  void SetRange(const std::vector<Value>& start, const std::vector<Value>& end);
  void CancelRange();
  void SetFilter(RecordFilter filter);
  void SetFiltered(bool on);
  bool filtered() const { return filtered_; }
  Bookmark GetBookmark() const;
  // Throws EngineError (general code) when the record no longer exists.
  void GotoBookmark(Bookmark bookmark);
  bool BookmarkValid(Bookmark bookmark);
  // Positions on the n-th record (0-based) of the current index and range, in
  // one request whatever n is. Returns false and does not move when n lies
  // outside 0 .. RecordCount() - 1. A switched-on record filter cannot be
  // counted by the engine: then it throws EngineError (general code).
  bool GotoPosition(std::int64_t n);
  // Re-reads the current record and its neighbours from the database.
  void Refresh();
  // Looks up `field` of the first record with the given leading key values on
  // the current index, without moving the cursor.
  std::optional<Value> Lookup(const std::vector<Value>& key, const std::string& field);

  // Batch reading: many records per request, the batch limited to 65500 bytes.
  // While on, Next is refused and CachedNext must be used.
  void SetBatchRead(bool on);
  bool batch_read() const { return batch_read_; }
  void CachedNext();

  // --- the current record ---
  TableState state() const { return state_; }
  const Record& record() const;
  bool HasField(std::string_view name) const { return def_.FieldIndex(std::string(name)) >= 0; }
  const Value& Get(std::string_view field) const { return record().Get(field); }
  std::int64_t AsInt(std::string_view field) const { return record().AsInt(field); }
  double AsFloat(std::string_view field) const { return record().AsFloat(field); }
  std::string AsString(std::string_view field) const { return record().AsString(field); }
  bool AsBool(std::string_view field) const { return record().AsBool(field); }
  Bytes AsBytes(std::string_view field) const { return record().AsBytes(field); }
  bool IsNull(std::string_view field) const { return record().IsNull(field); }
  // Only in Edit or Insert state; otherwise throws EngineError (general code).
  void Set(std::string_view field, Value value);
  void Clear(std::string_view field) { Set(field, Value{}); }

  // --- editing ---
  void Append();  // new empty record (Insert state)
  void Insert();  // same as Append: the position of a new record is its key
  void Edit();    // current record into Edit state
  void Post();    // stores the edited or new record and stands on it
  void Cancel();  // drops the changes
  void Delete();  // deletes the current record and moves to the next one
  // Appends and posts a complete record.
  void AppendRecord(const Record& record);
  // Stores a complete record (fields matched by name) in one statement and
  // leaves the cursor where it stood, for callers that do not read the
  // record back. Must run while browsing.
  void InsertRecord(const Record& record);
  // Stores many records at once (fields matched by name), several rows per
  // statement; for loads and copies. Must run while browsing; the cursor then
  // stands on the first record. Required fields are checked before anything
  // is written, so a bad record leaves the table unchanged.
  void AppendRecords(const std::vector<Record>& records);

 private:
  // `record`'s fields matched by name onto the stored structure; an empty
  // record is refused.
  Record StoredCopy(const Record& record) const;
  // Refuses a record with a required field empty or a value its field cannot hold.
  void CheckStorable(const Record& rec) const;
  struct Impl;
  Database* db_;
  std::string name_;
  TableDef def_;
  // The stored structure read when opening; the records read through the
  // cursor share it, so a record copied out outlives the cursor safely.
  std::shared_ptr<const TableDef> stored_;
  std::string index_name_;
  TableState state_ = TableState::Inactive;
  bool eof_ = true;
  bool bof_ = true;
  bool filtered_ = false;
  bool batch_read_ = false;
  RecordFilter filter_;
  Impl* impl_ = nullptr;
};

}  // namespace qv::db
