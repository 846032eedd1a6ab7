/*
 * Saves a grid to a JSON file and restores it: SaveGridFile writes column settings, outline level
 * looks, one entry per grid row below the header, per-cell overrides and merge rows, and
 * LoadGridFile reads the same keys back. Data rows carry typed values taken from the model's
 * cGridData. Subtotal rows carry only their outline level and collapsed state, and their texts
 * travel in the cell overrides. Loading first builds a cGridData and hands it to the model. It
 * then applies column settings, the row layout, cell overrides and grid options in that order,
 * with redraw off until the end. Cells are addressed by grid row, so subtotal rows count in their
 * indices.
 */
#include "ui/grid/GridFile.h"
#include "ui/grid/Grid.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tv::grid {

namespace {

QJsonValue ColorValue(const QColor& c)
{
    // An invalid color is stored as JSON null, a valid one as its name in #rrggbb form.
    return c.isValid() ? QJsonValue(c.name()) : QJsonValue();
}

QColor ColorFrom(const QJsonValue& v)
{
    // Anything but a string, null included, reads back as an invalid QColor, matching what
    // ColorValue wrote for no color.
    return v.isString() ? QColor(v.toString()) : QColor();
}

QJsonValue CellValue(const cGridData& d, int r, int c)
{
    // Null cells become JSON null, which LoadGridFile turns back into setNull.
    if (d.isNull(r, c))
        return QJsonValue();
    switch (d.type(c)) {
    case GridType::Integer: {
        const qint64 v = d.intValue(r, c);
        // Integers strictly within ±2^53 fit a double exactly and go out as JSON numbers; larger
        // ones go out as decimal text, which the loader passes to setFromText.
        if (v > -(qint64(1) << 53) && v < (qint64(1) << 53))
            return double(v);
        return QString::number(v);
    }
    // Currency is written as the string Money::toString(4) gives for the stored units, not as a
    // JSON number.
    case GridType::Currency: return Money::fromUnits(d.intValue(r, c)).toString(4);
    case GridType::Real: return d.realValue(r, c);
    // Text, Date and any other type go out as the cell's text.
    default: return d.textValue(r, c);
    }
}

} // namespace

bool SaveGridFile(cGrid& grid, const QString& path, QString* error)
{
    // StoreWidths runs before the column widths are read from the model below.
    grid.StoreWidths();
    const cGridModel& m = grid.Model();
    const cGridData& d = m.Data();
    QJsonObject root;
    root.insert(QStringLiteral("format"), QStringLiteral("tallyvane-grid"));
    root.insert(QStringLiteral("version"), GridFileVersion);
    root.insert(QStringLiteral("mergeCells"), int(m.MergeCells()));
    root.insert(QStringLiteral("outlineBar"), grid.OutlineBar());
    QJsonArray cols;
    for (int c = 0; c < m.Cols(); ++c) {
        const auto& ci = m.Column(c);
        cols.append(QJsonObject{{QStringLiteral("header"), ci.header},
                                {QStringLiteral("type"), int(m.ColDataType(c))},
                                {QStringLiteral("format"), ci.format.pattern()},
                                {QStringLiteral("align"), int(ci.align)},
                                {QStringLiteral("mergeable"), ci.mergeable},
                                {QStringLiteral("hidden"), ci.hidden},
                                {QStringLiteral("width"), ci.width}});
    }
    root.insert(QStringLiteral("columns"), cols);
    QJsonArray levels;
    for (int l = 0; l < m.LevelCount(); ++l) {
        const auto lv = m.Level(l);
        levels.append(QJsonObject{{QStringLiteral("groupCol"), lv.groupCol},
                                  {QStringLiteral("back"), ColorValue(lv.back)},
                                  {QStringLiteral("fore"), ColorValue(lv.fore)},
                                  {QStringLiteral("bold"), lv.bold}});
    }
    root.insert(QStringLiteral("levels"), levels);
    QJsonArray rows, cells, mergeRows;
    // Row 0 is the header and gets no entry, so rows[i] stands for grid row i + 1, while mergeRows
    // holds grid row numbers as they are.
    for (int r = 1; r < m.Rows(); ++r) {
        if (m.MergeRow(r))
            mergeRows.append(r);
        const bool sub = m.IsSubtotal(r);
        // Subtotal rows store no values; loading rebuilds them from this level and collapsed
        // state.
        if (sub) {
            rows.append(QJsonObject{{QStringLiteral("sub"), m.RowOutlineLevel(r)},
                                    {QStringLiteral("collapsed"), m.IsCollapsed(r)}});
        } else {
            // Each data row is mapped to its cGridData row, which differs from the grid row once
            // subtotal rows sit above it.
            const int dr = m.DataRowOfGridRow(r);
            QJsonArray v;
            for (int c = 0; c < m.Cols(); ++c)
                v.append(CellValue(d, dr, c));
            rows.append(QJsonObject{{QStringLiteral("v"), v}});
        }
        for (int c = 0; c < m.Cols(); ++c) {
            const CellStyle s = m.EffectiveStyle(r, c);
            QJsonObject o;
            const QString shown = m.TextMatrix(r, c);
            // Subtotal texts and texts the window changed are kept as shown.
            if (sub ? !shown.isEmpty() : shown != m.FormattedText(r, c))
                o.insert(QStringLiteral("text"), shown);
            if (s.back.isValid()) o.insert(QStringLiteral("back"), s.back.name());
            if (s.fore.isValid()) o.insert(QStringLiteral("fore"), s.fore.name());
            // Bold is not saved for subtotal rows; the other font flags and alignment are saved
            // whenever the effective style sets them.
            if (s.bold && !sub) o.insert(QStringLiteral("bold"), *s.bold);
            if (s.italic) o.insert(QStringLiteral("italic"), *s.italic);
            if (s.underline) o.insert(QStringLiteral("underline"), *s.underline);
            if (s.strikeOut) o.insert(QStringLiteral("strike"), *s.strikeOut);
            if (s.align) o.insert(QStringLiteral("align"), int(*s.align));
            // Cells with nothing to save are left out, so the array holds only overridden cells,
            // each tagged with its grid row and column.
            if (!o.isEmpty()) {
                o.insert(QStringLiteral("r"), r);
                o.insert(QStringLiteral("c"), c);
                cells.append(o);
            }
        }
    }
    root.insert(QStringLiteral("rows"), rows);
    root.insert(QStringLiteral("cells"), cells);
    root.insert(QStringLiteral("mergeRows"), mergeRows);
    // QSaveFile replaces the target only on commit, so a failed save keeps the previous file
    // intact.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    f.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}



bool LoadGridFile(cGrid& grid, const QString& path, QString* error)
{
    cGridModel& m = grid.Model();
    // A failed load leaves the model with no columns and just the header row; every failure path
    // lies before SetData, so no partly loaded data reaches the model.
    auto fail = [&](const QString& e) {
        m.SetCols(0);
        m.SetRows(1);
        if (error) *error = e;
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("Not a grid file: ") + pe.errorString());
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QStringLiteral("tallyvane-grid"))
        return fail(QStringLiteral("Not a grid file."));
    // A missing or non-numeric version reads as 0 and is refused, as is one newer than
    // GridFileVersion.
    const int version = root.value(QStringLiteral("version")).toInt();
    if (version < 1 || version > GridFileVersion)
        return fail(QStringLiteral("Unsupported grid file version %1.").arg(version));
    const QJsonArray cols = root.value(QStringLiteral("columns")).toArray();
    const QJsonArray rows = root.value(QStringLiteral("rows")).toArray();
    const int nCols = int(cols.size());
    std::vector<cGridModel::RowLayout> layout;
    layout.reserve(size_t(rows.size()));
    int nData = 0;
    // First pass: one layout entry per saved row, in grid order, plus a count of data rows so the
    // cGridData can be sized before filling.
    for (const QJsonValue& rv : rows) {
        const QJsonObject o = rv.toObject();
        cGridModel::RowLayout rl;
        if (o.contains(QStringLiteral("sub"))) {
            rl.subtotal = true;
            rl.level = o.value(QStringLiteral("sub")).toInt();
            rl.collapsed = o.value(QStringLiteral("collapsed")).toBool();
        } else {
            ++nData;
        }
        layout.push_back(rl);
    }
    cGridData d;
    // reset makes nData rows of nCols text columns; only type codes 3, 5, 6, 7 and 8 are
    // converted, and any other or missing code leaves the column Text.
    d.reset(nData, nCols);
    for (int c = 0; c < nCols; ++c) {
        const int t = cols.at(c).toObject().value(QStringLiteral("type")).toInt(int(GridType::Text));
        if (t == 3 || t == 5 || t == 6 || t == 7 || t == 8)
            d.setType(c, GridType(t));
    }
    // Second pass: dr counts data rows only, so values land in cGridData rows and subtotal entries
    // are skipped.
    int dr = 0;
    for (const QJsonValue& rv : rows) {
        const QJsonObject o = rv.toObject();
        if (o.contains(QStringLiteral("sub")))
            continue;
        const QJsonArray v = o.value(QStringLiteral("v")).toArray();
        // A value array shorter than nCols leaves the remaining cells as reset made them; extra
        // entries are ignored.
        for (int c = 0; c < nCols && c < v.size(); ++c) {
            const QJsonValue x = v.at(c);
            if (x.isNull() || x.isUndefined())
                d.setNull(dr, c, true);
            else if (x.isDouble() && d.type(c) == GridType::Integer)
                d.setInt(dr, c, qint64(x.toDouble()));
            else if (x.isDouble())
                d.setReal(dr, c, x.toDouble());
            else
                d.setFromText(dr, c, x.toString());
        }
        ++dr;
    }
    // Redraw stays off until the end, so the grid is repainted once after everything is applied.
    grid.SetRedraw(false);
    m.SetData(std::move(d));
    // Column settings come after SetData, on the columns of the data just handed over; a missing
    // width reads as -1 and a missing alignment as General.
    for (int c = 0; c < nCols; ++c) {
        const QJsonObject o = cols.at(c).toObject();
        m.SetColHeader(c, o.value(QStringLiteral("header")).toString());
        m.SetColFormat(c, o.value(QStringLiteral("format")).toString());
        m.SetColAlignment(c, GridAlign(o.value(QStringLiteral("align")).toInt(int(GridAlign::General))));
        m.SetColMergeable(c, o.value(QStringLiteral("mergeable")).toBool());
        m.SetColHidden(c, o.value(QStringLiteral("hidden")).toBool());
        m.SetColWidth(c, o.value(QStringLiteral("width")).toInt(-1));
    }
    std::vector<cGridModel::LevelLook> levels;
    for (const QJsonValue& lv : root.value(QStringLiteral("levels")).toArray()) {
        const QJsonObject o = lv.toObject();
        levels.push_back({o.value(QStringLiteral("groupCol")).toInt(-1), ColorFrom(o.value(QStringLiteral("back"))),
                          ColorFrom(o.value(QStringLiteral("fore"))), o.value(QStringLiteral("bold")).toBool()});
    }
    // RestoreLayout gets one entry per saved row and places the subtotal rows; it must precede the
    // cell loop, whose r values count those rows.
    m.RestoreLayout(levels, layout);
    for (const QJsonValue& cv : root.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject o = cv.toObject();
        const int r = o.value(QStringLiteral("r")).toInt(), c = o.value(QStringLiteral("c")).toInt();
        // Entries outside the rebuilt grid, and any in header row 0, are skipped.
        if (r < 1 || r >= m.Rows() || c < 0 || c >= nCols)
            continue;
        if (o.contains(QStringLiteral("text")))
            m.SetTextOverride(r, c, o.value(QStringLiteral("text")).toString());
        if (o.contains(QStringLiteral("back"))) m.SetCellBackColor(r, c, r, c, ColorFrom(o.value(QStringLiteral("back"))));
        if (o.contains(QStringLiteral("fore"))) m.SetCellForeColor(r, c, r, c, ColorFrom(o.value(QStringLiteral("fore"))));
        // flag yields a value only for a boolean key; a missing or non-boolean key passes nullopt
        // to SetCellFont.
        auto flag = [&](const char* k) -> std::optional<bool> {
            const QJsonValue x = o.value(QLatin1String(k));
            return x.isBool() ? std::optional<bool>(x.toBool()) : std::nullopt;
        };
        // SetCellFont is called only when at least one font key is present.
        if (o.contains(QStringLiteral("bold")) || o.contains(QStringLiteral("italic")) || o.contains(QStringLiteral("underline"))
            || o.contains(QStringLiteral("strike")))
            m.SetCellFont(r, c, r, c, flag("bold"), flag("italic"), flag("underline"), flag("strike"));
        if (o.contains(QStringLiteral("align")))
            m.SetCellAlignment(r, c, r, c, GridAlign(o.value(QStringLiteral("align")).toInt()));
    }
    for (const QJsonValue& mr : root.value(QStringLiteral("mergeRows")).toArray())
        m.SetMergeRow(mr.toInt(), true);
    // Mode 4 is kept as saved; every other stored value becomes 0.
    grid.SetMergeCells(MergeMode(root.value(QStringLiteral("mergeCells")).toInt() == 4 ? 4 : 0));
    grid.SetOutlineBar(root.value(QStringLiteral("outlineBar")).toBool());
    // The widths set by SetColWidth above are applied just before redraw resumes.
    grid.ApplyWidths();
    grid.SetRedraw(true);
    return true;
}

} // namespace tv::grid
