#pragma once
// frmAssets: the stored assets of the selected character or corporation, each with a unit
// price of the chosen kind and source and its total value; filters by item, location, group
// and price; subtotals per item, per region and overall; blueprint copies marked; the
// download of the assets again, the update of the item values (own trades, then EVE
// Central) and a price set by hand.
//
// The main window opens one per command (several may be open):
//     main->SetCommand("mnuAssets", [main] { OpenAssets(main); });

#include "model/EVEChar.h"
#include "ui/ListWindow.h"

#include <QHash>

class QComboBox;
class QLineEdit;
class QPushButton;

class frmAssets final : public cOwnerListWindow
{
    Q_OBJECT
public:
    enum Col {
        ColItem, ColRegion, ColQuantity, ColPrice, ColTotal, ColLocation, ColValueType, ColValueSource, ColDateTime,
        ColSetBy, ColItemID, ColDBID, ColCount
    };
    static constexpr const char* InitialOrderBy = "ORDER BY typeName, regionName, stationName, quantity DESC";

    // walletType 0 personal, 1 corporation; itemID an item to preselect (0 none).
    explicit frmAssets(frmMDIMain* mainWindow, int walletType = 0, int itemID = 0, QWidget* parent = nullptr);
    ~frmAssets() override;

    int ItemID = 0;
    bool Busy = false; // while an update command runs

    // "Up&date assets from API" and "Upd&ate item values".
    void cmdUpdate_Click();
    void cmdUpdateValue_Click();
    // "Set item &price" on the row under the mouse (GridMouseRow).
    void SetItemPrice();

    // What the commands use (tests replace them): the asset download (true when it went
    // through, else *failure says why), the price question (the answer; empty = cancelled).
    std::function<bool(QString* failure)> m_updateAssets;
    std::function<QString(const QString& title, const QString& prompt, const QString& value)> m_askPrice;

    QComboBox *cboItem, *cboItem1, *cboStation, *cboStation1, *cboSolarSystem, *cboSolarSystem1, *cboRegion,
        *cboRegion1, *cboGroup, *cboGroup1, *cboISK1;
    QLineEdit* txtISK = nullptr;
    QComboBox* cboValueSource = nullptr;
    QComboBox* cboValueType = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdUpdateValue = nullptr;
    tv::grid::cGrid* fgrdAssets = nullptr;

    void UpdatePopup() override;

protected:
    QString Caption() const override;
    QString DefaultOrderBy() const override { return QString::fromLatin1(InitialOrderBy); }
    void CombosFill() override;
    void FilterSetup() override;
    QString SelectionCondition() const override;
    QDateTime NewestDate(const QString&) override { return QDateTime(); }
    int CountRows(const QString& condition) override;
    tv::db::Statement GridQuery(const QString& condition) override;
    QString LoadingText(int count) const override;
    const std::vector<cColumn>& Columns() const override;
    bool OutlineBar() const override;
    void AddSubtotals(bool full) override;
    QList<int> MergeColumns() const override { return {ColItem, ColLocation, ColQuantity, ColPrice}; }
    const std::vector<tv::model::cSortOrder>& SortOrders() const override;
    void Display(tv::grid::CellDisplay& cell) override;
    void RowDoubleClicked(int row) override;

private:
    void buildPopup();
    void loadTexts();
    int valueSource() const;
    int valueType() const;
    void setBusy(bool busy);

    bool m_textsLoaded = false;
    QHash<int, QString> m_typeTexts, m_sourceTexts, m_setByTexts;
};

// A new assets window for the current character, loaded and shown in the main window (also
// when there are no assets).
frmAssets* OpenAssets(frmMDIMain* main, int walletType = 0, int itemID = 0);
