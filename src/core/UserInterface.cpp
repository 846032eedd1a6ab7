/*
 * Keeps the process-wide user interface pointer, which starts at a headless instance and falls
 * back to it whenever SetUi gets null. The free functions forward status text and progress to
 * whatever is installed.
 */
#include "core/UserInterface.h"

#include <QCoreApplication>

namespace {
cHeadlessUi g_headless;
IUserInterface* g_ui = &g_headless;
} // namespace

int cHeadlessUi::MsgBox(const QString&, Icon, Buttons buttons, const QString&, int defaultAnswer)
{
    // A nonzero preselected answer is returned as given; only 0 falls through to the per-buttons
    // answer.
    if (defaultAnswer != 0)
        return defaultAnswer;
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel: return Ok;
    // Questions guard actions: without anyone to ask, the answer is no.
    case Buttons::YesNo: return No;
    case Buttons::YesNoCancel: return Cancel;
    }
    return Ok;
}

void cHeadlessUi::ProcessEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

IUserInterface& Ui()
{
    return *g_ui;
}

void SetUi(IUserInterface* ui)
{
    g_ui = ui ? ui : &g_headless;
}

void ShowStatusText(const QString& text, bool beep)
{
    g_ui->ShowStatusText(text, beep);
}

void ShowProgress(const cProgress& progress)
{
    g_ui->ShowProgress(progress);
}
