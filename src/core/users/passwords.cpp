/*
 * Hashes and checks user passwords with libsodium's argon2id string API. The cost, interactive or
 * minimal, is chosen at hashing time, and older plain-text entries are still accepted when
 * verifying.
 */
#include "users/passwords.h"

#include <sodium.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace qv::accounting {
namespace {

constexpr std::string_view kHashPrefix = "$argon2id$";

// -1 unset (read the environment at first use), 0 interactive, 1 cheapest.
std::atomic<int> cheap_cost{-1};

void InitSodium() {
  // sodium_init runs once; if it failed, the failure is thrown again on every later call.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("The password library could not be initialised");
}

bool UseCheapCost() {
  int v = cheap_cost.load();
  if (v < 0) {
    const char* env = std::getenv("QV_PASSWORD_HASH_COST");
    // Any value but min selects the interactive cost, and the result is cached, so the environment
    // is read only at first use.
    v = (env && std::strcmp(env, "min") == 0) ? 1 : 0;
    cheap_cost.store(v);
  }
  return v == 1;
}

}  // namespace

// Overrides the cached choice whether or not the environment was read.
void SetPasswordHashCostForTests(bool cheap) { cheap_cost.store(cheap ? 1 : 0); }

std::string HashPassword(std::string_view plain) {
  InitSodium();
  const bool cheap = UseCheapCost();
  const unsigned long long ops = cheap ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const size_t mem = cheap ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  char out[crypto_pwhash_STRBYTES] = {};
  if (crypto_pwhash_str_alg(out, plain.data(), plain.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("The password could not be hashed (out of memory)");
  return std::string(out);
}

bool IsPasswordHash(std::string_view stored) {
  // The upper bound leaves room for the terminator that VerifyPassword's zeroed buffer supplies.
  return stored.size() > kHashPrefix.size() && stored.size() < crypto_pwhash_STRBYTES &&
         stored.substr(0, kHashPrefix.size()) == kHashPrefix;
}

bool VerifyPassword(std::string_view stored, std::string_view typed) {
  if (!IsPasswordHash(stored)) {
    // Legacy plain text: constant-time over equal lengths.
    return stored.size() == typed.size() && sodium_memcmp(stored.data(), typed.data(), stored.size()) == 0;
  }
  InitSodium();
  // libsodium reads the hash as a zero-terminated text of at most STRBYTES.
  char buffer[crypto_pwhash_STRBYTES] = {};
  std::memcpy(buffer, stored.data(), stored.size());
  return crypto_pwhash_str_verify(buffer, typed.data(), typed.size()) == 0;
}

}  // namespace qv::accounting
