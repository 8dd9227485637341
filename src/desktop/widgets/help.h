#pragma once
// The help system: HTML pages compiled into the program (":/help/<context>.html",
// with "contents.html" as the table of contents), shown in one help viewer
// window; the Help menu added to main windows; the about box.
#include <QString>

class QMainWindow;
class QWidget;

namespace qv::desktop {

// Help context numbers: one page each.
namespace help_context {
inline constexpr int kMainWindow = 1000;
inline constexpr int kFirstSession = 1001;
inline constexpr int kUsingHelp = 1005;
inline constexpr int kLogin = 1010;
inline constexpr int kEditUser = 1020;
inline constexpr int kProgress = 1030;
inline constexpr int kErrorList = 1040;
inline constexpr int kBrowse = 1100;
inline constexpr int kVoucherEditor = 1200;
inline constexpr int kEntryAids = 1250;
inline constexpr int kExchangeRates = 1300;
inline constexpr int kAccountEditor = 1400;
inline constexpr int kDebCredEditor = 1410;
inline constexpr int kDimEditor = 1420;
inline constexpr int kGroupTree = 1450;
inline constexpr int kCostDistribution = 1500;
inline constexpr int kAudit = 1600;
inline constexpr int kMonthlyBalances = 1700;
inline constexpr int kRecalculation = 1800;
inline constexpr int kReportGenerator = 1900;
inline constexpr int kTools = 8100;
inline constexpr int kSetup = 8500;
}  // namespace help_context

// The help context of a window known by its object name ("frmBrowse"), for
// windows that carry no "helpContext" property of their own; 0 when unknown.
int WindowHelpContext(const QString& object_name);

// True when a page exists for the context.
bool HasHelpTopic(int context);
// Shows the topic of a help context in the help viewer; the contents when the
// context has no page of its own.
void ShowHelp(int context);
void ShowHelpContents();
// Shows the viewer with the keyword field focused; matching pages are listed.
void ShowKeywordSearch();
// Closes the help viewer (the program is ending).
void CloseHelp();

// Adds "&Help" with its six entries to the window's menu bar and makes F1 show
// the topic of the active window's help context (InstallHelpKey). "Help on
// This window" and "Context sensitive help" show that topic too; "How to use
// Help" shows the page on the help window itself.
void AddHelpMenu(QMainWindow* window);
// Makes F1 in any window of the program, modal dialogs included, show the
// topic of that window's help context. A field that takes every key for
// itself (it accepts the shortcut override) keeps F1. Installing twice is harmless.
void InstallHelpKey();

// The texts of the about box, also written into backups.
struct ProgramInfo {
  QString file_version;  // "0.1.0"
  QString product_name;  // "Quorvant Accounts"
  QString compiled;      // date and time of the program file
  qint64 file_size = 0;  // bytes of the program file
};
ProgramInfo ReadProgramInfo();
// "EXE file size: 1,234,567 bytes"
QString FileSizeText(qint64 bytes);

// The about box ("About...."), closed with "&Great!".
void ShowAbout(QWidget* parent);

}  // namespace qv::desktop
