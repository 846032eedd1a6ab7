/*
 * Adds keyboard and list behavior to tool windows: close and refresh shortcuts scoped to the
 * window, an event filter that turns an unused Enter into a click on the default button,
 * click-to-sort for tree widgets, a save-file dialog and a scope object for the busy pointer.
 */
#include "ui/SmallWindowUtil.h"

#include "core/UserInterface.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QWidget>

namespace tv::ui {

void AddCloseKeys(QWidget* window)
{
    for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W),
                                  QKeySequence(Qt::Key_Escape)}) {
        auto* s = new QShortcut(k, window);
        // The shortcut fires only while the focus is inside this window, so each open tool window
        // keeps its own keys.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        // Inside the MDI area the frame closes, not only its content (which would leave an
        // empty frame behind).
        QObject::connect(s, &QShortcut::activated, window, [window] {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
                sub->close();
            else
                window->close();
        });
    }
}

namespace {

class cDefaultButtonKey final : public QObject
{
public:
    explicit cDefaultButtonKey(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only what the focused control left alone reaches the window itself.
        if (watched != m_window || e->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        // Only plain Enter, or Enter with Keypad or Shift, is handled; Ctrl+Enter and other
        // combinations pass on.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)))
            return false;
        // Walks from the focused widget up to the window; inside any list or table view, Enter is
        // left to that view.
        for (QWidget* w = QApplication::focusWidget(); w && w != m_window; w = w->parentWidget())
            if (qobject_cast<QAbstractItemView*>(w))
                return false;
        // Consumes the key only when a button was clicked, so a window without a usable default
        // button still gets Enter.
        return ClickDefaultButton(m_window);
    }

private:
    QWidget* m_window;
};

} // namespace

void AddDefaultButtonKey(QWidget* window)
{
    new cDefaultButtonKey(window);
}

bool ClickDefaultButton(QWidget* window)
{
    // Takes the first visible, enabled default button in findChildren order; hidden or disabled
    // ones are skipped.
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisible() && b->isEnabled()) {
            b->click();
            return true;
        }
    return false;
}

void AddRefreshKeys(QWidget* window, std::function<void()> refresh)
{
    for (const QKeySequence& k : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto* s = new QShortcut(k, window);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(s, &QShortcut::activated, window, refresh);
    }
}

int Twips(const QWidget* w, int twips)
{
    const int dpi = w ? w->logicalDpiX() : 96;
    // Integer arithmetic truncates: at 96 dpi, 1440 twips give 96 pixels and 15 twips give 1;
    // without a widget, 96 dpi is assumed.
    return twips * dpi / 1440;
}

void AttachColumnClickSort(QTreeWidget* list)
{
    // Qt's own sorting stays off, so only the handler below sorts; indicator column -1 starts with
    // no column marked.
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    list->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // The order is our own: the header has already moved its indicator by its own rule (a
    // new column descending) when it reports the click, so the indicator cannot tell.
    struct Last {
        int col = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list, last = Last()](int col) mutable {
        // First click on column 2 sorts ascending, a second click on it sorts descending, a third
        // ascending again; a click on column 3 then starts ascending.
        last.order = col == last.col && last.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        last.col = col;
        // Updates are paused so the list repaints once, after the sort.
        list->setUpdatesEnabled(false);
        list->header()->setSortIndicator(col, last.order);
        list->sortItems(col, last.order);
        list->setUpdatesEnabled(true);
    });
}

QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& suffix)
{
    QFileDialog dlg(parent, title, QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(suffix);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

// Busy is set in the constructor and cleared in the destructor, so it also ends when the scope is
// left by an exception.
cBusyScope::cBusyScope() { Ui().SetBusy(true); }
cBusyScope::~cBusyScope() { Ui().SetBusy(false); }

} // namespace tv::ui
