#pragma once
// frmProgress: the small progress window of long calculations — a caption line
// (lblCaption) and a bar (prgStatus) — shown centred on the main window while an item value
// or statistics calculation runs. Progress() gives the callbacks the calculation reports to.

#include "model/EVEItemValue.h"

#include <QDialog>

class QLabel;
class QProgressBar;

class frmProgress final : public QDialog
{
    Q_OBJECT
public:
    explicit frmProgress(QWidget* mainWindow);

    QLabel* lblCaption = nullptr;
    QProgressBar* prgStatus = nullptr;

    // Shows the window centred on the main window with its icon.
    void ShowCentred();
    // The window's title and caption line together.
    void SetText(const QString& caption, const QString& text);
    // Caption: the bar back at 0 and the text; Step: the item's name and the share done.
    cIVProgress Progress();
};
