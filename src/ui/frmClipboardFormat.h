#pragma once
// The dialog "Copy to clipboard (formatted)": a preview of the source grid where columns
// can be left out, the table format (HTML or BBCode), totals only, border, and colours.
// The colour settings come in and go out through cClipboardFormatOptions; the caller
// stores them (m_saveOptions) in the application's settings.

#include "ui/grid/ClipboardFormat.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace tv::grid { class cGrid; }

class frmClipboardFormat final : public QDialog
{
    Q_OBJECT
public:
    frmClipboardFormat(tv::grid::cGrid* source, const QString& formCaption,
                       const tv::grid::cClipboardFormatOptions& options, QWidget* parent = nullptr);
    ~frmClipboardFormat() override;

    // Loads the preview from a temporary copy of the source and shows the options.
    bool CBFFill();
    void CBFTextboxFill();
    void CBFSaveOptions();
    // Builds the table and puts it on the clipboard (as HTML and as plain text).
    void CopyToClipboard();
    tv::grid::cClipboardFormatOptions Options() const { return m_options; }

    std::function<void(const tv::grid::cClipboardFormatOptions&)> m_saveOptions;

    tv::grid::cGrid* FGrid;
    QString TempGrid;
    QString FormCaption;
    int GridMouseRow = -1, GridMouseCol = -1;

    tv::grid::cGrid* fgrd;
    QRadioButton* optTableFormat[3];
    QCheckBox* chkExportTotalOnly;
    QCheckBox* chkHTMLNoBorder;
    QRadioButton* optColors[3];
    QLineEdit* txtCBColor[6];
    QPushButton* cmdFore[6];
    QPushButton* cmdBack[6];
    QPushButton* cmdResetColors;
    QPushButton* cmdCopy;
    QLabel* lblDataSource;

protected:
    void done(int r) override;

private:
    void pickColor(int entry, bool fore);
    tv::grid::cClipboardFormatOptions m_options;
};
