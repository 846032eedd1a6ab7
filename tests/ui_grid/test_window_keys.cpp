// Enter in a window outside a dialog: it clicks the window's default button unless the focused
// control uses the key itself or is a list or grid.
#include "ui/SmallWindowUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Every control is a child of w, and Enter handling is installed on w. The two counters record
// clicks on each button.
struct Window {
    QWidget w;
    QLineEdit* line = new QLineEdit(&w);
    QComboBox* combo = new QComboBox(&w);
    QDateTimeEdit* date = new QDateTimeEdit(&w);
    QPlainTextEdit* text = new QPlainTextEdit(&w);
    QStandardItemModel model{3, 2};
    QTableView* table = new QTableView(&w);
    QPushButton* other = new QPushButton(QStringLiteral("Other"), &w);
    QPushButton* apply = new QPushButton(QStringLiteral("Apply"), &w);
    int applied = 0, otherClicked = 0;
    Window()
    {
        auto* l = new QVBoxLayout(&w);
        combo->setEditable(true);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        table->setModel(&model);
        for (QWidget* c : std::initializer_list<QWidget*>{line, combo, date, text, table, other, apply})
            l->addWidget(c);
        // apply is the default button, the one that Enter is expected to click.
        apply->setDefault(true);
        QObject::connect(apply, &QPushButton::clicked, [this] { ++applied; });
        QObject::connect(other, &QPushButton::clicked, [this] { ++otherClicked; });
        tv::ui::AddDefaultButtonKey(&w);
        w.show();
    }
};

TEST(WindowKeys, EnterClicksTheDefaultButtonFromTheFilterControls)
{
    Window win;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win.w));
    const struct {
        const char* name;
        QWidget* focus;
        Qt::Key key;
        int applied;
    } cases[] = {
        {"line edit", win.line, Qt::Key_Return, 1},
        {"editable combo", win.combo, Qt::Key_Return, 1},
        {"date picker", win.date, Qt::Key_Enter, 1},
        {"another button", win.other, Qt::Key_Return, 1},
        {"multi-line text", win.text, Qt::Key_Return, 0},
        {"grid", win.table, Qt::Key_Return, 0},
    };
    // The key goes to whichever widget holds focus after setFocus, which need not be the control
    // named in the case.
    for (const auto& c : cases) {
        win.applied = 0;
        c.focus->setFocus();
        QApplication::processEvents();
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target) << c.name;
        QTest::keyClick(target, c.key);
        EXPECT_EQ(win.applied, c.applied) << c.name;
    }
    // Enter on the focused Other button clicks the default button, never Other.
    EXPECT_EQ(win.otherClicked, 0) << "Enter on a button that is not the default does not click it";
    // The multi-line editor keeps Return for itself: it gains one line break and the default
    // button is not clicked.
    EXPECT_EQ(win.text->toPlainText(), QStringLiteral("\n"));

    // A default button that cannot be used now is not clicked.
    win.applied = 0;
    // A disabled default button stays unclicked even when Enter comes from a control that would
    // otherwise trigger it.
    win.apply->setEnabled(false);
    win.line->setFocus();
    QTest::keyClick(win.line, Qt::Key_Return);
    EXPECT_EQ(win.applied, 0);
}

} // namespace
