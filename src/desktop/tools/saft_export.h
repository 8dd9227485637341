#pragma once
// "Export SAF-T..." of the tools window: the organisation details asked once
// when missing, the periods and the file chosen, then the core's export.
class QWidget;

namespace qv::desktop {

class Shell;

// `shell` and `parent` are not owned. Tells the outcome in a message box.
void ExportSaft(Shell& shell, QWidget* parent);

}  // namespace qv::desktop
