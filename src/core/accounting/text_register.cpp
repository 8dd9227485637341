#include "accounting/text_register.h"

#include <map>

#include "accounting/accounting.h"
#include "accounting/key_codes.h"
#include "base/text.h"
#include "users/users.h"

namespace qv::accounting {

namespace {

constexpr size_t kTextWidth = 45;
constexpr long long kProgressEvery = 10;

std::string PurgeQuestion(long long unused, long long total) {
  return std::to_string(unused) + " out of " + std::to_string(total) +
         " saved texts are NO LONGER USED in any transaction.\n\n"
         "Do you want to permanently ERASE these unused transaction text entries?\n\n"
         "Do NOT reply 'Yes' if this is a new accounting, and you want to keep\n"
         "transferred transaction texts from last year, these will obviously not\n"
         "be marked as 'used' before you start adding vouchers this year!";
}

}  // namespace

std::int64_t TextRegister::TextNumberFor(std::string_view line_text) {
  // The stored field holds 45 characters: a longer text is cut first, so the
  // search finds what an earlier call stored.
  const std::string wanted = text::RaiseFirstLetter(text::Left(text::Trim(line_text), kTextWidth));
  if (wanted.empty()) return 0;
  {
    auto cursor = acc_.codes().Cursor("tblTransTxt", "idxText");
    if (cursor->FindKey({wanted})) return cursor->AsInt("No");
  }
  // Only a user who may enter vouchers adds to the shared register.
  if (!acc_.login.LoggedIn() || acc_.login.rights_level < kManageVouchers) return 0;
  auto& texts = acc_.table("tblTransTxt");
  long long no = 0;
  {
    db::Transaction tx(acc_.database());
    acc_.LockNumbers("texts");
    // The workstation served before this one may have stored the same text.
    auto cursor = acc_.codes().Cursor("tblTransTxt", "idxText");
    if (cursor->FindKey({wanted})) {
      // Nothing was written: ending the transaction here rather than rolling
      // it back leaves a caller's running transaction as it was.
      const auto found = cursor->AsInt("No");
      tx.Commit();
      return found;
    }
    no = acc_.services().FFLastVacantNo(texts, "idxNo", 1, "No");
    cursor->Append();
    cursor->Set("No", std::int64_t{no});
    cursor->Set("Text", wanted);
    cursor->Set("Used", std::int64_t{0});
    cursor->Post();
    tx.Commit();
  }
  if (texts.state() == db::TableState::Browse) texts.Refresh();
  return no;
}

std::string TextRegister::TextOfNumber(std::int64_t number) {
  const auto record = acc_.codes().FindByNo("tblTransTxt", number);
  return record ? record->AsString("Text") : "";
}

Result<int> TextRegister::PurgeTransactionTexts(const std::string& closing_text) {
  if (acc_.login.rights_level < kAdministration)
    return Error{"Purging the transaction texts needs administration rights."};
  auto& progress = acc_.progress();
  auto& messages = acc_.messages();

  // The walks use their own cursors, so the voucher link, ranges and filters
  // of the module's tables need no removing and stay as the windows set them.
  auto texts = acc_.codes().Cursor("tblTransTxt", "idxNo");
  const long long total = texts->RecordCount();
  progress.Start("Purge transaction text table", total);

  long long n = 0;
  for (texts->First(); !texts->Eof(); texts->Next()) {
    if (texts->AsInt("Used") != 0) {
      texts->Edit();
      texts->Set("Used", std::int64_t{0});
      texts->Post();
    }
    if (++n % kProgressEvery == 0) progress.Step(n, "Clearing text table's 'Used times' field: #" + std::to_string(n));
  }

  // Transactions come in text-number order: count each number's lines, then
  // store the count once.
  std::map<std::int64_t, long long> used;
  auto trans = acc_.codes().Cursor("tblTrans", "idxTextNo_VNo");
  n = 0;
  std::int64_t last_missing = -1;
  for (trans->First(); !trans->Eof(); trans->Next()) {
    const auto text_no = trans->AsInt("TextNo");
    // Text number 0 is a line without text.
    if (text_no != 0) {
      if (used.count(text_no) || (text_no != last_missing && texts->FindKey({text_no}))) {
        ++used[text_no];
      } else {
        last_missing = text_no;
        messages.Error("There is a problem with a transaction text\non voucher no " +
                       std::to_string(trans->AsInt("VoucherNo")) + ", please correct it\nand retry this operation.");
      }
    }
    if (++n % kProgressEvery == 0) progress.Step(n, "Updating text table's 'Used times' field: #" + std::to_string(n));
  }
  for (const auto& [text_no, count] : used) {
    if (!texts->FindKey({text_no})) continue;
    texts->Edit();
    texts->Set("Used", static_cast<std::int64_t>(std::min<long long>(count, 65535)));
    texts->Post();
  }
  progress.Finish();

  auto unused = acc_.codes().Cursor("tblTransTxt", "idxUsed");
  unused->SetRange({std::int64_t{0}}, {std::int64_t{0}});
  const long long unused_count = unused->RecordCount();
  int erased = 0;
  if (unused_count > 0 && messages.Confirm(PurgeQuestion(unused_count, total))) {
    unused->First();
    while (!unused->Eof()) {
      unused->Delete();
      ++erased;
    }
  }
  if (auto& module_texts = acc_.table("tblTransTxt"); module_texts.active()) {
    module_texts.SetIndex("idxNo");
    module_texts.First();
  }
  // Only an erase purges; a recount alone (as before the copy to next year)
  // says what it did.
  messages.Information((erased > 0 ? std::string("Transaction text table has been successfully purged.\n\n"
                                                 "Unused text items have been erased.\n")
                                   : std::string("The use of every transaction text has been counted again; "
                                                 "no text was erased.\n")) +
                       (closing_text.empty() ? "" : "\n" + closing_text));
  return erased;
}

}  // namespace qv::accounting
