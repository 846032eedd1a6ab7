#pragma once
// The item model of the grid control. Rows are numbered as the windows know them: grid row
// 0 is the header, data and subtotal rows follow. The model maps its (visible) rows to the
// full row list, which interleaves data rows with subtotal rows built by the subtotal
// engine; collapsed outline groups drop out of the visible list. No widget code here.

#include "ui/grid/GridData.h"
#include "ui/grid/GridFormat.h"
#include "ui/grid/GridTypes.h"

#include <QAbstractTableModel>
#include <QHash>
#include <functional>
#include <memory>

namespace tv::db { class Statement; }

namespace tv::grid {

class cGridModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct ColumnInfo {
        QString header;
        cNumberFormat format;
        GridAlign align = GridAlign::General;
        bool mergeable = false;
        bool hidden = false;
        int width = -1; // pixels; -1 = not set
        QColor headerBack, headerFore; // invalid = the header's own
        bool headerBold = false;
    };

    explicit cGridModel(QObject* parent = nullptr);
    ~cGridModel() override;

    // --- binding -------------------------------------------------------------------------
    // Reads the statement's rows (column headers from the result's names). Clears subtotals,
    // cell overrides and merges; column settings are kept when the column count matches.
    bool Bind(tv::db::Statement& st, const std::vector<GridType>& types = {}, const cLoadLimit& limit = {});
    // Replaces the data with a prepared set (file loading).
    void SetData(cGridData data);
    void Unbind() { SetRows(1); }
    const cGridData& Data() const { return m_data; }

    // Rows counts the header row; setting 1 empties the grid.
    int Rows() const { return int(fullCount()) + 1; }
    void SetRows(int rows);
    int Cols() const { return m_data.colCount(); }
    void SetCols(int cols);

    // --- columns -------------------------------------------------------------------------
    const ColumnInfo& Column(int c) const { return m_colInfo[size_t(c)]; }
    void SetColHeader(int c, const QString& text);
    QString ColHeader(int c) const { return m_colInfo[size_t(c)].header; }
    // The look of a column's header cell (report grids whose header row is styled).
    void SetColHeaderStyle(int c, const QColor& back, const QColor& fore, bool bold);
    void SetColDataType(int c, GridType t);
    GridType ColDataType(int c) const { return m_data.type(c); }
    void SetColFormat(int c, const QString& format);
    QString ColFormat(int c) const { return m_colInfo[size_t(c)].format.pattern(); }
    void SetColAlignment(int c, GridAlign a);
    GridAlign ColAlignment(int c) const { return m_colInfo[size_t(c)].align; }
    void SetColMergeable(int c, bool on);
    bool ColMergeable(int c) const { return m_colInfo[size_t(c)].mergeable; }
    void SetColHidden(int c, bool on) { m_colInfo[size_t(c)].hidden = on; }
    bool ColHidden(int c) const { return m_colInfo[size_t(c)].hidden; }
    void SetColWidth(int c, int px) { m_colInfo[size_t(c)].width = px; }
    // The look of the whole header row: every present column's header cell (call after
    // SetCols); invalid colours keep the style's.
    void SetHeaderLook(const QColor& back, const QColor& fore, bool bold);
    // Moves a column with its data and settings; subtotals are cleared (their groups
    // depend on the column order) and the window rebuilds them.
    void MoveColumn(int from, int to);

    // --- cells (grid rows) ---------------------------------------------------------------
    QString TextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const QString& text);
    // Shows a text in place of the cell's value (the value is kept).
    void SetTextOverride(int row, int col, const QString& text);
    // The cell's value in its column format, before overrides and the display callback.
    QString FormattedText(int row, int col) const;
    // Numeric value of a cell (subtotal values included); text is parsed.
    double ValueMatrix(int row, int col) const;
    // Exact amount of a currency cell (data or subtotal row).
    Money MoneyMatrix(int row, int col) const;
    bool IsNumericCell(int row, int col) const;
    void SetCellBackColor(int r1, int c1, int r2, int c2, const QColor& color);
    void SetCellForeColor(int r1, int c1, int r2, int c2, const QColor& color);
    void SetCellFont(int r1, int c1, int r2, int c2, std::optional<bool> bold, std::optional<bool> italic = {},
                     std::optional<bool> underline = {}, std::optional<bool> strikeOut = {});
    void SetCellAlignment(int r1, int c1, int r2, int c2, GridAlign a);
    // Effective look of a cell after overrides, the display callback and subtotal colours.
    CellStyle EffectiveStyle(int row, int col) const;
    GridAlign EffectiveAlignment(int row, int col) const;
    const CellStyle* StyleOverride(int row, int col) const;

    // --- display callback ----------------------------------------------------------------
    // Called lazily for visible data cells (not the header, not subtotal rows).
    void SetDisplayCallback(std::function<void(CellDisplay&)> cb);
    // The flood bar of a cell (CellDisplay::flood): its share under this role, its colour here.
    static constexpr int FloodRole = Qt::UserRole + 1;
    void SetFloodColor(const QColor& c) { m_floodColor = c; }
    QColor FloodColor() const { return m_floodColor; }

    // --- subtotals and outline -----------------------------------------------------------
    void Subtotal(SubtotalFunc func, int groupOn = -1, int totalOn = 0, const QString& format = QString(),
                  const QColor& back = QColor(), const QColor& fore = QColor(), bool bold = false,
                  const QString& caption = QString());
    // The quotient sum(numeratorCol) / sum(denominatorCol) of each group, shown in totalOn
    // with four decimals (0 for an empty denominator). Both columns must be numeric.
    void SubtotalQuotient(int groupOn, int totalOn, int numeratorCol, int denominatorCol,
                          const QString& format = QString(), const QColor& back = QColor(), const QColor& fore = QColor(),
                          bool bold = false);
    bool IsSubtotal(int row) const;
    int SubtotalCount() const { return int(m_refs.size()); }
    // Outline level of a subtotal row (0 = outermost); data rows report LevelCount().
    int RowOutlineLevel(int row) const;
    int LevelCount() const { return int(m_levels.size()); }
    bool IsCollapsed(int row) const;
    void SetCollapsed(int row, bool collapsed);
    // 0 collapses all, -1 expands all, n shows the levels below n expanded.
    void Outline(int level);

    // Subtotal rows as stored in a grid file: fixed rows with their own texts.
    struct LevelLook { int groupCol = -1; QColor back, fore; bool bold = false; };
    struct RowLayout { bool subtotal = false; int level = 0; bool collapsed = false; };
    LevelLook Level(int l) const;
    // Rebuilds the row list from a saved layout; data rows are taken in order.
    void RestoreLayout(const std::vector<LevelLook>& levels, const std::vector<RowLayout>& rows);

    // --- merging -------------------------------------------------------------------------
    void SetMergeCells(MergeMode m) { m_merge = m; }
    MergeMode MergeCells() const { return m_merge; }
    void SetMergeRow(int row, bool on);
    bool MergeRow(int row) const;
    // The merged range of a cell in grid rows/columns (the cell alone when not merged).
    struct Range { int r1, c1, r2, c2; };
    Range MergedRange(int row, int col) const;
    // Whether a visible cell continues the merged run of the model row above it.
    bool MergesWithAbove(int modelRow, int col) const;

    // --- sorting (the grid's own, when a header press is not cancelled) ------------------
    void SortByColumn(int col, bool ascending);

    // --- row mapping ---------------------------------------------------------------------
    int GridRowOfModelRow(int modelRow) const { return fullIndexOfModelRow(modelRow) + 1; }
    // The data row shown in a grid row; -1 for the header and subtotal rows.
    int DataRowOfGridRow(int gridRow) const
    {
        return gridRow >= 1 && gridRow < Rows() ? std::max(fullAt(size_t(gridRow - 1)), -1) : -1;
    }
    // -1 when the row is hidden in a collapsed group (or out of range).
    int ModelRowOfGridRow(int gridRow) const;

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void outlineChanged();

private:
    struct SubValue {
        int col = 0;
        SubtotalFunc func = SubtotalFunc::Sum;
        int numCol = -1, denCol = -1; // Quotient only
        bool real = false;
        int scale = 0;        // ints hold value * 10^scale
        cNumberFormat format;
        std::vector<qint64> ints;
        std::vector<double> reals;
        // Means of amounts and counts: value * 10^4 = num / den exactly, so that the shown
        // text is rounded once to its format's decimals rather than again from ints.
        std::vector<__int128> num, den;
    };
    struct SubLevel {
        int groupCol = -1;
        std::vector<qint32> first, last;   // positions in the data order
        std::vector<qint32> fullPos, fullEnd;
        std::vector<char> collapsed;
        std::vector<SubValue> values;
        QColor back, fore;
        bool bold = false;
        QString caption;
        bool restored = false; // loaded from a file: texts are cell overrides
    };
    struct Ref { qint32 level, group; };
    void addSubtotal(SubValue v, int groupOn, const QColor& back, const QColor& fore, bool bold, const QString& caption);

    size_t fullCount() const { return m_full.empty() ? size_t(m_data.rowCount()) : m_full.size(); }
    qint32 fullAt(size_t i) const { return m_full.empty() ? dataAt(qint32(i)) : m_full[i]; }
    qint32 dataAt(qint32 pos) const { return m_order.empty() ? pos : m_order[size_t(pos)]; }
    int fullIndexOfModelRow(int r) const { return m_visible.empty() && m_allVisible ? r : m_visible[size_t(r)]; }
    qint64 rowKey(int fullIndex) const;
    const SubValue* subValue(const Ref& ref, int col) const;
    QString subtotalText(int fullIndex, int col) const;
    QString dataText(qint32 dataRow, int col) const;
    QString displayText(int fullIndex, int col) const;
    const CellDisplay* callbackResult(qint32 dataRow, int fullIndex, int col) const;
    void forRange(int r1, int c1, int r2, int c2, const std::function<void(CellStyle&)>& f);
    void resetOverrides();
    void ensureColInfo();
    void buildGroups(SubLevel& lv) const;
    void computeValue(SubLevel& lv, SubValue& v) const;
    void rebuildFull();
    void rebuildVisible();
    int visibleRowsIn(int fullFirst, int fullLast, std::vector<qint32>* out) const;

    cGridData m_data;
    std::vector<ColumnInfo> m_colInfo;
    std::vector<qint32> m_order;   // data order after the grid's own sort; empty = as read
    std::vector<qint32> m_full;    // empty = data rows only; >=0 data row, <0 -(1+ref)
    std::vector<Ref> m_refs;
    std::vector<SubLevel> m_levels; // by ascending group column
    std::vector<qint32> m_visible;
    bool m_allVisible = true;
    QHash<qint64, CellStyle> m_styles; // key: rowKey * 4096 + col
    QHash<qint64, bool> m_mergeRows;
    MergeMode m_merge = MergeMode::Never;
    std::function<void(CellDisplay&)> m_callback;
    QColor m_floodColor;
    mutable qint64 m_cbKey = -1;
    mutable CellDisplay m_cbCache;
};

} // namespace tv::grid
