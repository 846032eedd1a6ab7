#pragma once
// frmProgress: the small fixed progress window of long calculations (a caption line and a
// bar), centred on the main window. It takes the typed progress reports of the model:
// Start opens it, Row moves the bar and names the current entry, Status closes it.

#include "core/UserInterface.h"

#include <QDialog>

class QLabel;
class QProgressBar;

class frmProgress final : public QDialog
{
    Q_OBJECT
public:
    // caption: the window title and first label text, e.g. "Calculating profits ...".
    explicit frmProgress(const QString& caption, QWidget* parent = nullptr);

    void Report(const cProgress& p);
    // A handler that feeds this window.
    cProgressHandler Handler();

    QLabel* lblCaption = nullptr;
    QProgressBar* prgStatus = nullptr;

private:
    QString m_caption;
};
