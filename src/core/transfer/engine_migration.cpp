/*
 * Copies a whole database into another one, accounting by accounting. MigrateDatabase sorts the
 * source's tables into groups by prefix (PrefixOfTable) and then its key/value entries into those
 * same groups (PrefixOfKey, which only recognises prefixes that already have a group). It checks
 * the target with Conflict before writing and copies each group in one target transaction. A
 * Fingerprint of every table is recorded as its rows pass through CopyTable, and afterwards each
 * table is fingerprinted again from the target with FingerprintOf, so both fingerprints must come
 * from the same TableFileWriter encoding.
 */
#include "transfer/engine_migration.h"

#include <fmt/format.h>

#include <map>

#include "catalogue/catalogue.h"
#include "db/table.h"
#include "transfer/table_file.h"

namespace qv::transfer {
namespace {

// The most rows one call of the ReplaceTable callback adds, so a table is handed over in pieces
// rather than at once.
constexpr std::size_t kRowsPerChunk = 5000;

// The tables and store entries copied in one transaction; the group of
// prefix "" holds what belongs to no accounting.
struct Group {
  std::vector<std::string> tables;
  std::vector<std::string> meta_keys;
};

// A table the catalogue recognises belongs to the accounting named by its first seven characters;
// any other table falls into the "" group.
std::string PrefixOfTable(const std::string& name) {
  return catalogue::ByTableName(name) ? name.substr(0, 7) : std::string();
}

// "posted-file-voucher/DEM0126/..." belongs to DEM0126 when that accounting is copied.
std::string PrefixOfKey(const std::string& key, const std::map<std::string, Group>& groups) {
  // The prefix is the segment between the first and second '/', or all after the first '/' when
  // there is no second; a key without '/', or whose segment names no group, goes to "".
  const auto first = key.find('/');
  if (first == std::string::npos) return {};
  const auto second = key.find('/', first + 1);
  const std::string prefix =
      key.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  return !prefix.empty() && groups.contains(prefix) ? prefix : std::string();
}

// The digest of a table file of the rows, to compare two copies.
struct Fingerprint {
  std::uint64_t records = 0;
  std::uint64_t digest = 0;
};

Fingerprint FingerprintOf(db::Database& db, const std::string& table, const db::TableDef& def) {
  // The sink discards the bytes and reports success; only the writer's digest and the row count
  // are kept.
  TableFileWriter writer([](const std::uint8_t*, std::size_t) { return true; }, table, def, 0);
  Fingerprint f;
  db.ScanRows(table, def, [&](const std::vector<db::Value>& values) {
    writer.Row(values);
    ++f.records;
  });
  f.digest = writer.digest();
  return f;
}

// Copies one table in the running transaction of the target.
Fingerprint CopyTable(db::Database& source, db::Database& target, const std::string& table) {
  const db::TableDef def = source.ReadStructure(table);
  db::Table cursor(source, table, def);
  cursor.Open();
  cursor.First();
  // The fingerprint is taken from the rows as read from the source, before the target stores them,
  // so the later read-back compares against what the source held.
  TableFileWriter writer([](const std::uint8_t*, std::size_t) { return true; }, table, def, 0);
  Fingerprint f;
  // Each call appends up to kRowsPerChunk rows from the cursor and answers false once it added
  // none, which ends the copy.
  target.ReplaceTable(table, def, [&](std::vector<std::vector<db::Value>>& rows) {
    while (!cursor.Eof() && rows.size() < kRowsPerChunk) {
      rows.push_back(cursor.record().values());
      writer.Row(rows.back());
      ++f.records;
      cursor.Next();
    }
    return !rows.empty();
  });
  f.digest = writer.digest();
  return f;
}

std::optional<std::string> Conflict(db::Database& source, db::Database& target,
                                    const std::map<std::string, Group>& groups) {
  // Runs before any write, so a refusal leaves the target untouched; an entry the target already
  // holds with the same value is no conflict.
  for (const auto& [prefix, group] : groups) {
    for (const auto& table : group.tables)
      if (target.TableExists(table))
        return fmt::format("The target already holds the table {}; nothing was copied.", table);
    for (const auto& key : group.meta_keys)
      if (auto there = target.GetMeta(key); there && there != source.GetMeta(key))
        return fmt::format("The target already holds \"{}\" with another value; nothing was copied.", key);
  }
  return std::nullopt;
}

}  // namespace

// True only when the store matched and every table matched; with no tables the store's result
// decides alone.
bool MigrationReport::Identical() const {
  if (!meta_identical) return false;
  for (const auto& t : tables)
    if (!t.identical) return false;
  return true;
}

Result<MigrationReport> MigrateDatabase(db::Database& source, db::Database& target, Progress& progress) {
  if (source.Location() == target.Location()) return Error{"The source and the target are the same database."};
  // Lives until the function returns, so the grouping, the copy and the final store comparison all
  // read the source inside this one transaction.
  db::Transaction snapshot(source);
  std::map<std::string, Group> groups;
  // Made up front so entries of no accounting have a group even when every table has a prefix; as
  // the smallest key of the map it is copied first.
  groups[""];
  for (const auto& table : source.TableNames()) groups[PrefixOfTable(table)].tables.push_back(table);
  // Keys are grouped after the tables because PrefixOfKey only accepts prefixes already present in
  // groups.
  for (const auto& key : source.MetaKeys("")) groups[PrefixOfKey(key, groups)].meta_keys.push_back(key);
  if (auto conflict = Conflict(source, target, groups)) return Error{*conflict};

  MigrationReport report;
  std::map<std::string, Fingerprint> copied;
  long long total = 0;
  for (const auto& [prefix, group] : groups) total += static_cast<long long>(group.tables.size());
  progress.Start("Copying the accountings to " + target.Location(), total);
  long long done = 0;
  // The order std::map gives: "" first, then the prefixes alphabetically, which is also the order
  // of report.accountings.
  for (const auto& [prefix, group] : groups) {
    db::Transaction tx(target);
    for (const auto& key : group.meta_keys) target.SetMeta(key, *source.GetMeta(key));
    for (const auto& table : group.tables) {
      progress.Step(done++, "Copying " + table);
      copied[table] = CopyTable(source, target, table);
    }
    // Reached only after all the group's entries and tables were written; a failure that
    // propagates earlier leaves this group uncommitted.
    tx.Commit();
    report.meta_keys += static_cast<long long>(group.meta_keys.size());
    if (!prefix.empty()) report.accountings.push_back(prefix);
  }
  progress.Finish();

  // Both copies read back: the target's rows as it stores them now.
  progress.Start("Comparing the copies", total);
  done = 0;
  for (const auto& [table, from_source] : copied) {
    progress.Step(done++, "Comparing " + table);
    // An equal digest needs the same records in the same order with the same values, as
    // TableFileWriter encodes them.
    const auto in_target = FingerprintOf(target, table, target.ReadStructure(table));
    report.tables.push_back({table, from_source.records,
                             in_target.records == from_source.records && in_target.digest == from_source.digest});
  }
  report.meta_identical = true;
  // A missing target entry compares unequal to a present source entry, so it also clears the flag.
  for (const auto& key : source.MetaKeys(""))
    if (target.GetMeta(key) != source.GetMeta(key)) report.meta_identical = false;
  progress.Finish();
  return report;
}

}  // namespace qv::transfer
