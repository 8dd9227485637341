#pragma once
// The help system: HTML pages compiled into the program (":/help/<context>.html",
// with "contents.html" as the table of contents), shown in one help viewer
// window; the Help menu added to main windows; the about box.
#include <QString>

class QMainWindow;
class QWidget;

namespace qv::desktop {

// Help context numbers of the shell's windows.
namespace help_context {
inline constexpr int kMainWindow = 1000;
inline constexpr int kLogin = 1010;
inline constexpr int kEditUser = 1020;
inline constexpr int kProgress = 1030;
inline constexpr int kErrorList = 1040;
}  // namespace help_context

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
// the topic of the active window's help context.
void AddHelpMenu(QMainWindow* window);

// The texts of the about box, also written into backups.
struct ProgramInfo {
  QString file_version;   // "0.1.0"
  QString product_name;   // "Quorvant Accounts"
  QString compiled;       // date and time of the program file
  qint64 file_size = 0;   // bytes of the program file
};
ProgramInfo ReadProgramInfo();
// "EXE file size: 1,234,567 bytes"
QString FileSizeText(qint64 bytes);

// The about box ("About...."), closed with "&Great!".
void ShowAbout(QWidget* parent);

}  // namespace qv::desktop
