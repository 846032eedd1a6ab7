#pragma once
// A user interface for tests: answers message boxes from a queue (or a default), returns
// a prepared file name from the open-file dialog, and records what the program showed.

#include "core/UserInterface.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tv::test {

class ScriptedUi final : public IUserInterface
{
public:
    struct Shown {
        QString text;
        Icon icon;
        Buttons buttons;
        QString title;
    };

    ScriptedUi() { SetUi(this); }
    ~ScriptedUi() override { SetUi(nullptr); }

    int MsgBox(const QString& text, Icon icon, Buttons buttons, const QString& title, int defaultAnswer) override
    {
        messages.append({text, icon, buttons, title});
        if (!answers.isEmpty())
            return answers.takeFirst();
        if (defaultAnswer)
            return defaultAnswer;
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? No : Ok;
    }
    QString BrowseOpenFile(const QString& title, const QString&, const QString&) override
    {
        browseTitles.append(title);
        return browseResult;
    }
    QString BrowseSaveFile(const QString& title, const QString&, QString* selectedFilter) override
    {
        browseTitles.append(title);
        if (selectedFilter)
            *selectedFilter = saveFilter;
        return saveResult;
    }
    void ShowStatusText(const QString& text, bool) override { statusTexts.append(text); }
    void SetBusy(bool) override {}
    void ProcessEvents() override {}

    QList<int> answers;     // answers to the next message boxes, in order
    QString browseResult;   // what the open-file dialog returns
    QString saveResult;     // what the save-file dialog returns
    QString saveFilter;     // the filter the save-file dialog reports as chosen
    QList<Shown> messages;  // every message box shown
    QStringList browseTitles;
    QStringList statusTexts;
};

} // namespace tv::test
