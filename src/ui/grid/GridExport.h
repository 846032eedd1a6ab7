#pragma once
// Grid operations of the main window's menus: copying the selection as tab-separated text,
// exporting to a spreadsheet (XLSX) or tab-delimited text file, saving as a grid file.

#include <QString>

class QWidget;

namespace tv::grid {

class cGrid;
class cGridModel;

// The selected cells: tab between cells, LF between rows (the platform's line end); a cell
// holding a tab or line break is quoted, as spreadsheets do.
QString GridSelectionText(const cGrid& grid);
void GridCopySelectionToClipboard(const cGrid& grid);

// The name an export gets: the spreadsheet choice appends ".xlsx" unless present; the text
// choice appends ".txt" only when the name has no extension.
QString ExportFileName(const QString& chosen, bool spreadsheet);
// Every grid row but the header, cells separated by tabs, rows by LF (UTF-8), cells as above.
bool WriteGridTsv(const cGridModel& m, const QString& path, QString* error = nullptr);
// Header and every row; numbers as numbers with the column's display format, dates as
// dates, subtotal rows bold. False with an error text when the file cannot be written.
bool WriteGridXlsx(const cGridModel& m, const QString& path, QString* error = nullptr);
// The number format that shows a display format in a spreadsheet ("#,##0.00\" ISK\"").
QString SpreadsheetFormat(const QString& displayFormat);

// The dialog-driven operations (the file is asked for through the user interface).
enum class ExportResult { Written, Cancelled, Failed };
// A failure is logged with its cause; the caller tells the user.
ExportResult ExportGridToFile(cGrid& grid, QWidget* parent = nullptr);
void SaveGridToFile(cGrid& grid, QWidget* parent = nullptr);

} // namespace tv::grid
