#include "ui/frmProgress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

frmProgress::frmProgress(const QString& caption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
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

void frmProgress::ShowCentred()
{
    if (QWidget* w = parentWidget() ? parentWidget()->window() : nullptr)
        move(w->geometry().center() - rect().center());
    show();
    Ui().ProcessEvents();
}

void frmProgress::SetText(const QString& caption, const QString& text)
{
    setWindowTitle(caption);
    lblCaption->setText(text);
    Ui().ProcessEvents();
}

void frmProgress::Report(const cProgress& p)
{
    switch (p.kind) {
    case cProgress::Kind::Start:
        if (!p.text.isEmpty())
            setWindowTitle(p.text);
        prgStatus->setValue(0);
        m_sinceYield.invalidate();
        m_pendingText.clear();
        if (!isVisible())
            ShowCentred();
        break;
    case cProgress::Kind::Share:
        if (!p.text.isEmpty())
            m_pendingText = p.text;
        // The calculation yields here; the window takes the newest report and repaints at most
        // every YieldMs (a report per item of thousands, each repainting the bar and laying out
        // the label, cost more than the calculation), and always at the end of a stage.
        if (!m_sinceYield.isValid() || m_sinceYield.elapsed() >= YieldMs || p.value >= 100) {
            if (!m_pendingText.isEmpty() && lblCaption->text() != m_pendingText)
                lblCaption->setText(m_pendingText);
            prgStatus->setValue(std::clamp(p.value, 0, 100));
            Ui().ProcessEvents();
            m_sinceYield.start();
        }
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
