#pragma once
// How the core talks to the user without knowing widgets: message boxes, file choice,
// status text, busy pointer. The UI layer installs a real implementation; tests install
// one that answers from a script; without one, questions get their default answer.

#include <QString>

class IUserInterface
{
public:
    enum class Icon { None, Information, Question, Warning, Error };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    // Answer codes as the message box returns them.
    enum Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

    virtual ~IUserInterface() = default;
    // defaultAnswer: the preselected button (0 = the first).
    virtual int MsgBox(const QString& text, Icon icon, Buttons buttons, const QString& title,
                       int defaultAnswer = 0) = 0;
    // An open-file dialog; empty when cancelled. filter in Qt form ("Name (*.ext)").
    virtual QString BrowseOpenFile(const QString& title, const QString& filter, const QString& startFolder) = 0;
    // A save-file dialog that asks before overwriting; empty when cancelled. filter holds
    // one or more Qt filters separated by ";;"; selectedFilter (when given) receives the
    // one the user picked.
    virtual QString BrowseSaveFile(const QString& title, const QString& filter, QString* selectedFilter = nullptr)
    {
        Q_UNUSED(title);
        Q_UNUSED(filter);
        Q_UNUSED(selectedFilter);
        return QString();
    }
    virtual void ShowStatusText(const QString& text, bool beep = false) = 0;
    virtual void SetBusy(bool busy) = 0;
    virtual void ProcessEvents() = 0;
};

// Answers every question with its preselected button, or no/cancel, and shows nothing
// (headless runs).
class cHeadlessUi final : public IUserInterface
{
public:
    int MsgBox(const QString&, Icon, Buttons buttons, const QString&, int defaultAnswer) override;
    QString BrowseOpenFile(const QString&, const QString&, const QString&) override { return QString(); }
    void ShowStatusText(const QString& text, bool) override { m_lastStatus = text; }
    void SetBusy(bool) override {}
    void ProcessEvents() override;
    QString m_lastStatus;
};

// The process-wide user interface; never null (a headless one until the UI installs its own).
IUserInterface& Ui();
void SetUi(IUserInterface* ui);
// Status text through the installed user interface.
void ShowStatusText(const QString& text, bool beep = false);
