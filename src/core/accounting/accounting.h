#pragma once
// The data module of an open accounting (`TAccounting`): one table cursor per
// catalogue table, the accounting prefix, the organisation profile, the saved
// state kept in memory and the login of the current user. Lives for the whole
// run of the program; choosing another office or year changes the prefix.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "accounting/table_services.h"
#include "base/messages.h"
#include "db/database.h"
#include "db/table.h"
#include "profiles/profile.h"
#include "users/users.h"

namespace qv::accounting {

class CurrencyDisplay;
class DisplayTexts;
class KeyCodes;
class RecalcMark;
class TextRegister;

// In-memory copy of the saved state (`tblSave`, `tblOption`); defaults before reading.
struct SavedState {
  int year = 1980;
  int locked_until = 0;
  int last_month = 12;
  int this_month = 12;
  int updated_currency = 0;
  int acc_lang = 1;
  int rep_lang = 0;
  int prog_lang = 0;
  int current_budget = 1;
  std::optional<db::DateTime> last_modified;
  bool backed_up = false;
  // Report stripes, grid stripes, balance rows, disabled cells; 0xBBGGRR as stored.
  std::array<long long, 4> colours{kDefaultColours};

  static constexpr std::array<long long, 4> kDefaultColours{11992789, 11925757, 6750414, 0};
};

class Accounting {
 public:
  // `db`, `messages` and `progress` are not owned and outlive the module.
  Accounting(db::Database& db, Messages& messages, Progress& progress);
  ~Accounting();

  db::Database& database() { return db_; }
  Messages& messages() { return messages_; }
  Progress& progress() { return progress_; }
  TableServices& services() { return services_; }
  // The data module's services, each about one thing (a header of its own each).
  KeyCodes& codes() { return *codes_; }
  DisplayTexts& display_texts() { return *display_texts_; }
  CurrencyDisplay& display_currency() { return *display_currency_; }
  TextRegister& text_register() { return *text_register_; }
  RecalcMark& recalc_mark() { return *recalc_mark_; }

  // The cursor of a catalogue component ("tblAccount"); throws std::out_of_range for an unknown one.
  db::Table& table(const std::string& component);
  // Every table of the module in catalogue order, taking part or not.
  std::vector<db::Table*> tables();
  // The tables that take part in the accounting at its dimension level
  // count, in catalogue order; the others are never opened.
  std::vector<db::Table*> taking_part();
  bool TakesPart(const db::Table& table) const;

  // Accounting prefix (7 characters) and the dimension level count it is used with.
  const std::string& prefix() const { return prefix_; }
  // Closes every table and names them after the new prefix; sets which tables
  // take part from the dimension level count.
  void SetPrefix(const std::string& prefix, int dim_level_count);
  int dim_level_count() const { return dim_level_count_; }

  // Serialises every workstation that takes numbers of `what` ("texts",
  // "rates") in this accounting until the running database transaction ends,
  // so a number read as free is still free when it is written.
  void LockNumbers(const std::string& what) { db_.LockForUpdate(what + ":" + prefix_); }

  const OrganisationProfile& profile() const { return profile_; }
  void SetProfile(OrganisationProfile profile) { profile_ = std::move(profile); }

  SavedState state;
  // The saved state as this module last read it from or wrote it to tblSave;
  // empty while tblSave holds no record. Saving the state writes only the
  // fields changed since, so a field another workstation stored meanwhile (a
  // month locked, a backup taken) is never put back as this one read it.
  std::optional<SavedState> stored_state;
  LoginState login;
  // User ids by user number (position = `No`), for the audit texts.
  std::vector<std::string> user_list;
  // True once the gate opened the accounting for the current login.
  bool opened = false;
  // Set when an upgrade found stale arrays; the caller marks the accounting for recalculation.
  bool recalc_needed_after_open = false;
  // Set while the next year's accounting is being created: no department or group seeding.
  bool creating_next_year = false;
  // Password of the first administrator created in an empty users table
  // (from the settings; the caller fills it in).
  std::string first_admin_password = "vomek";
  // The last prefix whose tables were checked.
  std::string last_checked_prefix;
  // Set when the gate created tables for the checked prefix; the gate hands
  // it on at the next opening (a login may fail in between) and clears it.
  bool tables_created = false;

 private:
  db::Database& db_;
  Messages& messages_;
  Progress& progress_;
  TableServices services_;
  std::string prefix_;
  int dim_level_count_ = 6;
  OrganisationProfile profile_;
  std::map<std::string, std::unique_ptr<db::Table>> tables_;
  std::vector<db::Table*> ordered_;
  std::vector<bool> takes_part_;  // parallel to ordered_
  std::unique_ptr<KeyCodes> codes_;
  std::unique_ptr<DisplayTexts> display_texts_;
  std::unique_ptr<CurrencyDisplay> display_currency_;
  std::unique_ptr<TextRegister> text_register_;
  std::unique_ptr<RecalcMark> recalc_mark_;
};

}  // namespace qv::accounting
