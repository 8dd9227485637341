#pragma once
// Sizing shared by the windows: the settings file in which every window of
// this run remembers its size and position, and grid columns sized to what
// they show, with one column taking the spare width.
#include <QSize>
#include <string>

class QTableView;
class QTreeView;
class QWidget;

namespace qv::desktop {

// The per-user settings file of this run; the shell sets it when it starts.
void SetWindowSettingsPath(std::string path);
const std::string& WindowSettingsPath();

// RememberWindowGeometry in the settings file of this run, under
// "Windows/<key>" (`key` must outlive the window: a string literal). Without
// a settings file the window only gets its default size, on screen.
void RememberGeometry(QWidget* window, const char* key, QSize default_size);

// Sizes every column but `fill_column` to its heading (all its lines) and to
// the rows in view, and gives `fill_column` (-1: none) the viewport's width
// less the other columns and `margin`, never less than its own heading. The
// fill column follows every later resize of the grid.
void FitColumns(QTableView* grid, int fill_column, int margin = 0);

// The same for a tree or list view with columns.
void FitColumns(QTreeView* view, int fill_column, int margin = 0);

}  // namespace qv::desktop
