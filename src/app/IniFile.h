#pragma once
// A configuration file with the semantics of the Windows profile functions: [sections],
// key=value lines, case-insensitive names, strings cut to 259 characters, integers read
// from their leading digits. Lines the program does not know (comments, other keys,
// garbage) are kept when the file is written back.

#include <QString>
#include <QStringList>

class cIniFile final
{
public:
    static constexpr int MaxStringLength = 259;

    // Reads the file; a missing or unreadable file reads as empty (every key at its default).
    bool Load(const QString& path);
    // Writes the file through a temporary file (owner-only); false when that fails.
    bool Save() const;
    bool Save(const QString& path) const;
    QString Path() const { return m_path; }
    bool Exists() const { return m_exists; }

    bool HasKey(const QString& section, const QString& key) const;
    bool HasSection(const QString& section) const;
    QString GetString(const QString& section, const QString& key, const QString& def = QString()) const;
    int GetInt(const QString& section, const QString& key, int def) const;
    // Flags: the absolute value of the integer held as a byte; set when non-zero.
    bool GetFlag(const QString& section, const QString& key, bool def) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInt(const QString& section, const QString& key, qint64 value) { WriteString(section, key, QString::number(value)); }

    const QStringList& Lines() const { return m_lines; }

private:
    // Index of the section header line, -1 when missing.
    int findSection(const QString& section) const;
    // Index of the key line within the section, -1 when missing.
    int findKey(int sectionLine, const QString& key) const;
    int sectionEnd(int sectionLine) const;

    QString m_path;
    QStringList m_lines;
    bool m_exists = false;
};

// Parses the leading integer of a profile value as GetPrivateProfileInt does: optional
// sign, decimal digits (or 0x hexadecimal), stops at the first other character; 0 if none.
int ParseProfileInt(const QString& text);
