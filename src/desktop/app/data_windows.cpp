#include "desktop/app/data_windows.h"

#include <map>

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace qv::desktop {
namespace {

std::map<DataWindow, DataWindowOpener>& Openers() {
  static std::map<DataWindow, DataWindowOpener> openers;
  return openers;
}

}  // namespace

void RegisterDataWindow(DataWindow which, DataWindowOpener opener) { Openers()[which] = std::move(opener); }

const DataWindowOpener* FindDataWindow(DataWindow which) {
  auto it = Openers().find(which);
  return it == Openers().end() ? nullptr : &it->second;
}

void RefreshDataWindows() {
  // A window may close others while it refreshes: each is looked at only while it lives.
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) windows.emplace_back(w);
  for (const auto& w : windows)
    if (auto* view = dynamic_cast<AccountingView*>(w.data()); view && w->isVisible()) view->ShowStateAgain();
}

}  // namespace qv::desktop
