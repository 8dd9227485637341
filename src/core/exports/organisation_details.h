#pragma once
// What an audit file says of the organisation beyond its profile: the
// registration number, the address and the contact person. Kept once per
// organisation in the database's meta store, so every office and year of
// the organisation, on every workstation, reads the same details.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/messages.h"
#include "db/database.h"

namespace qv::exports {

struct OrganisationDetails {
  std::string registration_number;  // the organisation number of the register of legal entities
  std::string street;
  std::string building_number;
  std::string postal_code;
  std::string city;
  std::string country = "NO";  // two-letter ISO code
  std::string contact_first_name;
  std::string contact_last_name;
  std::string telephone;
  std::string email;
};

struct DetailField {
  const char* name;     // as typed after --set: "RegistrationNumber"
  std::string OrganisationDetails::*member;
  const char* caption;  // the question's and the listing's text
  bool required;        // an audit file cannot be written without it
  int max_length;
};

// In the order they are listed and asked.
std::span<const DetailField> DetailFields();
const DetailField* FindDetailField(std::string_view name);  // any letter case; nullptr when unknown

OrganisationDetails ReadOrganisationDetails(db::Database& db, const std::string& organisation_code);
// Checks every value first (length, control characters, the country's two
// letters); stores all of them or none.
Result<void> StoreOrganisationDetails(db::Database& db, const std::string& organisation_code,
                                      const OrganisationDetails& details);
// Captions of the required details that are empty, in DetailFields order.
std::vector<std::string> MissingDetails(const OrganisationDetails& details);

// Asks, through `messages`, for every detail still empty (the required ones
// until answered) and stores the answers. False when the person cancelled a
// question: what was answered before is kept. An answer that cannot be
// stored is told and asked again.
Result<bool> AskMissingDetails(db::Database& db, const std::string& organisation_code, Messages& messages);

}  // namespace qv::exports
