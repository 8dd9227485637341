#pragma once
// The organisation profile: offices, years, languages, dimension levels,
// currencies and the seed lists that fill the registers of a new accounting.
// Every workstation reads the same profiles from the database (profile_store.h);
// the text form is described in docs/profile-format.md.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv::accounting {

inline constexpr int kLevelCount = 6;          // dimension levels 0..5
inline constexpr int kMinDimLevels = 2;        // accounts and debtors/creditors only
inline constexpr int kMaxDimLevels = 6;        // with department and three dimensions
inline constexpr int kFirstCodeLevel = 2;      // levels below it are never alphanumeric
inline constexpr int kMaxCurrencies = 21;      // index 0 is the native currency
inline constexpr int kLanguageCount = 6;       // entries of the program language list
inline constexpr int kMinYear = 1980;          // the two-digit year of a prefix reads
inline constexpr int kMaxYear = 2079;          // above 79 as 19xx, otherwise as 20xx
inline constexpr int kMaxCodeMaskWidth = 4;    // packed codes hold four characters
inline constexpr int kMaxNumberMaskWidth = 9;  // every 9-digit number fits an i32
inline constexpr int kMaxCurrencyDecimals = 6;

// The program language list: each entry names one language in every program
// language, the columns separated by "|" (column = language number).
const std::array<std::string, kLanguageCount>& ProgramLanguages();
// Name of `language` (0..5) in program language `in_language` (0..5); "" when
// either is out of range.
std::string LanguageName(int language, int in_language);
// Column `language` of a "|"-separated text, trimmed; "" when absent.
std::string TextForLanguage(std::string_view text, int language);

struct Office {
  std::string code;  // 2 characters: organisation + office make 5
  std::string name;
  std::string flags;  // "I" allows importing movements, "E" exporting them
  bool AllowsImport() const;
  bool AllowsExport() const;
  bool operator==(const Office&) const = default;
};

struct Currency {
  std::string code;     // 1..5 characters
  std::string picture;  // display picture such as "###,###.##"
  // Characters after the "." of the picture; 0 without a point.
  int Decimals() const;
  bool operator==(const Currency&) const = default;
};

// Decimals of a display picture: characters after its "."; 0 without one.
int PictureDecimals(std::string_view picture);

struct DimensionLevel {
  std::string caption;        // one caption per program language, separated by "|"
  bool alphanumeric = false;  // keyed by a packed code (levels 2..5 only)
  // Width of the level's numbers or codes: "9" per digit of a numeric level,
  // "A" per character of a code level (at most 4); empty when not given.
  // Used to pad typed numbers and codes to their full width.
  std::string mask;
  bool operator==(const DimensionLevel&) const = default;
};

struct DepartmentSeed {
  std::string key;  // number, or code on an alphanumeric department level
  std::string native_name;
  std::string foreign_name;
  bool operator==(const DepartmentSeed&) const = default;
};

struct AccountGroupSeed {
  std::string native_name;
  std::string foreign_name;
  int group_no = 0;
  bool balance = false;  // kind "B": a balance-sheet group
  bool operator==(const AccountGroupSeed&) const = default;
};

struct DebCredGroupSeed {
  std::string native_name;
  std::string foreign_name;
  int group_no = 0;
  bool operator==(const DebCredGroupSeed&) const = default;
};

struct OrganisationProfile {
  std::string code;  // 3 characters A-Z or 0-9
  std::string name;
  std::vector<Office> offices;
  std::vector<int> years;
  int native_language = 0;  // index into ProgramLanguages()
  int foreign_language = 0;
  int dim_level_count = kMaxDimLevels;
  std::array<DimensionLevel, kLevelCount> levels{};
  std::vector<Currency> currencies;  // at most 21, index 0 native
  std::vector<DepartmentSeed> departments;
  std::vector<AccountGroupSeed> account_groups;
  std::vector<DebCredGroupSeed> debcred_groups;

  // The office with that code (compared without regard to case); nullptr when none.
  const Office* FindOffice(std::string_view office_code) const;
  bool HasYear(int year) const;
  // Organisation code + office code + last two digits of the year.
  std::string Prefix(std::string_view office_code, int year) const;
  // Caption of a level (0..5) in a program language; "" when absent.
  std::string LevelCaption(int level, int language) const;
  bool IsAlphanumeric(int level) const;
  const std::string& NumberMask(int level) const;  // "" for a level out of range
  // Decimals of currency i; 0 for an index without a currency.
  int CurrencyDecimals(int i) const;
  bool operator==(const OrganisationProfile&) const = default;
};

// Accounting prefix of 7 characters: organisation code (3), office code (2),
// last two digits of the year. Codes of other lengths are taken as they are.
std::string AccountingPrefix(std::string_view organisation_code, std::string_view office_code, int year);
// The 7-character accounting prefix test.
bool IsValidPrefix(const std::string& prefix);
// Year from the prefix's last two digits: above 79 is 19xx, otherwise 20xx.
// 0 for a prefix whose last two characters are not digits.
int YearFromPrefix(const std::string& prefix);

// Checks every rule of a profile (lengths, ranges, counts, characters,
// duplicates). The error names the item that is wrong.
Result<void> ValidateProfile(const OrganisationProfile& profile);

// Checks of single items, shared by ValidateProfile and the profile parser:
// each returns what is wrong, or "" when the item is sound.
std::string CheckOrganisationCode(std::string_view code);
std::string CheckOrganisationName(std::string_view name);
std::string CheckOffice(const Office& office);
std::string CheckYear(long long year);
std::string CheckLanguage(long long language);
std::string CheckDimLevelCount(long long count);
std::string CheckLevel(int level, const DimensionLevel& dimension_level);
std::string CheckCurrency(const Currency& currency);
// `department_level` is the profile's level 2 (alphanumeric flag and mask).
std::string CheckDepartmentSeed(const DepartmentSeed& seed, const DimensionLevel& department_level);
std::string CheckGroupSeed(std::string_view native_name, std::string_view foreign_name, long long group_no);

}  // namespace qv::accounting
