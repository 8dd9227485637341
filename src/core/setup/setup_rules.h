#pragma once
// The setup window's rules that are not presentation: the guard every page
// change passes (an administrator once per showing; anyone else is logged
// off) and the close check that asks about unposted changes.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::accounting {
class Accounting;
}

namespace qv::setup {

inline constexpr std::string_view kAdministratorsOnlyText = "You must have administrator rights\nto enter this page";
inline constexpr std::string_view kChooseAccountingText =
    "Please choose the organisation, office and year in the main window first.";

enum class GuardVerdict {
  kAllowed,
  kNotAdministrator,  // refused; the user was logged off (kAdministratorsOnlyText)
  kNoAccounting,      // refused; no accounting is open (kChooseAccountingText)
};

// The page guard of one window. Arm() when the window is shown; the first
// page change after it needs an administrator, later ones ask nothing.
class PageGuard {
 public:
  void Arm() { armed_ = true; }
  bool armed() const { return armed_; }

  // A page change. While armed: a user below administrator level is logged
  // off (the accounting's state saved, nobody logged in) and refused; an
  // administrator disarms the guard, and the empty requirement fields of
  // the preferences become false. Then the change is allowed while the
  // accounting's preferences table is open.
  GuardVerdict Check(accounting::Accounting& acc);

 private:
  bool armed_ = false;
};

// The text shown for a refusal ("" for kAllowed).
std::string GuardText(GuardVerdict verdict);

// Format("Changes in the %s table have not been posted\nDo you want to post the changes??", table)
std::string UnpostedQuestion(std::string_view table);

enum class Answer { kYes, kNo, kCancel };

// One table with changes not posted yet, as the close check sees it.
struct PendingChanges {
  std::string table;  // "User", "Assignments"
  int page = 0;       // the page that edits it
  // Posts the changes; false when they were refused (the window stays open on the page).
  std::function<bool()> post;
  std::function<void()> cancel;
};

// Asks about each table in turn: Yes posts, No cancels the changes, Cancel
// keeps the window open. Answers the page to stay on, or -1 when the window
// may close.
int RunCloseCheck(const std::vector<PendingChanges>& pending, const std::function<Answer(const std::string&)>& ask);

}  // namespace qv::setup
