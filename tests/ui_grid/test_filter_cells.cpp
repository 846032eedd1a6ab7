// Filter cells: how many stand in a row at a given width, where each one goes, and that they
// flow back when there is room again.
#include "ui/FilterCells.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Seven cells of fixed widths: label 50, operator 30 (not in the last two), value 100.
// With the layout's spacing of 6 a row of n needs n * 180 plus the gaps between its columns.
struct Cells {
    // Inside a window without a layout, so nothing but the test sets the cells' width.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    tv::ui::cFilterCells* w = new tv::ui::cFilterCells(window.get());
    std::vector<QLabel*> labels;
    std::vector<QWidget*> values;
    Cells()
    {
        for (int i = 0; i < 7; ++i) {
            auto* label = new QLabel(QStringLiteral("F%1").arg(i));
            label->setMinimumWidth(50);
            QComboBox* op = nullptr;
            if (i < 5) {
                op = new QComboBox;
                op->setMinimumWidth(30);
            }
            auto* value = new QLineEdit;
            value->setMinimumWidth(100);
            labels.push_back(label);
            values.push_back(value);
            w->Add(label, op, value);
        }
    }
    // Row and grid column of cell i.
    std::pair<int, int> at(int i) const
    {
        auto* grid = static_cast<QGridLayout*>(w->layout());
        int row = -1, col = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(values[size_t(i)]), &row, &col, &rs, &cs);
        return {row, col};
    }
};

TEST(FilterCells, WidthNeededForEachNumberInARow)
{
    Cells c;
    EXPECT_EQ(c.w->WidthFor(3), 3 * 180 + 8 * 6);
    EXPECT_EQ(c.w->WidthFor(2), 2 * 180 + 5 * 6);
    EXPECT_EQ(c.w->WidthFor(1), 180 + 2 * 6);
    EXPECT_EQ(c.w->WidthFor(9), c.w->WidthFor(3)) << "never more than the most in a row";
    EXPECT_EQ(c.w->minimumSizeHint().width(), c.w->WidthFor(1));
    EXPECT_EQ(c.w->sizeHint().width(), c.w->WidthFor(3));
}

TEST(FilterCells, FlowIntoFewerPerRowAsTheWidthShrinksAndBackAsItGrows)
{
    Cells c;
    c.window->show();
    const struct {
        int width;
        int perRow;
    } cases[] = {
        {800, 3}, {588, 3}, {587, 2}, {390, 2}, {389, 1}, {120, 1}, {588, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.width);
        c.w->resize(k.width, 300);
        EXPECT_EQ(c.w->PerRow(), k.perRow);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(c.at(i).first, i / k.perRow) << "cell " << i;
            EXPECT_EQ(c.at(i).second, (i % k.perRow) * 3 + 2) << "cell " << i;
        }
        EXPECT_EQ(c.labels[6]->buddy(), c.values[6]);
    }
}

TEST(FilterCells, AHiddenCellTakesNoWidth)
{
    Cells c;
    const int before = c.w->WidthFor(1);
    c.values[0]->setMinimumWidth(400);
    EXPECT_EQ(c.w->WidthFor(1), before + 300);
    c.values[0]->hide();
    EXPECT_EQ(c.w->WidthFor(1), before);
}

} // namespace
