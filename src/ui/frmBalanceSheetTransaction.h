#pragma once
// frmBalanceSheetTransaction: the balance sheet of a period by traded item or item group —
// bought, sold, the result with the estimated fees, volumes, average prices and margins, and
// a total row. A computed report: "&Go" computes the chosen period.

#include "model/BalanceSheet.h"
#include "model/EVEChar.h"
#include "ui/ListWindow.h"

class QRadioButton;

class frmBalanceSheetTransaction final : public cOwnerListWindow
{
    Q_OBJECT
public:
    enum Col {
        ColType, ColBuy, ColSell, ColTotal, ColProfit, ColVolBuy, ColVolSell, ColAvgBuy, ColAvgSell, ColAvgProfit,
        ColAvgProfitPct, ColKey, ColCount
    };

    // walletType 0 personal, 1 corporation.
    explicit frmBalanceSheetTransaction(frmMDIMain* mainWindow, int walletType = 0, QWidget* parent = nullptr);
    ~frmBalanceSheetTransaction() override;


    // "Group by single &item" (0, default) and "Group by item gr&oup" (1).
    QRadioButton* optBSTransGroupBy[2] = {};
    tv::grid::cGrid* fgrdBalanceSheetTransaction = nullptr;
    // The rows of the last computation (without the total row) and the total row.
    const std::vector<tv::model::cBSTransRow>& Rows() const { return m_rows; }
    const tv::model::cBSTransRow& TotalRow() const { return m_total; }
    // The condition of the last computation (selection and period, without "WHERE").
    QString LastCondition() const { return m_condition; }

protected:
    QString Caption() const override;
    QString DefaultOrderBy() const override { return QString(); }
    void CombosFill() override {}
    void FilterSetup() override;
    QDateTime NewestDate(const QString&) override { return QDateTime(); }
    int GridFill() override;
    const std::vector<cColumn>& Columns() const override;
    void GridSetup() override;
    bool PopupAllowed() const override;

private:
    std::vector<tv::model::cBSTransRow> m_rows;
    tv::model::cBSTransRow m_total;
    QString m_condition;
};

// A new transaction balance sheet for the current character, computed for today.
frmBalanceSheetTransaction* OpenBalanceSheetTransaction(frmMDIMain* main, int walletType = 0);
