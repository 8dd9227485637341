/*
 * Reads, checks and writes the report generator's files. ParseFilterFile turns "%%name%%" token
 * lines and entry lines into four filter lists and can record each entry's line number.
 * CheckFilterFileEntries uses those line numbers to name the file, line and entry when an entry
 * does not fit its level's mask or names no record. The writers only build a text: filter lists,
 * budget list or corporate file. They hand it to WriteFileReplacing, which writes a temporary file
 * and renames it onto the target.
 */
#include "reports/report_files.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "accounting/display_currency.h"
#include "accounting/display_texts.h"
#include "accounting/key_codes.h"
#include "base/input_file.h"
#include "base/text.h"
#include "db/table.h"
#include "reports/own_cursor.h"
#include "reports/report_request.h"
#include "fmt/format.h"
#include "reports/report_request.h"

namespace qv::reports {
namespace {

// The budget master columns of the four filter lists, indexed like them: entry k holds the number
// of level k + 2, which BudgetListText converts with NumberToKeyText(k + 2, ...).
constexpr const char* kDimFields[] = {"DeptNo", "Dim1No", "Dim2No", "Dim3No"};

// InputFileProblem is asked first so its own message is shown. The file is then read in binary
// mode, so '\r' bytes reach ParseFilterFile, which strips them.
Result<std::string> ReadWhole(const std::string& path) {
  if (const auto problem = InputFileProblem(path); !problem.empty()) return Error{"Cannot open the file: " + problem + "."};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"Cannot open the file " + path + "."};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// fmt leaves '%' untouched, so each list starts with a line such as "%%FiltDepts%%" followed by
// one entry per line. An empty entry would vanish on reading, since the parser skips empty lines.
std::string FilterFileText(const FilterLists& lists) {
  std::string out;
  for (int k = 0; k < recalc::kFilterLists; ++k) {
    out += fmt::format("%%{}%%\n", kFilterListNames[k]);
    for (const auto& entry : lists[k]) out += entry + "\n";
  }
  return out;
}

Result<FilterLists> ParseFilterFile(std::string_view text, FilterLines* lines) {
  FilterLists lists;
  if (lines) *lines = {};
  // current stays -1 until a token line is met, and any entry line before that is refused.
  int current = -1;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Dropping a trailing '\r' makes files with CRLF line ends parse the same as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.rfind("%%", 0) == 0) {
      // The name is everything between the leading and trailing two characters, so "%%FiltDim1%%"
      // gives "FiltDim1". A token line shorter than four characters gives an empty name, which
      // matches no list and is refused.
      const std::string name = line.size() >= 4 ? line.substr(2, line.size() - 4) : "";
      // A token naming a list already seen switches back to it, and its further entries are
      // appended.
      current = -1;
      for (int k = 0; k < recalc::kFilterLists; ++k)
        if (name == kFilterListNames[k]) current = k;
      if (current < 0) return Error{"Cannot find listbox " + name};
      continue;
    }
    if (current < 0) return Error{"Listbox name token (%%) not found"};
    lists[current].push_back(line);
    // number counts every line read, skipped empty lines included, so the recorded number is the
    // line as an editor shows it.
    if (lines) (*lines)[current].push_back(number);
  }
  return lists;
}

Result<FilterLists> ReadFilterFile(const std::string& path, FilterLines* lines) {
  auto text = ReadWhole(path);
  if (!text) return Error{text.error()};
  return ParseFilterFile(*text, lines);
}

std::string FilterEntryProblem(std::string_view entry, bool code_level, std::size_t width) {
  if (entry == kAllEntry || entry == kOnlyEmptyEntry) return "";
  for (char c : entry)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "holds a control character";
  // The key ends at the first space. An entry that starts with a space therefore has an empty key
  // and is refused as naming no record.
  const std::string key = text::Trim(entry.substr(0, entry.find(' ')));
  if (key.empty()) return "names no record";
  if (code_level) {
    // Code levels measure the key with text::Length; number levels below use key.size(), which is
    // safe for digits only.
    if (text::Length(key) > width) return fmt::format("is a code longer than {} characters", width);
    return "";
  }
  // With width 4, "12345 Sales" is refused as a number of more than 4 digits and "12a" as no
  // record number.
  if (key.find_first_not_of("0123456789") != std::string::npos) return "is no record number";
  if (key.size() > width) return fmt::format("is a number of more than {} digits", width);
  return "";
}

Result<void> CheckFilterFileEntries(accounting::Accounting& acc, const std::string& path, const FilterLists& lists,
                                    const FilterLines& lines) {
  for (int k = 0; k < recalc::kFilterLists; ++k) {
    const int level = recalc::kFirstFilterLevel + k;
    const bool code_level = acc.codes().IsAlphaLevelNo(level);
    const std::string& mask = acc.profile().NumberMask(level);
    // The mask length is the width, so a five-character mask allows five digits or characters.
    // Without a mask, the code or number maximum applies.
    const std::size_t width =
        !mask.empty() ? mask.size() : code_level ? accounting::kMaxCodeMaskWidth : accounting::kMaxNumberMaskWidth;
    for (std::size_t i = 0; i < lists[k].size(); ++i) {
      const std::string& entry = lists[k][i];
      const int line = i < lines[k].size() ? lines[k][i] : 0;
      const auto refuse = [&](const std::string& why) -> Result<void> {
        std::string shown;
        // Control characters are written as \xNN escapes, so the message stays on one line.
        for (char c : entry)
          shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f
                       ? fmt::format("\\x{:02x}", static_cast<unsigned char>(c))
                       : std::string(1, c);
        return Error{fmt::format("{} line {}: {} entry \"{}\" {}", path, line, kFilterListNames[k], shown, why)};
      };
      // ShowLevelControls takes the list index, not the level. Only a non-empty list of an unused
      // level reaches this refusal.
      if (!acc.codes().ShowLevelControls(k))
        return refuse("is for a level this accounting does not use");
      if (const auto problem = FilterEntryProblem(entry, code_level, width); !problem.empty()) return refuse(problem);
      if (entry == kAllEntry || entry == kOnlyEmptyEntry) continue;
      const auto number = FilterEntryNumber(acc, level, entry);
      // The entry must both convert to a number and be found under that number in its level's
      // table through idxNo.
      if (!number || !acc.codes().Cursor(LedgerComponent(level), "idxNo")->FindKey({db::Value(*number)}))
        return refuse(fmt::format("names no {} of this accounting",
                                  text::Lower(acc.codes().LevelCaption(acc.state.prog_lang, level, false))));
    }
  }
  return Ok();
}

Result<void> WriteFilterFile(const std::string& path, const FilterLists& lists) {
  return WriteFileReplacing(path, FilterFileText(lists));
}

std::string ExportFilterPath(const std::string& folder, const std::string& prefix) {
  return (std::filesystem::path(folder) / (prefix + ".EXP")).string();
}

Result<void> WriteFileReplacing(const std::string& path, std::string_view content) {
  // The process id keeps two running processes apart. Placing the temporary file beside `path`
  // keeps the rename within one folder.
  const std::string tmp = path + ".tmp" + std::to_string(::getpid());
  const auto refuse = [&](const std::string& why) -> Result<void> {
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    return Error{"Cannot write the file " + path + ": " + why};
  };
  {
    // The stream is closed when this block ends, before the rename touches the target.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return refuse("the folder cannot be written to.");
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.flush()) return refuse("the disk refused the data.");
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  // refuse also removes the temporary file, so no ".tmp" file is left behind after any failure.
  if (ec) return refuse(ec.message() + ".");
  return Ok();
}

std::string CsvField(std::string_view text) {
  // Text without ';', '"', CR or LF is copied as it is. say "hi" becomes "say ""hi""" with its
  // quotes doubled and the whole field quoted.
  if (text.find_first_of(";\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string BudgetListText(accounting::Accounting& acc) {
  // Only levels in use get a column, both in the header and in every row, so the columns stay
  // aligned.
  std::vector<int> levels;
  for (int k = 0; k < recalc::kFilterLists; ++k)
    if (acc.codes().ShowLevelControls(k)) levels.push_back(k);
  std::string out;
  // List index k stands for level k + 2, as in kDimFields.
  for (int k : levels) out += CsvField(acc.codes().LevelCaption(acc.state.prog_lang, k + 2, false)) + ";";
  // Each row ends with ";" after the total, which leaves the Notes column empty.
  out += "Budget Name;Responsible;Budget total;Notes\n";
  auto cursor = OwnCursor(acc, "tblBudgetM", "idxAllDims");
  auto& masters = *cursor;
  const std::string name_field = acc.codes().NameFieldName("tblBudgetM");
  for (masters.First(); !masters.Eof(); masters.Next()) {
    const db::Record& m = masters.record();
    // A budget with no number on a level gets an empty field there.
    for (int k : levels)
      out += CsvField(m.IsNull(kDimFields[k]) ? "" : acc.codes().NumberToKeyText(k + 2, m.AsInt(kDimFields[k]))) + ";";
    // The total uses the decimals of currency 0 from the profile, so 1234.5 with two decimals
    // prints as 1234.50.
    out += CsvField(m.AsString(name_field)) + ";" + CsvField(m.AsString("Responsible")) + ";" +
           fmt::format("{:.{}f}", m.AsFloat("Result"), acc.profile().CurrencyDecimals(0)) + ";\n";
  }
  return out;
}

Result<void> WriteBudgetList(accounting::Accounting& acc, const std::string& path) {
  return WriteFileReplacing(path, BudgetListText(acc));
}

std::string CorporateFileText(accounting::Accounting& acc) {
  std::string out = "Kontonr.;Kontonavn;Budsjett\n";
  auto cursor = OwnCursor(acc, "tblCorporate", "idxNo");
  auto& corporate = *cursor;
  for (corporate.First(); !corporate.Eof(); corporate.Next()) {
    const db::Record& r = corporate.record();
    const double sum = r.AsFloat("BudgetSum");
    // The account number is printed as a plain integer. The name and the formatted sum pass
    // through CsvField, so a sum holding ';' gets quoted.
    out += std::to_string(r.AsInt("No")) + ";" + CsvField(acc.display_texts().NameText("tblCorporate", r)) + ";" +
           (sum == 0.0 ? "" : CsvField(acc.display_currency().FormatAmount(sum))) + "\n";
  }
  // The closing line leaves the first two fields empty and puts a spreadsheet sum formula over
  // C2:C130 in the third, Budsjett, column.
  return out + ";;=Sum(C2:c130)\n";
}

Result<void> WriteCorporateFile(accounting::Accounting& acc, const std::string& path) {
  return WriteFileReplacing(path, CorporateFileText(acc));
}

}  // namespace qv::reports
