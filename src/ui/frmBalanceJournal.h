#pragma once
// frmBalanceJournal: the journal balance report — the journal entries of the selected
// character or corporation for a chosen set of reference types and a date range, with amount
// sums and entry counts per type and party (how much went into broker fees and taxes, say).
// The journal grid of frmWalletJournal with a checked type list as its filter.

#include "ui/JournalListWindow.h"

class QListWidget;
class QPushButton;

class frmBalanceJournal final : public cJournalListWindow
{
    Q_OBJECT
public:
    // walletType 0 personal, 1 corporation.
    explicit frmBalanceJournal(frmMDIMain* mainWindow, int walletType = 0, QWidget* parent = nullptr);
    ~frmBalanceJournal() override;

    void BJSetCellMerge(bool bolMerge) { SetCellMerge(bolMerge); }
    void BJToggleSubTotals(bool bolSubtotal) { ToggleSubTotals(bolSubtotal); }

    // One entry per reference type of the selection's entries (item data: the type id).
    QListWidget* lstType = nullptr;
    // "&Select all", "Desele&ct all", "T&oggle selection".
    QPushButton* cmdSelect[3] = {};
    void cmdSelect_Click(int index);
    // The type ids of the checked entries, in list order.
    std::vector<qint64> CheckedTypes() const;
    // Whether the user has changed the list since it was filled (until then all types show).
    bool TypesTouched() const { return m_touched; }

    static QString NoTypeSelectedText() { return QStringLiteral("No journal type is selected: check at least one type."); }

protected:
    QString Caption() const override { return OwnerCaption(QStringLiteral("Journal balance report ")); }
    void CombosFill() override;
    void FilterSetup() override;
    void AddExtraConditions(tv::model::cListQuery& q) override;
    int GridFill() override;
    QString ExtraRowCondition() const override { return QStringLiteral(" AND \"Ignore\" = 0"); }

private:
    bool m_touched = false;
};

// A new journal balance report for the current character, loaded and shown in the main window.
frmBalanceJournal* OpenBalanceJournal(frmMDIMain* main, int walletType = 0);
