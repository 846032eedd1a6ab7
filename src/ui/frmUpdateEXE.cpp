/*
 * Shows an update offer in one non-modal window that a file-scope QPointer tracks, so a second
 * offer while it is still open is appended to the existing text instead of opening another window.
 * ShowOffer creates or reuses the window, stores the end-program callback and hands the offer to
 * SetOffer, which keeps the link target as a "tag" property on the label and the offer kind in
 * m_kind. The dialog's event filter turns a left-click release or Space/Return on the label into
 * LinkClicked, which opens the web page or saves the program file, then closes the window and runs
 * the stored callback.
 */
#include "ui/frmUpdateEXE.h"

#include "core/UserInterface.h"
#include "update/UpdateCheck.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The guarded pointer turns null by itself once the window, which ShowOffer creates with
// WA_DeleteOnClose, is deleted, so Instance and ShowOffer never see a deleted window.
QPointer<frmUpdateEXE> g_instance;
}

frmUpdateEXE::frmUpdateEXE(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUpdateEXE"));
    setWindowTitle(QStringLiteral("Program update"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Without a parent the application icon is used, and the standard information icon when that
    // one is empty as well.
    QIcon icon = parent ? parent->windowIcon() : QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    setWindowIcon(icon);

    txtMsg = new QPlainTextEdit(this);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setReadOnly(true);
    txtMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtMsg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Together with the fixed-size layout constraint, this box size fixes the width of the whole
    // window.
    txtMsg->setFixedSize(560, 280);

    lblURLEXE = new QLabel(this);
    lblURLEXE->setObjectName(QStringLiteral("lblURLEXE"));
    lblURLEXE->setWordWrap(true);
    lblURLEXE->setCursor(Qt::PointingHandCursor);
    QFont f = lblURLEXE->font();
    f.setUnderline(true);
    lblURLEXE->setFont(f);
    QPalette pal = lblURLEXE->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    lblURLEXE->setPalette(pal);
    lblURLEXE->setFocusPolicy(Qt::StrongFocus);
    // QLabel has no click signal, so the dialog filters the label's events; StrongFocus lets Tab
    // reach the label so Space and Return can activate it.
    lblURLEXE->installEventFilter(this);

    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblURLEXE, 1);
    bottom->addSpacing(12);
    bottom->addWidget(cmdClose, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtMsg);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(cmdClose, lblURLEXE);
    setTabOrder(lblURLEXE, txtMsg);

    // LinkClicked goes only through these two members and skips either one when it is empty.
    m_chooseFolder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Save the new program file to"), start);
    };
    m_openUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    // "Close" gives the focus back to the main window.
    connect(this, &QDialog::finished, this, [this] {
        if (QWidget* p = parentWidget())
            p->activateWindow();
    });
}

frmUpdateEXE* frmUpdateEXE::Instance()
{
    // Null before the first ShowOffer and again once the window has been closed and deleted.
    return g_instance.data();
}

frmUpdateEXE* frmUpdateEXE::ShowOffer(QWidget* mainWindow, const cUpdateOffer& offer, std::function<void()> endProgram)
{
    // Read before any window is created, so it is true only when a window from an earlier offer is
    // still open, and only then does SetOffer append.
    const bool append = bool(g_instance);
    if (!g_instance) {
        g_instance = new frmUpdateEXE(mainWindow);
        g_instance->setAttribute(Qt::WA_DeleteOnClose);
    }
    frmUpdateEXE* w = g_instance.data();
    // A later offer replaces the callback of an earlier one, so only the latest callback runs.
    w->m_endProgram = std::move(endProgram);
    w->SetOffer(offer, append);
    // The size is adjusted before centring so that rect() matches the new content; for example a
    // main-window centre of (500,400) and a window centre of (290,170) put the window's top-left
    // corner at (210,230).
    w->adjustSize();
    if (mainWindow)
        w->move(mainWindow->geometry().center() - w->rect().center());
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

void frmUpdateEXE::SetOffer(const cUpdateOffer& offer, bool append)
{
    QString text = offer.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Two blank-line breaks separate the new offer from the earlier text; an empty box takes the
    // text as it is, so it does not start with blank lines.
    if (append && !txtMsg->toPlainText().isEmpty())
        txtMsg->setPlainText(txtMsg->toPlainText() + QStringLiteral("\n\n") + text);
    else
        txtMsg->setPlainText(text);
    // Caption, tooltip, target and kind are all replaced, so the link always acts on the latest
    // offer.
    lblURLEXE->setText(offer.linkCaption);
    lblURLEXE->setToolTip(offer.toolTip);
    // The target is kept with the label.
    lblURLEXE->setProperty("tag", offer.target);
    m_kind = offer.kind;
}

bool frmUpdateEXE::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblURLEXE) {
        // The release, not the press, counts as the click, in the same way as a push button.
        const bool click = event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const bool key = event->type() == QEvent::KeyPress
            && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return);
        if (click || key) {
            LinkClicked();
            // Returning true consumes the event so that the label does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmUpdateEXE::LinkClicked()
{
    // Reads back the target that SetOffer stored; if no offer has been set, this is an empty
    // string.
    const QString target = lblURLEXE->property("tag").toString();
    if (!tv::update::IsWebAddress(target)) {
        Ui().MsgBox(QStringLiteral("The address %1 is not a web address.").arg(target), IUserInterface::Icon::Error, IUserInterface::Buttons::Ok,
                    QStringLiteral("Program update"));
        return;
    }
    if (m_kind == cUpdateOffer::Kind::WebPage) {
        if (m_openUrl)
            m_openUrl(target);
    } else {
        // The folder chooser starts in the program's own folder; a cancel, or a missing chooser,
        // returns here and leaves the window open.
        const QString folder = m_chooseFolder ? m_chooseFolder(QCoreApplication::applicationDirPath()) : QString();
        if (folder.isEmpty())
            return;
        QString saved;
        QString error;
        // On failure the error is shown and the window stays open, so the user can try again or
        // choose another folder.
        if (!DownloadProgramUpdate(target, folder, &saved, &error)) {
            Ui().MsgBox(error, IUserInterface::Icon::Error, IUserInterface::Buttons::Ok, QStringLiteral("Program update"));
            return;
        }
        Ui().MsgBox(QStringLiteral("The new program file has been saved as %1. It has not been run; install it when this program has ended.")
                        .arg(saved),
                    IUserInterface::Icon::Information, IUserInterface::Buttons::Ok, QStringLiteral("Program update"));
    }
    // The callback is copied to a local before close(), so it does not run from a member of the
    // closing window; close() also emits finished, which gives the focus back to the main window
    // before end runs.
    std::function<void()> end = m_endProgram;
    close();
    if (end)
        end();
}
