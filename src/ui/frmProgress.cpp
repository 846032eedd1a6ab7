#include "ui/frmProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

frmProgress::frmProgress(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    if (mainWindow)
        setWindowIcon(mainWindow->windowIcon());
    auto* l = new QVBoxLayout(this);
    lblCaption = new QLabel(this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setMinimumWidth(360);
    prgStatus = new QProgressBar(this);
    prgStatus->setObjectName(QStringLiteral("prgStatus"));
    prgStatus->setRange(0, 100);
    l->addWidget(lblCaption);
    l->addWidget(prgStatus);
}

void frmProgress::ShowCentred()
{
    adjustSize();
    if (QWidget* p = parentWidget())
        move(p->mapToGlobal(p->rect().center()) - rect().center());
    show();
    QApplication::processEvents();
}

void frmProgress::SetText(const QString& caption, const QString& text)
{
    setWindowTitle(caption);
    lblCaption->setText(text);
    QApplication::processEvents();
}

cIVProgress frmProgress::Progress()
{
    cIVProgress p;
    p.Caption = [this](const QString& caption) {
        setWindowTitle(caption);
        prgStatus->setValue(0);
    };
    // The calculation yields to the event loop now and then; the window repaints there.
    p.Step = [this](const QString& itemName, int percent) {
        lblCaption->setText(itemName);
        prgStatus->setValue(std::clamp(percent, 0, 100));
    };
    return p;
}
