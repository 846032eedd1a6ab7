#pragma once
// The parsed command line: "/Name=value" parameters and "/Switch" switches, looked up by
// name. A switch without a value has the value True.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class cCmdLine final
{
public:
    QString ParamDelimiter = QStringLiteral("/");
    QString ValueDelimiter = QStringLiteral("=");

    // Parses one command-line text; every delimiter starts a new parameter.
    bool Init(const QString& commandLine);
    // Parses separate program arguments: an argument that begins with the delimiter starts a
    // parameter and keeps the rest whole, so folder paths with '/' stay in one value.
    bool InitFromArguments(const QStringList& arguments);

    int ParamCount() const { return int(m_names.size()); }
    QString GetParamByIndex(int index) const;
    QVariant GetValueByIndex(int index) const;
    // Invalid (Empty) when absent.
    QVariant GetValueByName(const QString& name, bool caseSensitive = false) const;
    // 1-based index of the first match; -1 when absent.
    int GetParamIndex(const QString& name, bool caseSensitive = false) const;

    // A parameter's value as a flag: absent = False, no value = True, numbers and
    // "True"/"False" convert as usual, other texts are False.
    bool GetFlag(const QString& name) const;
    // A parameter's value as trimmed text; empty when absent or a bare switch.
    QString GetText(const QString& name) const;
    // True only for the bare switch (given without "=").
    bool IsBareSwitch(const QString& name) const;

private:
    void addPiece(const QString& piece);
    QStringList m_names;
    QList<QVariant> m_values;
};

extern cCmdLine* gobjCmdLine;
