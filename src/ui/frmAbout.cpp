/*
 * Builds the modal about box: the icon on the left, and a column of title, version, database
 * version, description and trademark notice on the right. The OK button accepts the dialog. The
 * width is fixed, and the close keys are added by a shared helper. ShowAbout takes the database
 * version from the application object when there is one, and runs the box on the stack.
 */
#include "ui/frmAbout.h"

#include "model/Application.h"
#include "ui/SmallWindowUtil.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

frmAbout::frmAbout(int dbVersion, QWidget* parent)
    : QDialog(parent)
{
    const QString title = QStringLiteral("Tallyvane");
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Info about ") + title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Uses the parent's icon, or else the application's icon. The standard information icon stands
    // in when neither is set.
    QIcon icon = parent ? parent->windowIcon() : QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    setWindowIcon(icon);

    auto* picIcon = new QLabel(this);
    picIcon->setPixmap(icon.pixmap(48, 48));
    picIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lblTitle = new QLabel(title, this);
    QFont f = lblTitle->font();
    // The title is 1.6 times the default size and bold; the notice below is 0.9 times the default
    // size.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    lblTitle->setFont(f);
    lblVersion = new QLabel(QStringLiteral("Version ") + cApplication::AppVersion(), this);
    lblDBVersion = new QLabel(QStringLiteral("DB version ") + QString::number(dbVersion), this);
    lblDescription = new QLabel(QStringLiteral("EVE Online Financial Tool"), this);
    lblDisclaimer = new QLabel(QStringLiteral(
        "EVE Online and the EVE logo are trademarks or registered trademarks of CCP hf. in the "
        "United States and other countries. All rights reserved. Tallyvane is not affiliated "
        "with, endorsed or sponsored by CCP hf."), this);
    lblDisclaimer->setWordWrap(true);
    QFont small = lblDisclaimer->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    lblDisclaimer->setFont(small);

    auto* text = new QVBoxLayout;
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addWidget(lblDBVersion);
    text->addSpacing(8);
    text->addWidget(lblDescription);
    text->addSpacing(8);
    text->addWidget(lblDisclaimer);
    auto* top = new QHBoxLayout;
    top->addWidget(picIcon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(buttons);
    // Only the width is fixed, through tv::ui::Twips(this, 6300); the height follows the layout.
    setFixedWidth(tv::ui::Twips(this, 6300));
    tv::ui::AddCloseKeys(this);
}

void ShowAbout(QWidget* mainWindow)
{
    // Shows database version 0 when there is no application object.
    frmAbout w(gobjApp ? gobjApp->DBVersion : 0, mainWindow);
    w.exec();
}
