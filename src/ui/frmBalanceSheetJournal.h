#pragma once
// frmBalanceSheetJournal: the balance sheet of a period by journal reference type — the sum
// of the amounts of each type, optionally of the market-related types only, and the total.
// A computed report: "&Go" computes the chosen period.

#include "model/EVEChar.h"
#include "model/WalletJournalList.h"
#include "ui/ListWindow.h"

class frmBalanceSheetJournal final : public cOwnerListWindow
{
    Q_OBJECT
public:
    enum Col { ColType, ColTotal, ColCount };

    // walletType 0 personal, 1 corporation.
    explicit frmBalanceSheetJournal(frmMDIMain* mainWindow, int walletType = 0, QWidget* parent = nullptr);
    ~frmBalanceSheetJournal() override;


    QCheckBox* chkMarketOnly = nullptr;
    tv::grid::cGrid* fgrdBalanceSheetJournal = nullptr;
    // The rows of the last computation and their sum.
    const std::vector<tv::model::cWJTypeTotal>& Rows() const { return m_rows; }
    Money Sum() const { return m_sum; }

protected:
    QString Caption() const override;
    QString DefaultOrderBy() const override { return QString(); }
    void CombosFill() override {}
    void FilterSetup() override;
    QDateTime NewestDate(const QString&) override { return QDateTime(); }
    int GridFill() override;
    const std::vector<cColumn>& Columns() const override;
    void GridSetup() override;
    bool PopupAllowed() const override { return false; }

private:
    std::vector<tv::model::cWJTypeTotal> m_rows;
    Money m_sum;
};

// A new journal balance sheet for the current character, computed for today.
frmBalanceSheetJournal* OpenBalanceSheetJournal(frmMDIMain* main, int walletType = 0);
