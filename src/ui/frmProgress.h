#pragma once
// frmProgress: the small fixed progress window of long calculations (a caption line and a
// bar), centred on the main window. It takes the typed progress reports of the model: Start
// shows it (its text, when given, becomes the title), Share moves the bar and names the
// current entry, any other report hides it.

#include "core/UserInterface.h"

#include <QDialog>
#include <QElapsedTimer>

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

    // The window's title and caption line together (between the stages of a calculation).
    void SetText(const QString& caption, const QString& text);
    // Shows the window centred on its parent's window.
    void ShowCentred();

    QLabel* lblCaption = nullptr;
    QProgressBar* prgStatus = nullptr;

private:
    static constexpr qint64 YieldMs = 40;
    QElapsedTimer m_sinceYield; // since the last repaint of a share report
    QString m_pendingText;      // the newest entry named, shown at the next repaint
};
