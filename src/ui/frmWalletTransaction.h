#pragma once
// frmWalletTransaction: the stored market transactions of the selected character, virtual
// character or corporation, with filters by item, client, location, amount, vendor, wallet,
// type and date; totals with the estimated fees; subtotals per item (and per client);
// merged cells; colour-coded amounts; the popup that deletes, ignores and sorts rows.
//
// The main window opens one per command (several may be open):
//     main->SetCommand("mnuWalletTransactions", [main] { OpenWalletTransactions(main); });

#include "model/EVEChar.h"
#include "ui/ListWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class frmWalletTransaction final : public cOwnerListWindow
{
    Q_OBJECT
public:
    // Column ids of the grid (the query order).
    enum Col {
        ColItem, ColClient, ColQuantity, ColPrice, ColTotal, ColStation, ColDateTime, ColVendor, ColFor, ColType,
        ColWallet, ColItemID, ColIgnored, ColDBID, ColCount
    };
    static constexpr const char* InitialOrderBy = "ORDER BY typeName, transactionDateTime DESC, clientName, price, quantity";

    // walletType 0 personal, 1 corporation; the account and character are the application's
    // current ones at construction.
    explicit frmWalletTransaction(frmMDIMain* mainWindow, int walletType = 0, QWidget* parent = nullptr);
    ~frmWalletTransaction() override;

    int ItemID = 0;
    clsNumInput* txtISKAmount = nullptr;

    void WTSetCellMerge(bool bolMerge) { SetCellMerge(bolMerge); }
    void WTToggleSubTotals(bool bolSubtotal) { ToggleSubTotals(bolSubtotal); }
    void fgrdWalletTransaction_AfterMoveColumn(int col, int position);
    // The filter conditions without "WHERE" (also moves the start date, see the date guard).
    QString WTCreateFilterFromOptions() { return CreateFilterFromOptions(); }
    int WTGridFill() { return GridFill(); }

    QComboBox *cboItem, *cboItem1, *cboClient, *cboClient1, *cboStation, *cboStation1, *cboSolarSystem,
        *cboSolarSystem1, *cboRegion, *cboRegion1, *cboGroup, *cboGroup1, *cboISK1, *cboVendor, *cboVendor1,
        *cboWallet, *cboWallet1, *cboTransType, *cboTransType1, *cboTransFor, *cboTransFor1;
    QLineEdit* txtISK = nullptr;
    QCheckBox* chkShowIgnored = nullptr;
    tv::grid::cGrid* fgrdWalletTransaction = nullptr;

protected:
    QString Caption() const override;
    QString DefaultOrderBy() const override { return QString::fromLatin1(InitialOrderBy); }
    void CombosFill() override;
    QDateTime NewestDate(const QString& condition) override;
    int CountRows(const QString& condition) override;
    tv::db::Statement GridQuery(const QString& condition) override;
    QString LoadingText(int count) const override;
    const std::vector<cColumn>& Columns() const override;
    bool OutlineBar() const override;
    void AddSubtotals(bool clientQuantity) override;
    QList<int> MergeColumns() const override { return {ColItem, ColClient, ColQuantity, ColPrice}; }
    const std::vector<tv::model::cSortOrder>& SortOrders() const override;
    void Display(tv::grid::CellDisplay& cell) override;
    QString ToolTipFor(int row, int colId) override;
    void RowDoubleClicked(int row) override;

public:
    void UpdatePopup() override;

private:
    void buildPopup();
    int ignoreFlag() const;
    qint64 rowDBID(int row) const;
    void deleteOne();
    void forAllRows(const QString& question, const QString& progress, const std::function<bool(qint64)>& action);
    void ignoreOne(int value);
};

// A new transactions window for the current character, loaded and shown in the main window;
// walletType 0 personal, 1 corporation (the character panel's choice).
frmWalletTransaction* OpenWalletTransactions(frmMDIMain* main, int walletType = 0);
