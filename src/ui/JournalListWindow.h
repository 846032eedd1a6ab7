#pragma once
// What the two journal list windows (the wallet journal and the journal balance report)
// share: the character selection, the grid of journal entries with its columns, code texts
// and colours, the subtotals per type and party, merged party columns, the five sort
// orders, the record view on double click and the popup entries they have in common. Each
// window adds its filters and, where it differs, its conditions.

#include "model/EVEChar.h"
#include "ui/ListWindow.h"

class cJournalListWindow : public cOwnerListWindow
{
    Q_OBJECT
public:
    // Column ids of the grid (the query order).
    enum Col { ColType, ColTo, ColFromFor, ColAmount, ColDateTime, ColReason, ColMisc, ColBalance, ColWallet, ColDBID, ColCount };
    static constexpr const char* InitialOrderBy = "ORDER BY refTypeName, ownerName2, ownerName1, journalDateTime DESC";


    tv::grid::cGrid* fgrdWalletJournal = nullptr;

    void fgrdWalletJournal_AfterMoveColumn(int col, int position);

protected:
    // walletType 0 personal, 1 corporation; the account and character are the application's
    // current ones at construction.
    cJournalListWindow(const QString& objectName, const QString& frameCaption, int minWidthTwips, int minHeightTwips,
                       frmMDIMain* mainWindow, int walletType, QWidget* parent);

    QString DefaultOrderBy() const override { return QString::fromLatin1(InitialOrderBy); }
    QDateTime NewestDate(const QString& condition) override;
    int CountRows(const QString& condition) override;
    tv::db::Statement GridQuery(const QString& condition) override;
    QString LoadingText(int count) const override;
    const std::vector<cColumn>& Columns() const override;
    bool OutlineBar() const override;
    void AddSubtotals(bool full) override;
    QList<int> MergeColumns() const override { return {ColType, ColTo, ColFromFor}; }
    const std::vector<tv::model::cSortOrder>& SortOrders() const override;
    void Display(tv::grid::CellDisplay& cell) override;
    void RowDoubleClicked(int row) override;
    // The popup opens only with the journal outline on.
    bool PopupAllowed() const override;
    // A condition every count and grid query of the window ends with (" AND ..."), empty for none.
    virtual QString ExtraRowCondition() const { return QString(); }

    // The popup: "Copy", (the window's own entries), "E&xpand all", "&Collapse all",
    // "Save grid", "S&ort by ..." with "&1 - Type" to "&5 - Date/Time"; names prefix + Copy,
    // ExpandAll, CollapseAll, SaveGrid, Sort, Sort1..Sort5.
    void BuildJournalPopup(const QString& menuName, const QString& prefix, const std::function<void(QMenu*)>& ownEntries);
    qint64 RowDBID(int row) const;
};
