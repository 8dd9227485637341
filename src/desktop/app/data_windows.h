#pragma once
// The windows the main window's data buttons open once the open-accounting
// gate has passed. Each window group registers its opener from its own file:
//   static DataWindowRegistrar r(DataWindow::kBrowse, [](Shell& s, QWidget* main) { ... });
#include <functional>

class QWidget;

namespace qv::desktop {

class Shell;

enum class DataWindow { kBrowse, kRecalculate, kReports, kBackup, kTools, kSetup };

using DataWindowOpener = std::function<void(Shell& shell, QWidget* main_window)>;

void RegisterDataWindow(DataWindow which, DataWindowOpener opener);
// Null when no window is registered for the button.
const DataWindowOpener* FindDataWindow(DataWindow which);

// A window that shows figures or settings of the open accounting. When the
// accounting's state changed under it (a recalculation sets the balance month
// and clears the recalculation mark) it shows the state again.
class AccountingView {
 public:
  virtual ~AccountingView() = default;
  virtual void ShowStateAgain() = 0;
};

// Every open window that is an AccountingView shows the accounting's state again.
void RefreshDataWindows();

struct DataWindowRegistrar {
  DataWindowRegistrar(DataWindow which, DataWindowOpener opener) { RegisterDataWindow(which, std::move(opener)); }
};

}  // namespace qv::desktop
