#pragma once
// frmWalletJournal: the stored journal entries of the selected character, virtual character
// or corporation, filtered by type, parties, reason, wallet and date; amount sums and entry
// counts per type and party; merged party cells; the popup that deletes and sorts entries.
//
// The main window opens one per command (several may be open):
//     main->SetCommand("mnuWalletJournal", [main] { OpenWalletJournal(main); });

#include "ui/JournalListWindow.h"

class QComboBox;

class frmWalletJournal final : public cJournalListWindow
{
    Q_OBJECT
public:
    // walletType 0 personal, 1 corporation.
    explicit frmWalletJournal(frmMDIMain* mainWindow, int walletType = 0, QWidget* parent = nullptr);
    ~frmWalletJournal() override;

    void WJSetCellMerge(bool bolMerge) { SetCellMerge(bolMerge); }
    void WJToggleSubTotals(bool bolSubtotal) { ToggleSubTotals(bolSubtotal); }
    // The filter conditions without "WHERE" (also moves the start date, see the date guard).
    QString WJCreateFilterFromOptions() { return CreateFilterFromOptions(); }
    int WJGridFill() { return GridFill(); }

    QComboBox *cboRefType, *cboRefType1, *cboOwner1, *cboOwner11, *cboOwner2, *cboOwner21, *cboReason, *cboWallet,
        *cboWallet1;

protected:
    QString Caption() const override { return OwnerCaption(QStringLiteral("Wallet journal ")); }
    void CombosFill() override;

private:
    void deleteOne();
};

// A new journal window for the current character, loaded and shown in the main window;
// walletType 0 personal, 1 corporation (the character panel's choice).
frmWalletJournal* OpenWalletJournal(frmMDIMain* main, int walletType = 0);
