/*
 * Reads and writes organisation profiles in a line-based text form and keeps them in the
 * database's meta entries, keyed by "profile/" plus the upper-cased organisation code.
 * ParseProfile runs a fresh Parser that sends each line to a handler for the current section,
 * checks most items as they arrive with the shared Check functions, and leaves level and
 * department checks to Finish, which ends with ValidateProfile. WriteProfile emits the layout the
 * parser reads; StoreProfile validates before writing, and LoadProfile and ListProfiles parse the
 * text on every read. ImportProfileFile compares a file's profile with the stored one through
 * ProfileReplacementProblems before storing it, and the demo profile is parsed once from built-in
 * text and written only into a database holding no profile.
 */
#include "profiles/profile_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "base/text.h"
#include "catalogue/catalogue.h"
#include "fmt/format.h"
#include "profiles/profile.h"

namespace qv::accounting {

// The demo profile's text, generated at build time from data/demo-organisation.qvp.
extern const unsigned char kDemoProfileData[];
// Length in bytes of kDemoProfileData; DemoProfileText uses this length rather than looking for a
// terminator.
extern const std::size_t kDemoProfileSize;

namespace {

// Every profile meta key starts with this: ProfileKey appends the code, StoredCode strips it
// again, and ListProfiles and EnsureDemoProfile search by it.
constexpr std::string_view kKeyPrefix = "profile/";

// None is the state before the first header, where any content line is an error.
enum class Section { None, Organisation, Offices, Years, Level, Currencies, Departments, AccountGroups, DebCredGroups };

// Lower-case names, because Header lowers the header text before the lookup, so "[Offices]" also
// matches; "[level n]" sections are recognised separately by their prefix.
const std::map<std::string, Section>& SectionNames() {
  static const std::map<std::string, Section> names{
      {"organisation", Section::Organisation},
      {"offices", Section::Offices},
      {"years", Section::Years},
      {"currencies", Section::Currencies},
      {"departments", Section::Departments},
      {"account groups", Section::AccountGroups},
      {"debtor/creditor groups", Section::DebCredGroups},
  };
  return names;
}

// The lead byte decides how many continuation bytes follow; bytes 0x80 to 0xC1 and 0xF5 to 0xFF
// are rejected as lead bytes.
bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    if (b < 0x80) extra = 0;
    else if (b >= 0xC2 && b <= 0xDF) extra = 1;
    else if (b >= 0xE0 && b <= 0xEF) extra = 2;
    else if (b >= 0xF0 && b <= 0xF4) extra = 3;
    else return false;
    // Compares against the bytes left after the lead byte; i < s.size() keeps the subtraction from
    // wrapping. A lone "\xC3" has extra 1 but 0 bytes left, so it fails.
    if (extra > s.size() - i - 1) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    // Skips the lead byte and its continuation bytes together.
    i += extra + 1;
  }
  return true;
}

// Reads the text line by line, remembering where each item came from so that
// problems found only at the end (a department key checked against a level
// given later) still name their line.
class Parser {
 public:
  // The fields are never reset, so each text needs a fresh Parser, which ParseProfile provides.
  // Parsing stops at the first line with a problem.
  Result<OrganisationProfile> Run(std::string_view text) {
    if (text.size() > kMaxProfileBytes)
      return Error{fmt::format("The profile is larger than {} bytes", kMaxProfileBytes)};
    // Drops a UTF-8 byte order mark so the first line's "[" is still seen as a header.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    size_t start = 0;
    // The "<=" also handles a last line without "\n". For "a\nb" (size 3) the lines are "a" and
    // "b", then start becomes 4 and the loop ends; a text ending in "\n" yields a final empty
    // line, which Line skips.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      // line_ is 1-based and counts every line, blank and comment lines included, so the numbers
      // in errors match an editor's.
      ++line_;
      if (auto e = Line(text.substr(start, end - start)); !e.empty())
        return Error{fmt::format("Line {}: {}", line_, e)};
      start = end + 1;
    }
    return Finish();
  }

 private:
  // UTF-8 is checked on the untrimmed bytes. Comments start with "#" or ";" only as the first
  // character after trimming, and every line starting with "[" is a header, so no list item can
  // begin with "[".
  std::string Line(std::string_view raw) {
    if (!ValidUtf8(raw)) return "the text is not valid UTF-8";
    std::string line = text::Trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') return {};
    if (line.front() == '[') return Header(line);
    switch (section_) {
      case Section::None: return "a line outside any section; the profile begins with [organisation]";
      case Section::Organisation:
      case Section::Level: return KeyValue(line);
      case Section::Offices: return OfficeLine(line);
      case Section::Years: return YearLine(line);
      case Section::Currencies: return CurrencyLine(line);
      case Section::Departments: return DepartmentLine(line);
      case Section::AccountGroups:
      case Section::DebCredGroups: return GroupLine(line);
    }
    // Reached only for a Section value outside the enumerators.
    return {};
  }

  // The name between the brackets is trimmed and lowered before it is looked up.
  std::string Header(const std::string& line) {
    if (line.back() != ']') return fmt::format("section header \"{}\" lacks its closing \"]\"", line);
    std::string name = text::Lower(text::Trim(std::string_view(line).substr(1, line.size() - 2)));
    // rfind at position 0 is a starts-with test.
    if (name.rfind("level ", 0) == 0) {
      auto n = text::ParseInt(name.substr(6));
      if (!n || *n < 0 || *n >= kLevelCount) return fmt::format("unknown section [{}]: levels are 0 to 5", name);
      section_ = Section::Level;
      level_ = static_cast<int>(*n);
      // The name is rebuilt from the parsed number, so spellings such as "[Level 2]" and "[level
      // 2]" meet as one entry in the duplicate check.
      name = fmt::format("level {}", level_);
    } else {
      auto it = SectionNames().find(name);
      if (it == SectionNames().end()) return fmt::format("unknown section [{}]", name);
      section_ = it->second;
    }
    // A section may appear only once; the duplicate check uses the normalised name.
    if (!sections_.insert(name).second) return fmt::format("section [{}] is given twice", name);
    return {};
  }

  // The line is split at its first "=", so a value may itself contain "="; the key is lowered and
  // the value keeps its case.
  std::string KeyValue(const std::string& line) {
    auto eq = line.find('=');
    if (eq == std::string::npos) return fmt::format("\"{}\" is not of the form key = value", line);
    std::string key = text::Lower(text::Trim(std::string_view(line).substr(0, eq)));
    std::string value = text::Trim(std::string_view(line).substr(eq + 1));
    std::string where = section_ == Section::Level ? fmt::format("level {}", level_) : "organisation";
    // Duplicates are tracked per section as "section/key", such as "level 3/caption"; Finish also
    // reads keys_ to find required keys that never came.
    if (!keys_.insert(where + "/" + key).second) return fmt::format("key \"{}\" is given twice", key);
    return section_ == Section::Level ? LevelKey(key, value) : OrganisationKey(key, value);
  }

  // Writes *out only when the value parses.
  std::string Number(const std::string& what, const std::string& value, long long* out) {
    auto n = text::ParseInt(value);
    if (!n) return fmt::format("{} \"{}\" is not a number", what, value);
    *out = *n;
    return {};
  }

  // Each value is stored before it is checked; a failed check ends the parse anyway, so the stored
  // value is never used.
  std::string OrganisationKey(const std::string& key, const std::string& value) {
    long long n = 0;
    if (key == "code") {
      p_.code = value;
      return CheckOrganisationCode(value);
    }
    if (key == "name") {
      p_.name = value;
      return CheckOrganisationName(value);
    }
    if (key == "native_language" || key == "foreign_language") {
      if (auto e = Number("language", value, &n); !e.empty()) return e;
      (key == "native_language" ? p_.native_language : p_.foreign_language) = static_cast<int>(n);
      // CheckLanguage judges the full parsed value, not the int it was narrowed to.
      return CheckLanguage(n);
    }
    if (key == "dimension_levels") {
      if (auto e = Number("dimension level count", value, &n); !e.empty()) return e;
      // Clamped to 0..6 before narrowing so the field stays in range, while the check reports the
      // value as written: "dimension_levels = 9" stores 6 and CheckDimLevelCount(9) gives the
      // error.
      p_.dim_level_count = static_cast<int>(std::clamp<long long>(n, 0, kMaxDimLevels));
      return CheckDimLevelCount(n);
    }
    return fmt::format("unknown key \"{}\" in section [organisation]", key);
  }

  // Level values are taken without checks here; CheckLevel judges them in Finish, once every key
  // of the level is known.
  std::string LevelKey(const std::string& key, const std::string& value) {
    auto& level = p_.levels[level_];
    if (key == "caption") {
      level.caption = value;
    } else if (key == "mask") {
      level.mask = value;
    } else if (key == "alphanumeric") {
      std::string v = text::Lower(value);
      if (v != "yes" && v != "no") return fmt::format("alphanumeric must be \"yes\" or \"no\", not \"{}\"", value);
      level.alphanumeric = v == "yes";
    } else {
      return fmt::format("unknown key \"{}\" in section [level {}]", key, level_);
    }
    // Records the line of the last key of each level so Finish's level errors name a line; a level
    // never given keeps 0.
    level_lines_[level_] = line_;
    return {};
  }

  // Splits a list line into between `min` and `max` trimmed columns.
  std::string Columns(const std::string& line, size_t min, size_t max, const char* layout,
                      std::vector<std::string>* out) {
    *out = text::Split(line, '|');
    // The count is checked before trimming. Every "|" splits, so no column can contain one. "01"
    // alone in [offices] gives "expected 2 or 3 columns (code | name | flags), found 1".
    if (out->size() < min || out->size() > max)
      return fmt::format("expected {} columns ({}), found {}",
                         min == max ? std::to_string(min) : fmt::format("{} or {}", min, max), layout, out->size());
    for (auto& c : *out) c = text::Trim(c);
    return {};
  }

  std::string OfficeLine(const std::string& line) {
    std::vector<std::string> c;
    if (auto e = Columns(line, 2, 3, "code | name | flags", &c); !e.empty()) return e;
    // An office written without a third column gets empty flags.
    Office office{c[0], c[1], c.size() > 2 ? c[2] : ""};
    if (auto e = CheckOffice(office); !e.empty()) return e;
    // FindOffice searches only the offices taken so far.
    if (p_.FindOffice(office.code)) return fmt::format("office code \"{}\" is given twice", office.code);
    p_.offices.push_back(std::move(office));
    return {};
  }

  // The whole trimmed line is the year; years keep the order in which they are written.
  std::string YearLine(const std::string& line) {
    long long n = 0;
    if (auto e = Number("year", line, &n); !e.empty()) return e;
    if (auto e = CheckYear(n); !e.empty()) return e;
    if (p_.HasYear(static_cast<int>(n))) return fmt::format("year {} is given twice", n);
    p_.years.push_back(static_cast<int>(n));
    return {};
  }

  std::string CurrencyLine(const std::string& line) {
    std::vector<std::string> c;
    if (auto e = Columns(line, 2, 2, "code | picture", &c); !e.empty()) return e;
    // The limit is tested before the new line is added, so the 22nd currency line fails; the first
    // line becomes index 0, the native currency.
    if (p_.currencies.size() >= static_cast<size_t>(kMaxCurrencies))
      return fmt::format("more than {} currencies", kMaxCurrencies);
    Currency currency{c[0], c[1]};
    if (auto e = CheckCurrency(currency); !e.empty()) return e;
    // Codes compare without regard to case, so "usd" after "USD" is a duplicate.
    for (const auto& other : p_.currencies)
      if (text::EqualsNoCase(other.code, currency.code))
        return fmt::format("currency code \"{}\" is given twice", currency.code);
    p_.currencies.push_back(std::move(currency));
    return {};
  }

  // Departments are not checked here: the key's form depends on level 2, which may come later in
  // the text. The line number is kept at the same index for Finish.
  std::string DepartmentLine(const std::string& line) {
    std::vector<std::string> c;
    if (auto e = Columns(line, 3, 3, "number or code | native name | foreign name", &c); !e.empty()) return e;
    p_.departments.push_back({c[0], c[1], c[2]});
    department_lines_.push_back(line_);
    return {};
  }

  std::string GroupLine(const std::string& line) {
    std::vector<std::string> c;
    bool accounts = section_ == Section::AccountGroups;
    // Only account groups take the optional fourth column, the kind.
    if (auto e = accounts ? Columns(line, 3, 4, "native name | foreign name | group number | kind", &c)
                          : Columns(line, 3, 3, "native name | foreign name | group number", &c);
        !e.empty())
      return e;
    long long no = 0;
    if (auto e = Number("group number", c[2], &no); !e.empty()) return e;
    // CheckGroupSeed sees the full parsed number, before it is narrowed to int.
    if (auto e = CheckGroupSeed(c[0], c[1], no); !e.empty()) return e;
    std::string kind = c.size() > 3 ? c[3] : "";
    // The kind must be exactly "B"; a lower-case "b" is rejected.
    if (!kind.empty() && kind != "B") return fmt::format("group kind \"{}\" must be \"B\" or empty", kind);
    // Each list keeps its own set, so one number may appear once in each list.
    auto& numbers = accounts ? account_group_nos_ : debcred_group_nos_;
    if (!numbers.insert(no).second) return fmt::format("group number {} is given twice", no);
    if (accounts) p_.account_groups.push_back({c[0], c[1], static_cast<int>(no), kind == "B"});
    else p_.debcred_groups.push_back({c[0], c[1], static_cast<int>(no)});
    return {};
  }

  // Checks run in this order: required organisation keys, non-empty offices, years and currencies,
  // the six levels, the departments, and last ValidateProfile. Only the level and department
  // errors carry a line number.
  Result<OrganisationProfile> Finish() {
    auto missing = [](const std::string& what) -> Result<OrganisationProfile> {
      return Error{"End of profile: " + what};
    };
    for (const char* key : {"code", "name", "native_language", "foreign_language", "dimension_levels"})
      if (!keys_.count(std::string("organisation/") + key))
        return missing(fmt::format("the key \"{}\" of section [organisation] is missing", key));
    if (p_.offices.empty()) return missing("no office is given in section [offices]");
    if (p_.years.empty()) return missing("no year is given in section [years]");
    if (p_.currencies.empty()) return missing("no currency is given in section [currencies]");
    for (int level = 0; level < kLevelCount; ++level)
      if (auto e = CheckLevel(level, p_.levels[level]); !e.empty())
        return Error{fmt::format("Line {}: {}", level_lines_[level], e)};
    std::set<std::string> keys;
    for (size_t i = 0; i < p_.departments.size(); ++i) {
      const auto& d = p_.departments[i];
      // A department is tested for duplicates only after CheckDepartmentSeed accepts it, so on a
      // numeric level the key is known to parse.
      auto e = CheckDepartmentSeed(d, p_.levels[2]);
      // Codes compare upper-cased and numbers by their value, so on a numeric level "007" and "7",
      // both read as 7, collide.
      if (e.empty() &&
          !keys.insert(p_.levels[2].alphanumeric ? text::Upper(d.key) : std::to_string(*text::ParseInt(d.key))).second)
        e = fmt::format("department \"{}\" is given twice", d.key);
      if (!e.empty()) return Error{fmt::format("Line {}: {}", department_lines_[i], e)};
    }
    // The whole-profile rules come last, and their error is passed on without a line.
    if (auto r = ValidateProfile(p_); !r) return Error{r.error()};
    return std::move(p_);
  }

  OrganisationProfile p_;
  // Number of the line being read; also stamped into level_lines_ and department_lines_.
  int line_ = 0;
  Section section_ = Section::None;
  // The level of the current [level n] section; used only while section_ is Level.
  int level_ = 0;
  // Normalised names of the sections seen, for the duplicate test.
  std::set<std::string> sections_;
  std::set<std::string> keys_;
  // Line of the last key given for each level, 0 for a level with none.
  std::array<int, kLevelCount> level_lines_{};
  std::vector<int> department_lines_;
  // Group numbers seen so far in [account groups] and in [debtor/creditor groups], kept apart.
  std::set<long long> account_group_nos_;
  std::set<long long> debcred_group_nos_;
};

// Keys come from MetaKeys filtered by kKeyPrefix, so "profile/ABC" gives "ABC".
std::string StoredCode(const std::string& key) { return key.substr(kKeyPrefix.size()); }

}  // namespace

Result<OrganisationProfile> ParseProfile(std::string_view text) { return Parser().Run(text); }

// Sections are written in a fixed order. A level with no caption, no mask and not alphanumeric is
// left out, so reading it back gives a default level; values are written as they stand, without
// validation.
std::string WriteProfile(const OrganisationProfile& p) {
  std::string out = "# Quorvant Accounts organisation profile\n\n[organisation]\n";
  out += fmt::format("code = {}\nname = {}\nnative_language = {}\nforeign_language = {}\ndimension_levels = {}\n",
                     p.code, p.name, p.native_language, p.foreign_language, p.dim_level_count);
  out += "\n[offices]\n# code | name | flags (I = may import movements, E = may export them)\n";
  for (const auto& o : p.offices)
    out += fmt::format("{} | {}{}\n", o.code, o.name, o.flags.empty() ? "" : " | " + o.flags);
  out += "\n[years]\n";
  for (int y : p.years) out += fmt::format("{}\n", y);
  for (int level = 0; level < kLevelCount; ++level) {
    const auto& l = p.levels[level];
    if (l.caption.empty() && l.mask.empty() && !l.alphanumeric) continue;
    out += fmt::format("\n[level {}]\n", level);
    if (!l.caption.empty()) out += fmt::format("caption = {}\n", l.caption);
    if (l.alphanumeric) out += "alphanumeric = yes\n";
    if (!l.mask.empty()) out += fmt::format("mask = {}\n", l.mask);
  }
  out += "\n[currencies]\n# code | picture; the first is the native currency\n";
  for (const auto& c : p.currencies) out += fmt::format("{} | {}\n", c.code, c.picture);
  out += "\n[departments]\n# number or code | native name | foreign name\n";
  for (const auto& d : p.departments) out += fmt::format("{} | {} | {}\n", d.key, d.native_name, d.foreign_name);
  out += "\n[account groups]\n# native name | foreign name | group number | kind (B = balance sheet)\n";
  for (const auto& g : p.account_groups)
    out += fmt::format("{} | {} | {}{}\n", g.native_name, g.foreign_name, g.group_no, g.balance ? " | B" : "");
  out += "\n[debtor/creditor groups]\n# native name | foreign name | group number\n";
  for (const auto& g : p.debcred_groups)
    out += fmt::format("{} | {} | {}\n", g.native_name, g.foreign_name, g.group_no);
  return out;
}

// The code is upper-cased, so "abc" and "ABC" share the key "profile/ABC".
std::string ProfileKey(std::string_view organisation_code) {
  return std::string(kKeyPrefix) + text::Upper(organisation_code);
}

// Validated first, so only profiles that pass ValidateProfile are written; an earlier profile with
// the same code is replaced.
Result<void> StoreProfile(db::Database& db, const OrganisationProfile& profile) {
  if (auto r = ValidateProfile(profile); !r) return r;
  db.SetMeta(ProfileKey(profile.code), WriteProfile(profile));
  return Ok();
}

// The stored text is parsed on every load; a parse error is reported together with the
// organisation code.
Result<OrganisationProfile> LoadProfile(db::Database& db, std::string_view organisation_code) {
  auto stored = db.GetMeta(ProfileKey(organisation_code));
  if (!stored) return Error{fmt::format("No profile is stored for the organisation \"{}\"", organisation_code)};
  auto profile = ParseProfile(*stored);
  if (!profile)
    return Error{fmt::format("The stored profile of \"{}\" is damaged: {}", organisation_code, profile.error())};
  return profile;
}

// Every stored key yields a summary, even one whose text fails to parse; then the error is filled
// in instead of the name. The list is sorted by code.
std::vector<ProfileSummary> ListProfiles(db::Database& db) {
  std::vector<ProfileSummary> list;
  for (const auto& key : db.MetaKeys(std::string(kKeyPrefix))) {
    ProfileSummary summary{StoredCode(key), "", ""};
    auto stored = db.GetMeta(key);
    // A key listed by MetaKeys may have no value when read; this is reported as the profile's
    // error.
    auto profile = stored ? ParseProfile(*stored) : Result<OrganisationProfile>(Error{"the profile vanished"});
    if (profile) summary.name = profile->name;
    else summary.error = profile.error();
    list.push_back(std::move(summary));
  }
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
  return list;
}

// The existence test makes deleting an unknown code an error instead of a silent no-op.
Result<void> DeleteProfile(db::Database& db, std::string_view organisation_code) {
  auto key = ProfileKey(organisation_code);
  if (!db.GetMeta(key))
    return Error{fmt::format("No profile is stored for the organisation \"{}\"", organisation_code)};
  db.DeleteMeta(key);
  return Ok();
}

Result<OrganisationProfile> ReadProfileFile(const std::string& path) {
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  // A failed status call and a missing path are both reported as "does not exist".
  if (ec || !std::filesystem::exists(status)) return Error{fmt::format("{}: the file does not exist", path)};
  if (!std::filesystem::is_regular_file(status)) return Error{fmt::format("{}: not a file", path)};
  auto size = std::filesystem::file_size(path, ec);
  if (ec) return Error{fmt::format("{}: cannot be read ({})", path, ec.message())};
  // The size limit is tested before reading, so an oversized file is never loaded.
  if (size > kMaxProfileBytes)
    return Error{fmt::format("{}: the file is larger than {} bytes", path, kMaxProfileBytes)};
  // Binary mode keeps the bytes exactly as they are; the parser handles line ends and the byte
  // order mark.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{fmt::format("{}: cannot be read ({})", path, std::strerror(errno))};
  std::string content(static_cast<size_t>(size), '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  // A short read, such as a file that shrank after its size was taken, is an error rather than a
  // truncated profile.
  if (in.gcount() != static_cast<std::streamsize>(content.size()))
    return Error{fmt::format("{}: cannot be read to its end", path)};
  auto profile = ParseProfile(content);
  if (!profile) return Error{fmt::format("{}: {}", path, profile.error())};
  return profile;
}

namespace {

// The accounting prefixes of an organisation that have tables in the database.
std::set<std::string> AccountingsOf(db::Database& db, const std::string& organisation_code) {
  std::set<std::string> prefixes;
  for (const auto& name : db.TableNames(organisation_code))
    if (catalogue::ByTableName(name) && text::Upper(name.substr(0, 3)) == organisation_code)
      prefixes.insert(text::Upper(name.substr(0, 7)));
  return prefixes;
}

std::string Joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  // The separator goes only between items.
  for (const auto& item : items) out += (out.empty() ? "" : std::string(separator)) + item;
  return out;
}

std::string Names(const std::vector<std::string>& prefixes) { return Joined(prefixes, ", "); }

}  // namespace

std::vector<std::string> ProfileReplacementProblems(db::Database& db, const OrganisationProfile& stored,
                                                    const OrganisationProfile& replacement) {
  std::vector<std::string> problems;
  const auto accountings = AccountingsOf(db, text::Upper(stored.code));
  // With no accountings in the database, any replacement is acceptable.
  if (accountings.empty()) return problems;
  std::map<std::string, std::vector<std::string>> by_office;
  std::map<int, std::vector<std::string>> by_year;
  for (const auto& prefix : accountings) {
    // Characters 3 and 4 of a prefix are the office code, already upper-cased by AccountingsOf.
    by_office[prefix.substr(3, 2)].push_back(prefix);
    by_year[YearFromPrefix(prefix)].push_back(prefix);
  }
  // The zero-based position of an office, comparing codes upper-cased.
  const auto position = [](const OrganisationProfile& p, const std::string& code) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < p.offices.size(); ++i)
      if (text::Upper(p.offices[i].code) == code) return i;
    return std::nullopt;
  };
  // Both removing an office and moving it to another position are reported; positions are shown
  // counting from 1.
  for (const auto& [code, prefixes] : by_office) {
    const auto was = position(stored, code);
    if (!was) continue;  // tables of an office the stored profile does not know
    const auto now = position(replacement, code);
    if (!now)
      problems.push_back(fmt::format("office {} is removed, but the accounting(s) {} belong to it", code,
                                     Names(prefixes)));
    else if (*now != *was)
      problems.push_back(fmt::format("office {} moves from position {} to {}, but the accounting(s) {} belong to it",
                                     code, *was + 1, *now + 1, Names(prefixes)));
  }
  // Only years listed in the stored profile are checked.
  for (const auto& [year, prefixes] : by_year)
    if (stored.HasYear(year) && !replacement.HasYear(year))
      problems.push_back(fmt::format("year {} is removed, but the accounting(s) {} are of that year", year,
                                     Names(prefixes)));
  // Every accounting holds rates of every currency of the profile it was opened with.
  for (std::size_t i = 0; i < stored.currencies.size(); ++i) {
    // Currencies are compared by position and exact code: currencies appended at the end are
    // accepted, while a changed or removed one is reported.
    const auto& code = stored.currencies[i].code;
    if (i >= replacement.currencies.size())
      problems.push_back(fmt::format("currency {} (position {}) is removed, but the accountings hold its rates", code,
                                     i + 1));
    else if (replacement.currencies[i].code != code)
      problems.push_back(fmt::format("currency position {} changes from {} to {}, but the accountings hold {} rates "
                                     "there",
                                     i + 1, code, replacement.currencies[i].code, code));
  }
  // Raising the dimension level count is accepted; only lowering it is reported.
  if (replacement.dim_level_count < stored.dim_level_count)
    problems.push_back(fmt::format("the dimension level count drops from {} to {}, but the accountings use {} levels",
                                   stored.dim_level_count, replacement.dim_level_count, stored.dim_level_count));
  // The kind of key is compared only for levels 2 up to the smaller of the two counts; the caption
  // is shown in program language 0.
  for (int level = 2; level < std::min(stored.dim_level_count, replacement.dim_level_count); ++level)
    if (stored.IsAlphanumeric(level) != replacement.IsAlphanumeric(level))
      problems.push_back(fmt::format("level {} ({}) changes from {} to {}, but the accountings hold its keys", level,
                                     stored.LevelCaption(level, 0), stored.IsAlphanumeric(level) ? "codes" : "numbers",
                                     stored.IsAlphanumeric(level) ? "numbers" : "codes"));
  // An empty list means the replacement may be stored.
  return problems;
}

// The file is parsed first, then compared with a readable stored profile, and only then stored,
// where StoreProfile validates it again. Without a stored profile it is stored directly.
Result<OrganisationProfile> ImportProfileFile(db::Database& db, const std::string& path) {
  auto profile = ReadProfileFile(path);
  if (!profile) return profile;
  // A stored profile that no longer reads cannot be compared: it is replaced.
  if (auto stored = LoadProfile(db, profile->code)) {
    if (const auto problems = ProfileReplacementProblems(db, *stored, *profile); !problems.empty())
      return Error{fmt::format("{}: the profile was not stored, as it would take from the accountings of {} what they "
                               "use:\n  {}",
                               path, profile->code, Joined(problems, "\n  "))};
  }
  if (auto r = StoreProfile(db, *profile); !r) return Error{fmt::format("{}: {}", path, r.error())};
  return profile;
}

// A view over the built-in bytes; no copy is made.
std::string_view DemoProfileText() { return {reinterpret_cast<const char*>(kDemoProfileData), kDemoProfileSize}; }

const OrganisationProfile& DemoProfile() {
  // Parsed once, on the first call. Should the parse throw, the static stays unset and a later
  // call tries again.
  static const OrganisationProfile demo = [] {
    auto parsed = ParseProfile(DemoProfileText());
    // The shipped file is part of the program: a bad one is a build fault.
    if (!parsed) throw std::logic_error("The built-in demo profile is damaged: " + parsed.error());
    return *parsed;
  }();
  return demo;
}

// Writes the demo profile only when the database holds no profile key at all, and returns whether
// it did; DemoProfile has already passed ParseProfile, which ends with ValidateProfile.
bool EnsureDemoProfile(db::Database& db) {
  if (!db.MetaKeys(std::string(kKeyPrefix)).empty()) return false;
  db.SetMeta(ProfileKey(DemoProfile().code), WriteProfile(DemoProfile()));
  return true;
}

}  // namespace qv::accounting
