#pragma once
// How the core talks to the user without knowing widgets: message boxes, file choice,
// status text, busy pointer. The UI layer installs a real implementation; tests install
// one that answers from a script; without one, questions get their default answer.

#include <QString>
#include <functional>
#include <type_traits>

// One progress report of a long operation. Its kind says what happened, so every consumer
// (status bar, character panel, tallyvane-fetch) picks what it shows without reading the
// text.
struct cProgress {
    enum class Kind {
        Start,  // a download or calculation starts; counts begin again (text: its caption)
        Page,   // a page was fetched (value: its number within the walk)
        Row,    // a row was processed (value: its number)
        Wallet, // the wallet now downloaded (value: its account key)
        Retry,  // waiting before asking a server again (value: the retry number)
        Saving, // a downloaded page is being stored
        Status, // any other status text
        Share,  // part of a calculation done (value: percent 0..100; text: the entry at work)
    };
    Kind kind = Kind::Status;
    int value = 0;
    QString text; // the status text for the user; empty when the event shows none
};

// The (kind, value) codes of the importers' counter events: the wallet walks raise (0, 0) at
// a start, (1, page), (2, row) and (3, account key); the list imports (orders, assets) raise
// (0, 0) and (1, row). -1: the report has no code in that form.
struct cWalletCounterCodes {
    static int code(cProgress::Kind kind) { return kind <= cProgress::Kind::Wallet ? int(kind) : -1; }
};
struct cListCounterCodes {
    static int code(cProgress::Kind kind)
    {
        return kind == cProgress::Kind::Start ? 0 : kind == cProgress::Kind::Row ? 1 : -1;
    }
};

// A receiver of progress reports. Also takes a handler of the counters' (kind, value) form,
// given the codes of Codes, or of the status text alone (called only for reports with one).
template <typename Codes>
class cBasicProgressHandler final
{
public:
    cBasicProgressHandler() = default;
    cBasicProgressHandler(std::nullptr_t) {}
    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, cBasicProgressHandler>>>
    cBasicProgressHandler(F f)
    {
        if constexpr (std::is_invocable_v<F&, const cProgress&>)
            m_fn = std::move(f);
        else if constexpr (std::is_invocable_v<F&, int, int>)
            m_fn = [f = std::move(f)](const cProgress& p) mutable {
                if (const int code = Codes::code(p.kind); code >= 0)
                    f(code, p.value);
            };
        else {
            static_assert(std::is_invocable_v<F&, const QString&>, "a progress handler takes a cProgress, (kind, value) or a text");
            m_fn = [f = std::move(f)](const cProgress& p) mutable {
                if (!p.text.isEmpty())
                    f(p.text);
            };
        }
    }
    explicit operator bool() const { return bool(m_fn); }
    void operator()(const cProgress& p) const
    {
        if (m_fn)
            m_fn(p);
    }
    void operator()(cProgress::Kind kind, int value, const QString& text = QString()) const
    {
        if (m_fn)
            m_fn(cProgress{kind, value, text});
    }

private:
    std::function<void(const cProgress&)> m_fn;
};

using cProgressHandler = cBasicProgressHandler<cWalletCounterCodes>;
using cListProgressHandler = cBasicProgressHandler<cListCounterCodes>;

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
    // A progress report; shows its text (if any) as the status text unless overridden.
    virtual void ShowProgress(const cProgress& progress)
    {
        if (!progress.text.isEmpty())
            ShowStatusText(progress.text);
    }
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
// A progress report through the installed user interface.
void ShowProgress(const cProgress& progress);
