/*
 * Keeps an organisation's registration and contact details as database metadata, one entry per
 * field under "organisation/<CODE>/<field>" with the code upper-cased. kFields gives each field
 * its stored name, member pointer, caption, required flag and length limit, and every function
 * loops over it, so most handling needs no per-field code. Storing validates every field before
 * writing any; AskMissingDetails prompts for empty fields and stores each accepted answer at once.
 */
#include "exports/organisation_details.h"

#include <cctype>

#include "base/text.h"

namespace qv::exports {
namespace {

// Order here is the prompt order in AskMissingDetails; only the registration number and the
// contact's two names are required.
constexpr DetailField kFields[] = {
    {"RegistrationNumber", &OrganisationDetails::registration_number, "Registration number", true, 35},
    {"Street", &OrganisationDetails::street, "Street", false, 256},
    {"Number", &OrganisationDetails::building_number, "Building number", false, 70},
    {"PostalCode", &OrganisationDetails::postal_code, "Postal code", false, 70},
    {"City", &OrganisationDetails::city, "City", false, 256},
    {"Country", &OrganisationDetails::country, "Country (two letters)", false, 2},
    {"ContactFirstName", &OrganisationDetails::contact_first_name, "Contact person's first name", true, 35},
    {"ContactLastName", &OrganisationDetails::contact_last_name, "Contact person's last name", true, 70},
    {"Telephone", &OrganisationDetails::telephone, "Telephone", false, 18},
    {"Email", &OrganisationDetails::email, "E-mail", false, 70},
};

// Upper-casing the code makes "no" and "NO" name the same entries.
std::string Key(const std::string& organisation_code, const char* name) {
  return "organisation/" + text::Upper(organisation_code) + "/" + name;
}

}  // namespace

std::span<const DetailField> DetailFields() { return kFields; }

// Matched by stored field name without regard to case; null when none matches.
const DetailField* FindDetailField(std::string_view name) {
  for (const auto& f : kFields)
    if (text::EqualsNoCase(name, f.name)) return &f;
  return nullptr;
}

OrganisationDetails ReadOrganisationDetails(db::Database& db, const std::string& organisation_code) {
  OrganisationDetails details;
  // One prefix read, then each field is looked up by its full key; fields without an entry stay
  // empty.
  const auto stored = db.MetaWithPrefix("organisation/" + text::Upper(organisation_code) + "/");
  for (const auto& f : kFields)
    if (auto it = stored.find(Key(organisation_code, f.name)); it != stored.end()) details.*f.member = it->second;
  return details;
}

Result<void> StoreOrganisationDetails(db::Database& db, const std::string& organisation_code,
                                      const OrganisationDetails& details) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // The first bad field returns before SetMetas, so a rejected set writes nothing; empty values
  // are stored as well, replacing earlier ones.
  for (const auto& f : kFields) {
    const std::string value = text::Trim(details.*f.member);
    if (auto problem = text::PlainTextProblem(value); !problem.empty())
      return Error{std::string(f.caption) + ": " + problem};
    // A given country must be exactly two bytes, each an upper-case letter.
    if (f.member == &OrganisationDetails::country && !value.empty() &&
        (value.size() != 2 || !std::isupper(static_cast<unsigned char>(value[0])) ||
         !std::isupper(static_cast<unsigned char>(value[1]))))
      return Error{"Country must be two capital letters (NO, SE, ...)."};
    if (text::Length(value) > static_cast<std::size_t>(f.max_length))
      return Error{std::string(f.caption) + " has more than " + std::to_string(f.max_length) + " characters."};
    pairs.emplace_back(Key(organisation_code, f.name), value);
  }
  db.SetMetas(pairs);
  return Ok();
}

std::vector<std::string> MissingDetails(const OrganisationDetails& details) {
  std::vector<std::string> missing;
  for (const auto& f : kFields)
    if (f.required && text::Trim(details.*f.member).empty()) missing.push_back(f.caption);
  return missing;
}

Result<bool> AskMissingDetails(db::Database& db, const std::string& organisation_code, Messages& messages) {
  OrganisationDetails details = ReadOrganisationDetails(db, organisation_code);
  // With no required field missing nothing is asked, even for empty optional fields.
  if (MissingDetails(details).empty()) return true;
  for (const auto& f : kFields) {
    if (!text::Trim(details.*f.member).empty()) continue;
    // A field is asked until an answer is stored: a blank required answer asks again silently, a
    // rejected one warns and asks again, and a blank optional one is stored empty. Cancelling
    // returns false, keeping the answers stored so far.
    for (;;) {
      auto answer = messages.Input("Organisation details", std::string(f.caption) + ":", "");
      if (!answer) return false;
      OrganisationDetails tried = details;
      tried.*f.member = text::Trim(*answer);
      if (f.required && (tried.*f.member).empty()) continue;
      if (auto stored = StoreOrganisationDetails(db, organisation_code, tried); !stored) {
        messages.Warning(stored.error());
        continue;
      }
      details = tried;
      break;
    }
  }
  return true;
}

}  // namespace qv::exports
