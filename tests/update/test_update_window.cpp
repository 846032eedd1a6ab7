// The update window: the offer's text and link, the program file saved (never run) to the
// chosen folder over real HTTP, the instruction page opened, and nothing done for an
// address that is not a web address. With TV_UPDATE_SCREENSHOT set to a folder, the window
// is saved there as PNG files.

#include "support/ScriptedUi.h"
#include "support/TestSupport.h"
#include "ui/frmUpdateEXE.h"

#include "Server.h"
#include "World.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tv::test;

namespace {

// Line breaks in the offer texts are carriage return plus line feed pairs, as the window receives
// them from an update check.
const QString CRLF = QStringLiteral("\r\n");

// A web-page offer. The fields go in this order: kind, message, link caption, target, tooltip. The
// first test reads them back as the label's text, its "tag" property and its tooltip.
cUpdateOffer databaseOffer()
{
    return {cUpdateOffer::Kind::WebPage,
            QStringLiteral("There's a new database version available.") + CRLF + CRLF + QStringLiteral("Your version: 42") + CRLF
                + QStringLiteral("New version: 43") + CRLF + CRLF
                + QStringLiteral("However, this version of Qor can't handle the update automatically. Please visit Qor's web site in order to obtain ")
                + CRLF + QStringLiteral("instructions on how to update.") + CRLF + CRLF
                + QStringLiteral("If you prefer to start your browser yourself, the link to the update page has been copied to the clipboard. Paste it into the address bar of your browser in order to go there.")
                + CRLF + CRLF + QStringLiteral("Clicking on the link will end this program."),
            QStringLiteral("Click to go to the update instruction page"), QStringLiteral("https://updates.tallyvane.org/help.html"),
            QStringLiteral("URL: https://updates.tallyvane.org/help.html")};
}

// A program-download offer laid out like the web-page one. The target and its tooltip come from
// the caller, so a test can point the link at the local simulator server.
cUpdateOffer programOffer(const QString& target)
{
    return {cUpdateOffer::Kind::ProgramDownload,
            QStringLiteral("There's a new programm version available.") + CRLF + CRLF + QStringLiteral("Your version: 2.1.33") + CRLF
                + QStringLiteral("New version: 2.1.34") + CRLF + CRLF
                + QStringLiteral("In order to update the program, click on the link below and save the new EXE file to /opt/tallyvane/") + CRLF + CRLF
                + QStringLiteral("If you prefer to initiate the download yourself, the link to the update has been copied to the clipboard. Paste it into the address bar of your browser in order to start the download.")
                + CRLF + CRLF + QStringLiteral("Clicking on the download link will end this program."),
            QStringLiteral("Click to download version 2.1.34"), target, QStringLiteral("URL: ") + target};
}

// Writes a picture only when the environment variable names a folder. The image format follows the
// ".png" suffix of the given name.
void saveShot(QWidget* w, const char* name)
{
    const QByteArray dir = qgetenv("TV_UPDATE_SCREENSHOT");
    if (!dir.isEmpty())
        w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
}

} // namespace

// Two offers from one check go into one window, and closing that window never calls the end
// callback.
TEST(UpdateWindow, ShowsTheOffersOneAfterTheOther)
{
    TestDatabase db;
    ScriptedUi ui;
    QWidget main;
    main.resize(1000, 700);
    main.show();
    // Counts calls of the callback given to ShowOffer. It stays zero unless a link click
    // completes.
    int ended = 0;
    frmUpdateEXE* w = frmUpdateEXE::ShowOffer(&main, databaseOffer(), [&] { ++ended; });
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Program update"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_TRUE(w->txtMsg->isReadOnly());
    EXPECT_EQ(w->lblURLEXE->text(), QStringLiteral("Click to go to the update instruction page"));
    EXPECT_EQ(w->lblURLEXE->toolTip(), QStringLiteral("URL: https://updates.tallyvane.org/help.html"));
    EXPECT_EQ(w->lblURLEXE->property("tag").toString(), QStringLiteral("https://updates.tallyvane.org/help.html"));
    EXPECT_TRUE(w->lblURLEXE->font().underline());
    EXPECT_EQ(w->cmdClose->text(), QStringLiteral("Close"));
    saveShot(w, "frmUpdateEXE-database.png");

    // The second offer of the same check fills the same window.
    EXPECT_EQ(frmUpdateEXE::ShowOffer(&main, programOffer(QStringLiteral("https://updates.tallyvane.org/download/tallyvane")), [&] { ++ended; }), w);
    // The second ShowOffer appends rather than replaces. The text still begins with the database
    // offer and also holds the program offer, while the label shows only the newer caption.
    EXPECT_TRUE(w->txtMsg->toPlainText().startsWith(QStringLiteral("There's a new database version available.")));
    EXPECT_TRUE(w->txtMsg->toPlainText().contains(QStringLiteral("There's a new programm version available.")));
    EXPECT_EQ(w->lblURLEXE->text(), QStringLiteral("Click to download version 2.1.34"));
    saveShot(w, "frmUpdateEXE-both.png");

    // Esc and "Close" close it without ending anything.
    QTest::keyClick(w, Qt::Key_Escape);
    // The close takes effect through the event loop, so pending events are processed before
    // Instance() is expected to be null.
    QApplication::processEvents();
    EXPECT_EQ(frmUpdateEXE::Instance(), nullptr);
    EXPECT_EQ(ended, 0);
}

TEST(UpdateWindow, TheProgramFileIsSavedToTheChosenFolderAndNeverRun)
{
    TestDatabase db;
    ScriptedUi ui;
    TempDir files;
    // The content is a shell script. The saved copy must match it byte for byte and must not carry
    // the executable permission.
    const QByteArray program = "#!/bin/sh\necho should never run\n";
    {
        QFile f(files.file(QStringLiteral("tallyvane-2.1.34")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(program);
    }
    // The smallest world will do, because only the server's update folder is used. The server
    // serves the files placed there under the download path.
    tv::sim::WorldOptions o;
    o.accounts = 1;
    o.charactersPerAccount = 1;
    tv::sim::ServerOptions so;
    so.updateDir = files.path().toStdString();
    tv::sim::Server server(std::make_shared<tv::sim::World>(tv::sim::World::Generate(o)), so);
    ASSERT_TRUE(server.start());
    // The address ends in the file's name, and the saved copy gets that same name in the chosen
    // folder.
    const QString url = QString::fromStdString(server.baseUrl()) + QStringLiteral("/download/Tallyvane/tallyvane-2.1.34");

    TempDir folder;
    QWidget main;
    int ended = 0;
    frmUpdateEXE* w = frmUpdateEXE::ShowOffer(&main, programOffer(url), [&] { ++ended; });
    QString startFolder;
    QString chosen; // cancelled first
    // Replaces the folder dialog. It records the folder the dialog would open in and returns
    // whatever "chosen" holds at the time.
    w->m_chooseFolder = [&](const QString& start) {
        startFolder = start;
        return chosen;
    };
    // With the dialog cancelled, it starts in the application's folder, saves nothing, sends no
    // request and does not call the end callback.
    w->LinkClicked();
    EXPECT_EQ(startFolder, QCoreApplication::applicationDirPath());
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
    // An empty log shows the download starts only after a folder has been chosen.
    EXPECT_TRUE(server.requestLog().empty());

    chosen = folder.path();
    // A real mouse click on the label takes the same path as calling LinkClicked directly.
    QTest::mouseClick(w->lblURLEXE, Qt::LeftButton);
    const QString saved = folder.file(QStringLiteral("tallyvane-2.1.34"));
    ASSERT_TRUE(QFileInfo::exists(saved));
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), program);
    EXPECT_FALSE(QFileInfo(saved).isExecutable());
    // After a successful save, the end callback runs exactly once and the last message names the
    // saved file's full path.
    EXPECT_EQ(ended, 1);
    ASSERT_FALSE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.messages.last().text.contains(saved));
    QApplication::processEvents();
    EXPECT_EQ(frmUpdateEXE::Instance(), nullptr);
    server.stop();
}

// A target whose scheme is not http or https is refused with one message. It opens nothing and
// ends nothing.
TEST(UpdateWindow, TheInstructionPageOpensOnlyForAWebAddress)
{
    TestDatabase db;
    ScriptedUi ui;
    QWidget main;
    int ended = 0;
    QStringList opened;
    cUpdateOffer bad = databaseOffer();
    bad.target = QStringLiteral("file:///etc/passwd");
    frmUpdateEXE* w = frmUpdateEXE::ShowOffer(&main, bad, [&] { ++ended; });
    // Replaces the browser call. It records each address it receives and reports success.
    w->m_openUrl = [&](const QString& u) {
        opened.append(u);
        return true;
    };
    w->LinkClicked();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(ended, 0);
    ASSERT_EQ(ui.messages.size(), 1);

    // After the offer is set back to the https instruction page, one click opens exactly that
    // address and calls the end callback once.
    w->SetOffer(databaseOffer(), false);
    w->LinkClicked();
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://updates.tallyvane.org/help.html")});
    EXPECT_EQ(ended, 1);
}
