// The browse pages whose editors are entry aids: the aids sit below the
// browse window and know nothing of it, so their editors are registered here.
#include "desktop/aids/fav_text_editor.h"
#include "desktop/app/shell.h"
#include "desktop/browse/browse_editors.h"

namespace qv::desktop {
namespace {

const BrowseEditorRegistrar kFavTextsPage(accounting::BrowsePage::kFavTexts,
                                          [](Shell& shell, QWidget* parent, accounting::TableMode mode) {
                                            return OpenFavTextEditor(shell.acc(), shell.messages(), parent, mode);
                                          });

}  // namespace
}  // namespace qv::desktop
