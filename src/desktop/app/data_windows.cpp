#include "desktop/app/data_windows.h"

#include <map>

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

}  // namespace qv::desktop
