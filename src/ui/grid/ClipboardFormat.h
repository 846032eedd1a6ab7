#pragma once
// Formatted copies of a grid as an HTML or BBCode table for web pages and forums.
// The colour table and choice come from the application's settings through
// cClipboardFormatOptions, so these builders do not depend on the application object.

#include <QDateTime>
#include <QString>
#include <array>

namespace tv::grid {

class cGridModel;

struct cClipboardColor {
    qint64 fore = 0x000000;   // colour values with red in the low byte
    qint64 back = 0xFFFFFF;
};

struct cClipboardFormatOptions {
    // Entries: header, text, positive value, negative value, total positive, total negative.
    std::array<cClipboardColor, 6> colors{};
    int useColors = 0;          // 0 no colours, 1 current grid colours (not offered), 2 custom
    QString webAddress = QStringLiteral("https://tallyvane.morvanit.net/");
    bool totalsOnly = false;    // "Export totals only"
    bool htmlNoBorder = false;  // "Omit table border (HTML only)"
    int tableFormat = 0;        // 0 HTML, 1 BBCode
    QDateTime createdAt;        // the footer's time; invalid = now
};

// Labels and placeholders of the six colour entries.
QString ClipboardColorLabel(int entry);
QString ClipboardColorPlaceholder(int entry);

QString MakeIndent(int depth);
QString ColorVBLongToWebRGB(qint64 color);
// 1 positive (or zero), -1 negative, 0 text.
int IsCellValueNumeric(const QString& value);
int ColsVisible(const cGridModel& preview);

QString CreateHTMLColor(int colorMode, QString text, const std::array<cClipboardColor, 6>& colors);
QString CreateBBCodeColor(int colorMode, QString text, const std::array<cClipboardColor, 6>& colors);
QString CBFCreateTableHTML(const cGridModel& preview, const cClipboardFormatOptions& o);
QString CBFCreateTableBBCode(const cGridModel& preview, const cClipboardFormatOptions& o);
QString CBFCreateTable(const cGridModel& preview, const cClipboardFormatOptions& o);
// The same rows and columns as plain text for programs that do not take HTML: tab between
// cells, LF after every row.
QString CBFCreatePlainText(const cGridModel& preview, const cClipboardFormatOptions& o);

} // namespace tv::grid
