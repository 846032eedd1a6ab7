/*
 * Implements the core's user-interface calls with Qt widgets. Message boxes and the open-file
 * dialog are parented to the active modal widget when there is one, and to m_parent otherwise, so
 * they appear above the dialog that asked. Status texts go to m_statusSink when it is set; without
 * a sink, only a beep reaches the application. SetBusy and MsgBox both push cursors onto Qt's
 * override-cursor stack and pop them again.
 */
#include "ui/WidgetUi.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

int cWidgetUi::MsgBox(const QString& text, Icon icon, Buttons buttons, const QString& title, int defaultAnswer)
{
    // Over the dialog that asks, when one is open (else it could open behind it).
    QWidget* modal = QApplication::activeModalWidget();
    QMessageBox box(modal ? modal : m_parent);
    box.setText(text);
    box.setWindowTitle(title);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case Buttons::Ok: set = QMessageBox::Ok; break;
    case Buttons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(set);
    // Maps the interface's answer codes to Qt buttons; any other code gives NoButton.
    auto toQt = [](int a) {
        switch (a) {
        case Ok: return QMessageBox::Ok;
        case Cancel: return QMessageBox::Cancel;
        case Yes: return QMessageBox::Yes;
        case No: return QMessageBox::No;
        default: return QMessageBox::NoButton;
        }
    };
    // Zero means no default answer, so Qt chooses one.
    if (defaultAnswer)
        box.setDefaultButton(toQt(defaultAnswer));
    // An arrow is pushed over any wait cursor from SetBusy so the box looks usable; it is popped
    // right after exec to keep the stack balanced.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = box.exec();
    QApplication::restoreOverrideCursor();
    // Any result other than Yes, No or Cancel is reported as Ok.
    switch (r) {
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Cancel: return Cancel;
    default: return Ok;
    }
}

QString cWidgetUi::BrowseOpenFile(const QString& title, const QString& filter, const QString& startFolder)
{
    QWidget* modal = QApplication::activeModalWidget();
    return QFileDialog::getOpenFileName(modal ? modal : m_parent, title, startFolder, filter);
}

QString cWidgetUi::BrowseSaveFile(const QString& title, const QString& filter, QString* selectedFilter)
{
    // Uses m_parent and an empty start folder.
    return QFileDialog::getSaveFileName(m_parent, title, QString(), filter, selectedFilter);
}

void cWidgetUi::ShowStatusText(const QString& text, bool beep)
{
    if (m_statusSink)
        m_statusSink(text, beep);
    else if (beep)
        QApplication::beep();
}

void cWidgetUi::SetBusy(bool busy)
{
    // Each true pushes a wait cursor. A false pops one only while an override exists, so an extra
    // false does nothing.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void cWidgetUi::ProcessEvents()
{
    QApplication::processEvents();
}
