/*
 * Splits a command line into name and value lists kept in step, and answers lookups by 1-based
 * index or by name. Init and InitFromArguments each clear both lists before filling them through
 * addPiece. GetFlag, GetText and IsBareSwitch all read through GetValueByName.
 */
#include "app/CmdLine.h"

cCmdLine* gobjCmdLine = nullptr;

// A piece is split at the first value delimiter, and only the name is trimmed: "Path= C:/x" gives
// name "Path" and value " C:/x". Without a delimiter the piece becomes a bare switch holding bool
// true; blank pieces are dropped.
void cCmdLine::addPiece(const QString& piece)
{
    if (piece.trimmed().isEmpty())
        return;
    const qsizetype eq = ValueDelimiter.isEmpty() ? -1 : piece.indexOf(ValueDelimiter);
    if (eq >= 0) {
        m_names.append(piece.left(eq).trimmed());
        m_values.append(QVariant(piece.mid(eq + ValueDelimiter.size())));
    } else {
        m_names.append(piece.trimmed());
        m_values.append(QVariant(true));
    }
}

bool cCmdLine::Init(const QString& commandLine)
{
    m_names.clear();
    m_values.clear();
    if (ParamDelimiter.isEmpty())
        return false;
    // Every delimiter splits, so "/Dir=a/b" yields value "a" plus a bare switch "b"; the empty
    // piece before the leading delimiter is dropped.
    const QStringList pieces = commandLine.split(ParamDelimiter);
    for (const QString& p : pieces)
        addPiece(p);
    return true;
}

bool cCmdLine::InitFromArguments(const QStringList& arguments)
{
    m_names.clear();
    m_values.clear();
    if (ParamDelimiter.isEmpty())
        return false;
    QString current;
    bool have = false;
    // Arguments before the first delimited one are ignored; ["/Dir=my", "files"] joins into the
    // value "my files".
    for (const QString& a : arguments) {
        if (a.startsWith(ParamDelimiter)) {
            if (have)
                addPiece(current);
            current = a.mid(ParamDelimiter.size());
            have = true;
        } else if (have) {
            current += u' ' + a; // a value the shell split at blanks
        }
    }
    if (have)
        addPiece(current);
    return true;
}

QString cCmdLine::GetParamByIndex(int index) const
{
    return (index >= 1 && index <= m_names.size()) ? m_names[index - 1] : QString();
}

QVariant cCmdLine::GetValueByIndex(int index) const
{
    return (index >= 1 && index <= m_values.size()) ? m_values[index - 1] : QVariant();
}

int cCmdLine::GetParamIndex(const QString& name, bool caseSensitive) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        const bool match = caseSensitive ? m_names[i] == name : m_names[i].toLower() == name.toLower();
        if (match)
            return i + 1;
    }
    return -1;
}

QVariant cCmdLine::GetValueByName(const QString& name, bool caseSensitive) const
{
    return GetValueByIndex(GetParamIndex(name, caseSensitive));
}

bool cCmdLine::GetFlag(const QString& name) const
{
    const QVariant v = GetValueByName(name);
    if (!v.isValid())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed();
    bool isNum = false;
    // Numeric text converts by value: "0" is false and "2.5" is true. An empty value fails both
    // tests and is false.
    const double d = t.toDouble(&isNum);
    if (isNum)
        return d != 0.0;
    return t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
}

QString cCmdLine::GetText(const QString& name) const
{
    const QVariant v = GetValueByName(name);
    if (!v.isValid() || v.typeId() == QMetaType::Bool)
        return QString();
    return v.toString().trimmed();
}

bool cCmdLine::IsBareSwitch(const QString& name) const
{
    const QVariant v = GetValueByName(name);
    return v.isValid() && v.typeId() == QMetaType::Bool && v.toBool();
}
