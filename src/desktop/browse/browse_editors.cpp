/*
 * Two registries, editors by page and actions by name. Each is a function-local static, so it
 * exists before any registrar in another file adds to it during static initialisation. Registering
 * under the same page or name again replaces the entry.
 */
#include "desktop/browse/browse_editors.h"

#include <map>

namespace qv::desktop {

using accounting::BrowsePage;

namespace {

std::map<BrowsePage, BrowseEditor>& Editors() {
  static std::map<BrowsePage, BrowseEditor> editors;
  return editors;
}

std::map<std::string, BrowseAction>& Actions() {
  static std::map<std::string, BrowseAction> actions;
  return actions;
}

}  // namespace

void RegisterBrowseEditor(BrowsePage page, BrowseEditor editor) { Editors()[page] = std::move(editor); }

const BrowseEditor* FindBrowseEditor(BrowsePage page) {
  auto it = Editors().find(page);
  // An empty editor registered for a page counts as none.
  return it == Editors().end() || !it->second ? nullptr : &it->second;
}

void RegisterBrowseAction(const std::string& name, BrowseAction action) { Actions()[name] = std::move(action); }

const BrowseAction* FindBrowseAction(const std::string& name) {
  auto it = Actions().find(name);
  // Unlike editors, an empty action is still returned when found.
  return it == Actions().end() ? nullptr : &it->second;
}

}  // namespace qv::desktop
