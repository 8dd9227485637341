#pragma once
// Movement transfer between offices: a locked month's account movements,
// summed per account and dimension combination, go into a transfer file; the
// receiving office books the file as one voucher of imported lines.
#include <cstdint>
#include <string>
#include <vector>

#include "accounting/accounting.h"
#include "base/error.h"

namespace qv::transfer {

// The transfer file's name for an accounting prefix and month:
// prefix + "#.X" + two-digit month.
std::string MovementFileName(const std::string& prefix, int month);
// The prefix of another office's accounting: its office code in place of ours.
std::string OfficePrefix(const std::string& prefix, const std::string& office_code);

struct ExportOutcome {
  std::string path;
  int records = 0;
  // False when the movements did not add up to zero; the error was shown and
  // the file was still written.
  bool balanced = true;
};

// Writes the movements of `month` (1..13) to `folder` under MovementFileName.
// Needs a user with accounts rights; only locked months are exported. The
// work table tblImpExp holds the sums; rows that add up to 0 are left out.
// The file is written under a temporary name and renamed when complete, so
// an interrupted export leaves nothing under the final name. With
// `debug_folder` not empty the records are also written to EXPORT.CSV there.
// Errors: "Cannot create transfer file ...", "No vouchers registered for this
// period!\nExport aborted." and the refusals of rights and month.
Result<ExportOutcome> ExportMovements(accounting::Accounting& acc, const std::string& folder, int month,
                                      const std::string& debug_folder = {});

// The description shown before an import; "Cannot open transfer file ..."
// or kCorrupted + reason when the file cannot be read.
Result<std::vector<std::string>> DescribeMovementFile(const std::string& path);

struct ImportOptions {
  // Books a file that was imported before once more.
  bool force = false;
  // Where IMPORT.CSV goes; empty writes none.
  std::string debug_folder;
  // When not 0, the month the file must hold (the one its name says).
  int month = 0;
};

struct ImportOutcome {
  std::int64_t voucher_no = 0;
  int lines = 0;
  std::string office_name;
  int month = 0;
};

// Checks the whole file (kCorrupted + reason on any fault, amounts balancing
// included), that it belongs to this organisation and year, that its month
// is not locked here and that it was not imported before (unless forced);
// then books it in one database transaction as a voucher dated the month's
// last day, numbered above the highest voucher, every line marked imported,
// and remembers the file's fingerprint with the voucher. Needs accounts rights.
// The rights an import needs, checked before the file is even read.
Result<void> MayImportMovements(const accounting::Accounting& acc);

Result<ImportOutcome> ImportMovements(accounting::Accounting& acc, const std::string& path,
                                      const ImportOptions& options = {});

// "Successfully imported account movements." and the advice to print it.
std::string ImportSuccessText();

}  // namespace qv::transfer
