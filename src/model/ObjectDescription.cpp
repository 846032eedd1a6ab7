/*
 * Reads display texts from lookup tables through the connection's cached statements. Each query is
 * checked with FinishQuery, and an empty result is returned when it reports failure.
 */
#include "model/ObjectDescription.h"

#include "core/AppLog.h"
#include "model/StaticDataCommon.h"

QString cObjectDescription::GetText(int valueGroup, int value)
{
    static constexpr const char* tag = "cObjectDescription:GetText->";
    Trace(tag, valueGroup, value);
    tv::db::Statement& st = m_con->cached(QStringLiteral(
        "SELECT ValueText FROM spTextFromValue WHERE prmIDValue = ? AND prmIDCategory = ? ORDER BY ValueText LIMIT 1;"));
    // Index 1 binds prmIDValue and index 2 binds prmIDCategory, in the order of the placeholders.
    // When several texts match, the alphabetically first is returned.
    st.bind(1, value).bind(2, valueGroup);
    QString text;
    if (st.step())
        text = st.text(0);
    if (!tv::model::FinishQuery(*m_con, st, tag))
        return QString();
    return text;
}

QList<cObjectDescription::Entry> cObjectDescription::GetEntries(int valueGroup, bool sortByText)
{
    static constexpr const char* tag = "cObjectDescription:GetEntries->";
    Trace(tag, valueGroup, sortByText);
    static const QString byValue = QStringLiteral(
        "SELECT ValueNumber, ValueText FROM mvnav_tValueLookup WHERE ValueGroup = ? ORDER BY ValueNumber, ID;");
    static const QString byText = QStringLiteral(
        "SELECT ValueNumber, ValueText FROM mvnav_tValueLookup WHERE ValueGroup = ? ORDER BY ValueText, ValueNumber;");
    tv::db::Statement& st = m_con->cached(sortByText ? byText : byValue);
    st.bind(1, valueGroup);
    QList<Entry> out;
    while (st.step())
        out.append({st.integer(0), st.text(1)});
    if (!tv::model::FinishQuery(*m_con, st, tag))
        return {};
    return out;
}

QHash<int, QString> cObjectDescription::GetTextMap(int valueGroup)
{
    QHash<int, QString> out;
    // Entries arrive ordered by value and then ID. The contains check keeps the first text for a
    // repeated value, since insert would replace it.
    for (const Entry& e : GetEntries(valueGroup))
        if (!out.contains(e.value))
            out.insert(e.value, e.text);
    return out;
}
