#pragma once
// A configuration file with the semantics of the Windows profile functions: [sections],
// key=value lines, case-insensitive names, integers read from their leading digits. Lines
// the program does not know (comments, other keys, garbage) are kept byte for byte when the
// file is written back, and so is every line whose value did not change.
//
// Values are returned in full. The profile functions cut a string at 259 characters (the
// size of the buffer the program read into); reproducing that would damage every value the
// program writes back, a long database path first of all, and every string setting is
// written back.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class cIniFile final
{
public:
    // Reads the file; a missing or unreadable file reads as empty (every key at its default).
    // Lines are UTF-8; a line that is not valid UTF-8 is read as Latin-1 (an ANSI file).
    bool Load(const QString& path);
    // Writes the file through a temporary file (owner-only) that replaces the old one only
    // after every byte is written and flushed to disk; false when that fails, and the old
    // file is then left as it was. Nothing is written when nothing changed since Load.
    bool Save() const;
    bool Save(const QString& path) const;
    QString Path() const { return m_path; }
    bool Exists() const { return m_exists; }
    // True when a write changed a value or added a key since Load.
    bool IsChanged() const { return m_changed; }

    bool HasKey(const QString& section, const QString& key) const;
    QString GetString(const QString& section, const QString& key, const QString& def = QString()) const;
    int GetInt(const QString& section, const QString& key, int def) const;
    // Flags: the absolute value of the integer held as a byte; set when non-zero.
    bool GetFlag(const QString& section, const QString& key, bool def) const;

    // Sets a value; a key that already holds this value keeps its line untouched.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInt(const QString& section, const QString& key, qint64 value) { WriteString(section, key, QString::number(value)); }

    // The file's bytes as Save writes them.
    QByteArray Bytes() const;

private:
    struct Line {
        QString text;    // decoded
        QByteArray raw;  // the bytes as read; empty for a new or changed line
        bool fromFile = false;
    };
    // Index of the section header line, -1 when missing.
    int findSection(const QString& section) const;
    // Index of the key line within the section, -1 when missing.
    int findKey(int sectionLine, const QString& key) const;
    int sectionEnd(int sectionLine) const;
    QString valueOf(int line) const;
    void setLine(int index, const QString& text);
    void insertLine(int index, const QString& text);

    QString m_path;
    QList<Line> m_lines;
    bool m_exists = false;
    bool m_changed = false;
};

// Parses the leading integer of a profile value as GetPrivateProfileInt does: optional
// sign, decimal digits (or 0x hexadecimal), stops at the first other character; 0 if none.
int ParseProfileInt(const QString& text);
