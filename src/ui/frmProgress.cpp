#include "ui/frmProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

frmProgress::frmProgress(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_caption(caption)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(caption);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    auto* l = new QVBoxLayout(this);
    lblCaption = new QLabel(caption, this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    prgStatus = new QProgressBar(this);
    prgStatus->setObjectName(QStringLiteral("prgStatus"));
    prgStatus->setRange(0, 100);
    prgStatus->setValue(0);
    l->addWidget(lblCaption);
    l->addWidget(prgStatus);
    setFixedSize(360, sizeHint().height());
}

void frmProgress::Report(const cProgress& p)
{
    switch (p.kind) {
    case cProgress::Kind::Start:
        lblCaption->setText(p.text.isEmpty() ? m_caption : p.text);
        prgStatus->setValue(0);
        if (QWidget* w = parentWidget() ? parentWidget()->window() : nullptr)
            move(w->geometry().center() - rect().center());
        show();
        break;
    case cProgress::Kind::Row:
        if (!p.text.isEmpty())
            lblCaption->setText(p.text);
        prgStatus->setValue(std::clamp(p.value, 0, 100));
        Ui().ProcessEvents();
        break;
    default:
        hide();
        break;
    }
}

cProgressHandler frmProgress::Handler()
{
    return [this](const cProgress& p) { Report(p); };
}
