#pragma once
// The desktop implementation of the core's user interface: message boxes, the open-file
// dialog, the busy pointer and the status text (forwarded to the main window when present).

#include "core/UserInterface.h"

#include <functional>

class QWidget;

class cWidgetUi final : public IUserInterface
{
public:
    int MsgBox(const QString& text, Icon icon, Buttons buttons, const QString& title, int defaultAnswer) override;
    QString BrowseOpenFile(const QString& title, const QString& filter, const QString& startFolder) override;
    QString BrowseSaveFile(const QString& title, const QString& filter, QString* selectedFilter) override;
    void ShowStatusText(const QString& text, bool beep) override;
    void SetBusy(bool busy) override;
    void ProcessEvents() override;

    // The main window routes status texts to its status bar through this.
    std::function<void(const QString&, bool)> m_statusSink;
    QWidget* m_parent = nullptr;
};
