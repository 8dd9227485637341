#pragma once
// The catalogue of the 25 tables of an accounting: letters, descriptions,
// display names and the field and index definitions that drive table
// creation, structure comparison, dumps, record copies and backups.
#include <string>
#include <vector>

#include "db/database.h"
#include "db/types.h"

namespace qv::catalogue {

struct TableSpec {
  int position;              // catalogue order 0..24
  char letter;               // table letter: name = accounting prefix + letter
  std::string component;     // "tblAccount"
  std::string description;   // "Accounts"
  std::string display_name;  // name used in messages
  int dimension_level;       // 2..5 for the department and dimension tables, else -1
  db::TableDef def;
};

// All 25 tables in catalogue order.
const std::vector<TableSpec>& Tables();
// By component name ("tblAccount") or letter; nullptr when unknown.
const TableSpec* ByComponent(const std::string& component);
const TableSpec* ByLetter(char letter);
// The table of a stored table name (7-character accounting prefix + letter);
// nullptr for a name of any other length or an unknown letter.
const TableSpec* ByTableName(const std::string& table_name);
// Catalogue description for a letter (compared after upper-casing); "" when unknown.
std::string TableDescription(char letter);

// Does the table take part in an accounting with this dimension level count (2..6)?
bool TakesPart(const TableSpec& entry, int dim_level_count);
// Names prefix + letter of every table in use, in catalogue order.
std::vector<std::string> AccountingTableNames(const std::string& prefix, int dim_level_count);
// Backup list: catalogue positions 1 .. 18 + c; transfer list: 9 .. 18 + c.
std::vector<std::string> BackupTableNames(const std::string& prefix, int dim_level_count);
std::vector<std::string> TransferTableNames(const std::string& prefix, int dim_level_count);

// The order in which tables are created: 1, 2, 3, A, B, C, ... X, Z.
const std::string& CreationOrder();

// Creates the requested tables (names prefix + letter in `names`, compared
// without regard to letter case, or every table when `all`), in creation
// order, replacing existing ones. A failure throws qv::EngineError with code
// engine_code::kCreateFailed and the text "Error creating table"; tables
// created before it remain.
void CreateAccountingTables(db::Database& db, const std::string& prefix, const std::vector<std::string>& names,
                            bool all);

// Definition of an in-memory working table ("mtblAccount", "mtblDim",
// "mtblTransReport", "tblExport", ...): the fields of the stored table it
// mirrors, with the differences the working table needs (names of 30
// characters in mtblExpGrp, no Description and Investment in mtblAccReport,
// the report indexes of mtblTransReport, the own fields of tblExport).
// nullptr for an unknown name. The definitions live as long as the program.
const db::TableDef* MemoryTableDef(const std::string& memory_component);

}  // namespace qv::catalogue
