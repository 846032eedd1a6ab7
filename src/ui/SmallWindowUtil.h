#pragma once
// Pieces shared by the small tool windows: the close, refresh and Enter keys, twips to pixels,
// the hourglass for the length of a scope, list-view sorting by column click and the
// save-file question (replaceable, so tests can answer it).

#include <QString>
#include <functional>

class QTreeWidget;
class QWidget;

namespace tv::ui {

// Ctrl+F4, Ctrl+W and Esc close the window.
void AddCloseKeys(QWidget* window);
// F5 and Ctrl+R run refresh.
void AddRefreshKeys(QWidget* window, std::function<void()> refresh);
// Enter in the window clicks its default button (as in a dialog; a window in the MDI area is
// none), unless the control with the focus uses the key itself or is a list or grid, where
// Enter picks a row. The button must not be auto-default: outside a dialog Qt drops the
// default mark of an auto-default button when it loses the focus.
void AddDefaultButtonKey(QWidget* window);
// Clicks the window's default button when it can be used; whether there was one.
bool ClickDefaultButton(QWidget* window);
// Twips (1/1440 inch) to pixels at the widget's logical dpi.
int Twips(const QWidget* w, int twips);

// Clicking the sort column again reverses the order; another column sorts ascending.
void AttachColumnClickSort(QTreeWidget* list);

// A save dialog with an overwrite prompt: (parent, title, Qt filter, default suffix) → path,
// empty when cancelled.
using SaveFileChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& suffix);

// Hourglass pointer while the object lives.
class cBusyScope final
{
public:
    cBusyScope();
    ~cBusyScope();
    cBusyScope(const cBusyScope&) = delete;
    cBusyScope& operator=(const cBusyScope&) = delete;
};

} // namespace tv::ui
