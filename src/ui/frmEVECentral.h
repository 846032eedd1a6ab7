#pragma once
// frmEVECentral: the current market statistics of one item as the EVE Central service
// reports them — volume, average, highest, lowest, standard deviation and median over all,
// buy and sell orders — optionally limited to a region, the last hours and a minimum order
// quantity. Each "&Retrieve data" asks the service again (nothing is cached or stored); a
// failed request leaves its reason in the status bar and the figures blank.
//
//     main->SetItemCommand(frmMDIMain::ItemCommand::MarketInfo, [main](int typeID) { OpenEVECentral(main, typeID); });

#include "model/EVECentral.h"
#include "ui/ChildWindow.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QGroupBox;
class frmMDIMain;
namespace tv::grid { class cGrid; }

class frmEVECentral final : public QWidget, public IChildWindow
{
    Q_OBJECT
public:
    explicit frmEVECentral(int itemID, frmMDIMain* mainWindow = nullptr, QWidget* parent = nullptr);
    ~frmEVECentral() override;

    int ItemID = 0;
    QComboBox* cboRegion = nullptr;
    QLineEdit* txtHours = nullptr;
    QLineEdit* txtMinQ = nullptr;
    QPushButton* cmdGetData = nullptr;
    tv::grid::cGrid* fgrdEVECentral = nullptr;

    // "&Retrieve data".
    void cmdGetData_Click();
    // The request's parameter text for the current options.
    QString Params() const;

    QString WindowName() const override { return objectName(); }
    tv::grid::cGrid* CopyGrid() override { return fgrdEVECentral; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void combosFill();
    void gridSetup();
    void fillGrid();

    QGroupBox* m_frame = nullptr;
};

// A new market info window for the item, shown in the main window.
frmEVECentral* OpenEVECentral(frmMDIMain* main, int itemID);
