#pragma once
// The update window: the text of an update the check found and one link. A web-page link
// opens the update instruction page in the browser; a program link saves the new program
// file to a folder the user chooses (it is never run from here). Either ends the program
// afterwards, as the text says, so that the user can install the update. Not modal; a
// second offer during one check is added to the same window.
//
//   frmUpdateEXE::ShowOffer(mainWindow, offer, [main] { main->close(); });

#include "update/CheckUpdate.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class frmUpdateEXE final : public QDialog
{
    Q_OBJECT
public:
    explicit frmUpdateEXE(QWidget* parent = nullptr);

    // Shows the offer in the open update window (below the text already there) or in a new
    // one centred on the main window; endProgram runs after the link did its work.
    static frmUpdateEXE* ShowOffer(QWidget* mainWindow, const cUpdateOffer& offer, std::function<void()> endProgram);
    // The open update window, or null.
    static frmUpdateEXE* Instance();

    void SetOffer(const cUpdateOffer& offer, bool append);
    // What a click on the link does.
    void LinkClicked();

    // Chooses the folder for a program file (replaceable in tests); empty when cancelled.
    std::function<QString(const QString& startFolder)> m_chooseFolder;
    // Opens a web page (replaceable in tests).
    std::function<bool(const QString& url)> m_openUrl;
    std::function<void()> m_endProgram;

    QPlainTextEdit* txtMsg = nullptr;
    QLabel* lblURLEXE = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    cUpdateOffer::Kind m_kind = cUpdateOffer::Kind::WebPage;
};
