#pragma once
// The text form of an organisation profile (docs/profile-format.md), its
// storage in the database of the alias, so that every workstation sees the
// same profiles, and the demo organisation shipped with the program.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "db/database.h"
#include "profiles/profile.h"

namespace qv::accounting {

// Largest profile text accepted from a file or from the database.
inline constexpr size_t kMaxProfileBytes = 1 << 20;

// Reads the text form strictly. The error names the line and what is wrong
// ("Line 12: dimension level count 7 is outside 2..6"); a problem that
// belongs to no line begins "End of profile:". Nothing is guessed.
Result<OrganisationProfile> ParseProfile(std::string_view text);
// The text form of a profile; ParseProfile(WriteProfile(p)) == p for every
// profile that passes ValidateProfile.
std::string WriteProfile(const OrganisationProfile& profile);

// Meta key under which a profile is stored: "profile/" + organisation code.
std::string ProfileKey(std::string_view organisation_code);

struct ProfileSummary {
  std::string code;
  std::string name;   // "" when the stored text is unreadable
  std::string error;  // why the stored text is unreadable; "" when it is sound
};

// Stores a validated profile under its code, replacing one stored before.
Result<void> StoreProfile(db::Database& db, const OrganisationProfile& profile);
// The stored profile of an organisation; an error when there is none or the
// stored text does not parse.
Result<OrganisationProfile> LoadProfile(db::Database& db, std::string_view organisation_code);
// Every stored profile, ordered by code.
std::vector<ProfileSummary> ListProfiles(db::Database& db);
// Removes a stored profile; an error when there is none.
Result<void> DeleteProfile(db::Database& db, std::string_view organisation_code);

// Reads a profile file (UTF-8, at most kMaxProfileBytes). Errors name the
// file: missing, unreadable, too large, or its first bad line.
Result<OrganisationProfile> ReadProfileFile(const std::string& path);
// What storing `replacement` over the stored profile `stored` of the same
// organisation would take from the accountings it has in `db`, one line
// each: an office of an accounting removed or moved to another position
// (movement files name offices by position), a year of an accounting
// removed, a currency removed or moved (stored rates and lines name
// currencies by position), fewer dimension levels than the accountings have
// or a level in use turned from numbers to codes or back. Empty when the
// organisation has no accounting or nothing in use changes.
std::vector<std::string> ProfileReplacementProblems(db::Database& db, const OrganisationProfile& stored,
                                                    const OrganisationProfile& replacement);
// Reads and stores a profile file; nothing is stored when the file is bad or
// when it would take from the organisation's accountings what they use
// (ProfileReplacementProblems, every problem named).
Result<OrganisationProfile> ImportProfileFile(db::Database& db, const std::string& path);

// The demo organisation "DEM", built into the program.
const OrganisationProfile& DemoProfile();
// The demo profile's text as shipped.
std::string_view DemoProfileText();
// Stores the demo profile when the database holds no profile at all (first
// start). True when it was stored.
bool EnsureDemoProfile(db::Database& db);

}  // namespace qv::accounting
