#pragma once
// Password hashing for the users table: argon2id through libsodium, stored as
// the self-describing hash string ("$argon2id$v=19$m=...,t=...,p=1$salt$hash",
// under 128 characters, the width of `Password`).
//
// Cost: the interactive limits of libsodium (about 64 MiB and a fraction of a
// second per hash). Tests may choose the cheapest limits instead, either with
// SetPasswordHashCostForTests(true) or by setting the environment variable
// QV_PASSWORD_HASH_COST=min before the first hash. Verifying always uses the
// cost written into the stored hash.
#include <string>
#include <string_view>

namespace qv::accounting {

// A new salted hash of `plain`. Throws std::runtime_error when the hash cannot
// be computed (libsodium unusable or out of memory).
std::string HashPassword(std::string_view plain);

// True when `typed` is the password of `stored`. Exact and case-sensitive.
// A stored value that is not a hash string (a users table written before
// passwords were hashed) is compared with the typed text as it stands.
bool VerifyPassword(std::string_view stored, std::string_view typed);

// True when `stored` is a hash string written by HashPassword.
bool IsPasswordHash(std::string_view stored);

// Cheapest hash cost on (true) or the interactive cost (false).
void SetPasswordHashCostForTests(bool cheap);

}  // namespace qv::accounting
