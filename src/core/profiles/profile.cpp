/*
 * Validates an organisation profile and answers lookups on it. ValidateProfile runs the scalar
 * checks, then each dimension level, then the office, year and currency lists, then the department
 * and group seeds. It stops at the first problem and returns it with the "Organisation profile: "
 * prefix. Each Check function returns an empty string for an acceptable value and a message
 * otherwise, so it can also be called alone. The remaining functions derive language names from
 * per-language columns, currency decimals from pictures, and the accounting prefix from
 * organisation code, office code and year.
 */
#include "profiles/profile.h"

#include <set>

#include "base/text.h"
#include "fmt/format.h"

namespace qv::accounting {
namespace {

constexpr size_t kMaxOrganisationName = 60;
constexpr size_t kMaxOfficeName = 60;
constexpr size_t kMaxCaption = 300;
constexpr size_t kMaxCurrencyCode = 5;
constexpr size_t kMaxPicture = 24;
constexpr size_t kMaxDepartmentName = 50;  // width of the department name fields
constexpr size_t kMaxGroupName = 30;       // width of the group name fields
constexpr long long kMaxGroupNo = 32767;   // group numbers are 16-bit

// Code characters are uppercase A-Z and digits only; IsAsciiAlnum also admits lowercase letters.
bool IsCodeChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool IsAsciiAlnum(char c) { return IsCodeChar(c) || (c >= 'a' && c <= 'z'); }

bool HasControl(std::string_view s) {
  // The cast keeps bytes of multibyte UTF-8 characters (0x80 and up) out of the test, so only
  // ASCII control bytes and DEL are refused.
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

// Problems of a free text; `pipe_allowed` for texts that hold per-language columns.
std::string CheckText(std::string_view what, std::string_view s, size_t max_chars, bool required,
                      bool pipe_allowed = false) {
  // The checks run in a fixed order and only the first problem is reported, so an over-long text
  // that also holds a control character is reported as too long.
  if (required && s.empty()) return fmt::format("{} is missing", what);
  if (text::Length(s) > max_chars) return fmt::format("{} is longer than {} characters", what, max_chars);
  if (HasControl(s)) return fmt::format("{} holds a control character", what);
  if (!pipe_allowed && s.find('|') != std::string_view::npos) return fmt::format("{} must not contain \"|\"", what);
  // Comparing the text with its trimmed form refuses any leading or trailing blank while allowing
  // blanks inside.
  if (text::Trim(s) != s) return fmt::format("{} begins or ends with blanks", what);
  return {};
}

std::string CheckCodeText(std::string_view what, std::string_view code, size_t length) {
  // Both the exact length and the character set must hold: with length 3, "AB1" passes while "ab1"
  // and "AB" fail.
  bool ok = code.size() == length;
  for (char c : code) ok = ok && IsCodeChar(c);
  if (!ok) return fmt::format("{} \"{}\" must be {} characters A-Z or 0-9", what, code, length);
  return {};
}

std::string CheckMask(int level, const DimensionLevel& l) {
  if (l.mask.empty()) return {};
  // A numeric level's mask consists of '9' and an alphanumeric level's of 'A', each with its own
  // maximum width; an empty mask passes.
  char unit = l.alphanumeric ? 'A' : '9';
  size_t max = l.alphanumeric ? kMaxCodeMaskWidth : kMaxNumberMaskWidth;
  for (char c : l.mask)
    if (c != unit)
      return fmt::format("number mask \"{}\" of level {} must consist of \"{}\" only{}", l.mask, level, unit,
                         l.alphanumeric ? "" : " (the level is not alphanumeric)");
  // Characters are checked before width, so a mask with a wrong character is reported for that
  // even when it is also too wide.
  if (l.mask.size() > max) return fmt::format("number mask \"{}\" of level {} is wider than {}", l.mask, level, max);
  return {};
}

Result<void> Fail(const std::string& message) { return Error{"Organisation profile: " + message}; }

Result<void> ValidateLists(const OrganisationProfile& p) {
  if (p.offices.empty()) return Fail("no office is given");
  std::set<std::string> seen;
  for (const auto& o : p.offices) {
    if (auto e = CheckOffice(o); !e.empty()) return Fail(e);
    // Office codes are compared exactly; CheckOffice has already limited them to A-Z and 0-9, so
    // case cannot hide a duplicate.
    if (!seen.insert(o.code).second) return Fail(fmt::format("office code \"{}\" is given twice", o.code));
  }
  if (p.years.empty()) return Fail("no year is given");
  std::set<int> years;
  for (int y : p.years) {
    if (auto e = CheckYear(y); !e.empty()) return Fail(e);
    if (!years.insert(y).second) return Fail(fmt::format("year {} is given twice", y));
  }
  if (p.currencies.empty()) return Fail("no native currency is given");
  if (p.currencies.size() > static_cast<size_t>(kMaxCurrencies))
    return Fail(fmt::format("more than {} currencies", kMaxCurrencies));
  seen.clear();
  for (const auto& c : p.currencies) {
    if (auto e = CheckCurrency(c); !e.empty()) return Fail(e);
    // Currency codes have no case rule of their own, so they are compared uppercased: "eur" after
    // "EUR" counts as a duplicate.
    if (!seen.insert(text::Upper(c.code)).second)
      return Fail(fmt::format("currency code \"{}\" is given twice", c.code));
  }
  return Ok();
}

Result<void> ValidateSeeds(const OrganisationProfile& p) {
  std::set<std::string> keys;
  for (const auto& d : p.departments) {
    if (auto e = CheckDepartmentSeed(d, p.levels[2]); !e.empty()) return Fail(e);
    // The dereference relies on CheckDepartmentSeed having accepted a numeric key as a number.
    // Numbers compare by value, so "007" and "7" collide, while codes compare uppercased.
    std::string key = p.levels[2].alphanumeric ? text::Upper(d.key) : std::to_string(*text::ParseInt(d.key));
    if (!keys.insert(key).second) return Fail(fmt::format("department \"{}\" is given twice", d.key));
  }
  std::set<int> groups;
  for (const auto& g : p.account_groups) {
    if (auto e = CheckGroupSeed(g.native_name, g.foreign_name, g.group_no); !e.empty()) return Fail(e);
    if (!groups.insert(g.group_no).second) return Fail(fmt::format("account group {} is given twice", g.group_no));
  }
  // Account groups and debtor/creditor groups are checked as separate lists, so one number may
  // appear once in each.
  groups.clear();
  for (const auto& g : p.debcred_groups) {
    if (auto e = CheckGroupSeed(g.native_name, g.foreign_name, g.group_no); !e.empty()) return Fail(e);
    if (!groups.insert(g.group_no).second)
      return Fail(fmt::format("debtor/creditor group {} is given twice", g.group_no));
  }
  return Ok();
}

}  // namespace

const std::array<std::string, kLanguageCount>& ProgramLanguages() {
  // Row i names language i, and its "|"-separated columns give that name in each program language,
  // as read by LanguageName.
  static const std::array<std::string, kLanguageCount> list{
      "English | Anglais | inglés | engelsk | engelsk |inglès",
      "French | français | francés | fransk | fransk | fracês",
      "Spanish | Espagnol | Español | spansk | spansk | espanol",
      "Norwegian (bokmal)| Norvégien (bokmal)| francés | Norsk (bokmål) | Norsk (bokmål) | Norguês",
      "Norwegian (nynorsk)| Norvégien (nynorsk)| francés | Norsk (nynorsk) | Norsk (nynorsk)| Norguês",
      "Portugese | Portugaise | Portugês | portugisisk | portugisisk | Portugês ",
  };
  return list;
}

std::string TextForLanguage(std::string_view text, int language) {
  if (language < 0) return {};
  return text::Column(text, language);
}

std::string LanguageName(int language, int in_language) {
  // Both indexes must lie in 0..kLanguageCount-1, or the result is empty; the first selects the
  // row and the second the column.
  if (language < 0 || language >= kLanguageCount || in_language < 0 || in_language >= kLanguageCount) return {};
  return TextForLanguage(ProgramLanguages()[language], in_language);
}

bool Office::AllowsImport() const { return flags.find('I') != std::string::npos; }
bool Office::AllowsExport() const { return flags.find('E') != std::string::npos; }

int PictureDecimals(std::string_view picture) {
  auto point = picture.find('.');
  if (point == std::string_view::npos) return 0;
  // The decimals are the characters after the point: "#,##0.00" gives 2, and a picture without a
  // point gives 0.
  return static_cast<int>(text::Length(picture.substr(point + 1)));
}

int Currency::Decimals() const { return PictureDecimals(picture); }

const Office* OrganisationProfile::FindOffice(std::string_view office_code) const {
  // The comparison ignores case and the first match wins; nullptr when no office matches.
  for (const auto& o : offices)
    if (text::EqualsNoCase(o.code, office_code)) return &o;
  return nullptr;
}

bool OrganisationProfile::HasYear(int year) const {
  for (int y : years)
    if (y == year) return true;
  return false;
}

std::string OrganisationProfile::Prefix(std::string_view office_code, int year) const {
  return AccountingPrefix(code, office_code, year);
}

std::string OrganisationProfile::LevelCaption(int level, int language) const {
  if (level < 0 || level >= kLevelCount) return {};
  return TextForLanguage(levels[level].caption, language);
}

bool OrganisationProfile::IsAlphanumeric(int level) const {
  return level >= kFirstCodeLevel && level < kLevelCount && levels[level].alphanumeric;
}

const std::string& OrganisationProfile::NumberMask(int level) const {
  // A static empty string lets an out-of-range level return a reference that stays valid after the
  // call.
  static const std::string empty;
  if (level < 0 || level >= kLevelCount) return empty;
  return levels[level].mask;
}

int OrganisationProfile::CurrencyDecimals(int i) const {
  // Index 0 is the native currency; an index outside the list yields 0 decimals.
  if (i < 0 || static_cast<size_t>(i) >= currencies.size()) return 0;
  return currencies[i].Decimals();
}

std::string AccountingPrefix(std::string_view organisation_code, std::string_view office_code, int year) {
  // Organisation code "ABC", office "01" and a year ending in 7 give "ABC0107".
  int yy = ((year % 100) + 100) % 100;
  return fmt::format("{}{}{:02}", organisation_code, office_code, yy);
}

// Only the length is tested: a three-character organisation code, a two-character office code and
// two year digits make seven.
bool IsValidPrefix(const std::string& prefix) { return prefix.size() == 7; }

int YearFromPrefix(const std::string& prefix) {
  if (prefix.size() < 2) return 0;
  auto digits = text::ParseInt(prefix.substr(prefix.size() - 2));
  if (!digits || *digits < 0) return 0;
  // Only the last two characters are read. Digits above 79 map into the 1900s and the rest into
  // the 2000s, so 85 gives 1985 and 05 gives 2005. A prefix shorter than two characters, or digits
  // that do not parse or are negative, give 0.
  return *digits > 79 ? 1900 + static_cast<int>(*digits) : 2000 + static_cast<int>(*digits);
}

std::string CheckOrganisationCode(std::string_view code) { return CheckCodeText("organisation code", code, 3); }

std::string CheckOrganisationName(std::string_view name) {
  return CheckText("organisation name", name, kMaxOrganisationName, true);
}

std::string CheckOffice(const Office& office) {
  if (auto e = CheckCodeText("office code", office.code, 2); !e.empty()) return e;
  if (auto e = CheckText(fmt::format("name of office {}", office.code), office.name, kMaxOfficeName, true); !e.empty())
    return e;
  std::set<char> flags;
  for (char c : office.flags)
    if ((c != 'I' && c != 'E') || !flags.insert(c).second)
      return fmt::format("flags \"{}\" of office {}: only \"I\" and \"E\", each once, are allowed", office.flags,
                         office.code);
  return {};
}

std::string CheckYear(long long year) {
  if (year < kMinYear || year > kMaxYear) return fmt::format("year {} is outside {}..{}", year, kMinYear, kMaxYear);
  return {};
}

std::string CheckLanguage(long long language) {
  if (language < 0 || language >= kLanguageCount)
    return fmt::format("language {} is outside 0..{}", language, kLanguageCount - 1);
  return {};
}

std::string CheckDimLevelCount(long long count) {
  if (count < kMinDimLevels || count > kMaxDimLevels)
    return fmt::format("dimension level count {} is outside {}..{}", count, kMinDimLevels, kMaxDimLevels);
  return {};
}

std::string CheckLevel(int level, const DimensionLevel& l) {
  if (level < 0 || level >= kLevelCount) return fmt::format("level {} is outside 0..{}", level, kLevelCount - 1);
  // The caption is optional and may hold "|" because it carries one column per language.
  if (auto e = CheckText(fmt::format("caption of level {}", level), l.caption, kMaxCaption, false, true); !e.empty())
    return e;
  if (l.alphanumeric && level < kFirstCodeLevel)
    return fmt::format("level {} cannot be alphanumeric (only levels {} to {})", level, kFirstCodeLevel,
                       kLevelCount - 1);
  return CheckMask(level, l);
}

std::string CheckCurrency(const Currency& c) {
  if (auto e = CheckText("currency code", c.code, kMaxCurrencyCode, true); !e.empty()) return e;
  // CheckText has already refused outer blanks, so this catches a blank inside the code.
  if (c.code.find(' ') != std::string::npos) return fmt::format("currency code \"{}\" holds a blank", c.code);
  if (c.picture.empty()) return fmt::format("picture of currency {} is missing", c.code);
  if (c.picture.size() > kMaxPicture)
    return fmt::format("picture of currency {} is longer than {} characters", c.code, kMaxPicture);
  int points = 0;
  for (char ch : c.picture) {
    if (ch == '.') ++points;
    if (ch != '#' && ch != '0' && ch != ',' && ch != '.')
      return fmt::format("picture \"{}\" of currency {} may hold only \"#\", \"0\", \",\" and \".\"", c.picture,
                         c.code);
  }
  // At most one point is allowed, so PictureDecimals sees a single decimal part.
  if (points > 1) return fmt::format("picture \"{}\" of currency {} has more than one \".\"", c.picture, c.code);
  if (c.Decimals() > kMaxCurrencyDecimals)
    return fmt::format("picture \"{}\" of currency {} has more than {} decimals", c.picture, c.code,
                       kMaxCurrencyDecimals);
  return {};
}

std::string CheckDepartmentSeed(const DepartmentSeed& d, const DimensionLevel& level) {
  if (d.key.empty()) return "department number or code is missing";
  if (level.alphanumeric) {
    // An alphanumeric key is up to kMaxCodeMaskWidth ASCII letters of either case or digits.
    bool ok = d.key.size() <= kMaxCodeMaskWidth;
    for (char c : d.key) ok = ok && IsAsciiAlnum(c);
    if (!ok) return fmt::format("department code \"{}\" must be 1 to 4 letters A-Z or digits", d.key);
  } else {
    auto n = text::ParseInt(d.key);
    // A number must parse, carry no surrounding blanks and not be negative; its length is then
    // limited to kMaxNumberMaskWidth characters.
    if (!n || text::Trim(d.key) != d.key || *n < 0)
      return fmt::format("department number \"{}\" is not a number", d.key);
    if (d.key.size() > kMaxNumberMaskWidth)
      return fmt::format("department number \"{}\" has more than {} digits", d.key, kMaxNumberMaskWidth);
  }
  // With a mask present, the key may not be wider than the mask: key 12345 under mask 999 is
  // refused.
  if (!level.mask.empty() && text::Length(d.key) > level.mask.size())
    return fmt::format("department \"{}\" is wider than the number mask \"{}\"", d.key, level.mask);
  // The native name is required and the foreign one optional; both are limited by the department
  // name width.
  if (auto e = CheckText(fmt::format("native name of department {}", d.key), d.native_name, kMaxDepartmentName, true);
      !e.empty())
    return e;
  return CheckText(fmt::format("foreign name of department {}", d.key), d.foreign_name, kMaxDepartmentName, false);
}

std::string CheckGroupSeed(std::string_view native_name, std::string_view foreign_name, long long group_no) {
  if (group_no < 0 || group_no > kMaxGroupNo)
    return fmt::format("group number {} is outside 0..{}", group_no, kMaxGroupNo);
  if (auto e = CheckText(fmt::format("native name of group {}", group_no), native_name, kMaxGroupName, true);
      !e.empty())
    return e;
  return CheckText(fmt::format("foreign name of group {}", group_no), foreign_name, kMaxGroupName, false);
}

Result<void> ValidateProfile(const OrganisationProfile& p) {
  // All five messages are computed before the loop, which returns the first non-empty one in this
  // order.
  for (const auto& e : {CheckOrganisationCode(p.code), CheckOrganisationName(p.name), CheckLanguage(p.native_language),
                        CheckLanguage(p.foreign_language), CheckDimLevelCount(p.dim_level_count)})
    if (!e.empty()) return Fail(e);
  for (int level = 0; level < kLevelCount; ++level)
    if (auto e = CheckLevel(level, p.levels[level]); !e.empty()) return Fail(e);
  // The levels are validated before the seeds, which read levels[2].
  if (auto r = ValidateLists(p); !r) return r;
  return ValidateSeeds(p);
}

}  // namespace qv::accounting
