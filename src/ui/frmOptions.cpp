// The options dialog's frame: the six tab pages and their layouts, the tab and close keys,
// and the opener. The tabs' logic is in frmOptionsAccounts.cpp and frmOptionsSettings.cpp.
#include "ui/frmOptions.h"

#include "core/AppLog.h"
#include "core/UserInterface.h"
#include "ui/NumInput.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A function-local static, so the hooks exist from first use; SetOptionsWindowHooks replaces them
// and ShowOptionsWindow(parent) reads them.
cOptionsHooks& GlobalHooks()
{
    static cOptionsHooks hooks;
    return hooks;
}

// Sets the Latin-1 object name and returns the same pointer, so that creating, naming and storing
// a widget fit in one expression.
template <typename W>
W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The label's mnemonic moves the focus to the buddy, so "Account na&me" with Alt+M focuses the
// account name field.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// A short number field: wide enough for its characters, not more.
void NarrowField(QLineEdit* e, int chars)
{
    // The width measures max(chars, 3) zeros plus 16 pixels, so a 2-character field is still as
    // wide as three digits; the length limit remains 2.
    e->setMaxLength(chars);
    const int w = e->fontMetrics().horizontalAdvance(QString(qMax(chars, 3), u'0')) + 16;
    e->setFixedWidth(w);
    e->setAlignment(Qt::AlignRight);
}

} // namespace

// The low byte is red, the next green, the third blue, and the top byte is dropped; 0x00336699
// gives red 153, green 102, blue 51.
QColor frmOptions::FromWinColor(qint32 value)
{
    const quint32 v = quint32(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Inverse of FromWinColor, with the top byte always 0: QColor(153, 102, 51) gives 0x00336699
// again, and alpha is lost.
qint32 frmOptions::ToWinColor(const QColor& color)
{
    return qint32(quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16));
}

// The pages are built before m_tabDefault is filled, because the build functions create the Save
// buttons it lists; the message label exists before the first tabChanged call.
frmOptions::frmOptions(QWidget* parent, cOptionsHooks hooks)
    : QDialog(parent)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    // The dialog takes the main window's icon; without a parent it keeps the default icon.
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    // A replaceable member holding the colour picker. By default it is the standard Qt colour
    // dialog, which returns an invalid QColor when the user cancels.
    ColorChooser = [](const QColor& current, QWidget* owner) { return QColorDialog::getColor(current, owner); };

    tbsOptions = Named(new QTabWidget(this), "tbsOptions");
    // Every tab caption stays in sight: the dialog is at least as wide as the tab bar.
    tbsOptions->setUsesScrollButtons(false);
    // The order of this array fixes the tab indices 0 to 5; captions, tips and m_tabDefault follow
    // the same order.
    const std::array<QWidget*, 6> pages{buildApiKeyTab(), buildCharacterTab(), buildWalletTab(),
                                        buildAppearanceTab(), buildProxyTab(), buildQBTab()};
    static const char* const captions[6] = {"API Key(s)", "Character(s)", "Wallet / Assets",
                                            "Appearance", "API/Proxy server", "Quick briefing"};
    static const char* const tips[6] = {"Your EVE API key(s)", "Select character to use",
                                        "Wallet / Assets / Market options", "Configure display grid behaviour",
                                        "Configure Qor to run via a proxy server",
                                        "Configure the quick briefing's options."};
    for (int i = 0; i < 6; ++i) {
        picOptions[size_t(i)] = pages[size_t(i)];
        pages[size_t(i)]->setObjectName(QStringLiteral("picOptions%1").arg(i));
        tbsOptions->addTab(pages[size_t(i)], QString::fromLatin1(captions[i]));
        tbsOptions->setTabToolTip(i, QString::fromLatin1(tips[i]));
    }
    // Index i here is the Save button of tab i; tabChanged makes that button the default one.
    m_tabDefault = {cmdApiKeySave, cmdCharSave, cmdWalletSave, cmdAppearanceSave, cmdProxySave, cmdQBSave};

    cmdClose = Named(new QPushButton(QStringLiteral("C&lose"), this), "cmdClose");
    // Without auto-default, Enter never presses Close; it presses the current tab's Save button
    // instead.
    cmdClose->setAutoDefault(false);
    lblOptionsMessage = Named(new QLabel(this), "lblOptionsMessage");
    lblOptionsMessage->setWordWrap(true);
    // Plain text, so characters in a message are never read as markup; it stays selectable, so an
    // error can be copied.
    lblOptionsMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblOptionsMessage->setTextFormat(Qt::PlainText);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblOptionsMessage, 1);
    bottom->addWidget(cmdClose, 0, Qt::AlignBottom);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(tbsOptions, 1);
    lay->addLayout(bottom);

    // Connected after the tabs were added, so adding the first tab fires no tabChanged.
    connect(tbsOptions, &QTabWidget::currentChanged, this, [this](int i) { tabChanged(i); });
    // Close rejects the dialog and gives focus back to the main window. The Ctrl+F4 and Ctrl+W
    // shortcuts below only reject.
    connect(cmdClose, &QPushButton::clicked, this, [this] {
        reject();
        if (QWidget* main = parentWidget()) {
            main->window()->activateWindow();
            main->window()->setFocus();
        }
    });
    for (const char* keys : {"Ctrl+F4", "Ctrl+W"}) {
        auto* sc = new QShortcut(QKeySequence(QString::fromLatin1(keys)), this);
        connect(sc, &QShortcut::activated, this, &QDialog::reject);
    }
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    // Wraps around: with six tabs, index 5 + 1 gives 0.
    connect(next, &QShortcut::activated, this, [this] { SelectTab((tbsOptions->currentIndex() + 1) % tbsOptions->count()); });

    // When this tab is already current, setCurrentIndex emits nothing, so tabChanged is called
    // directly to set the default button and the enabled page.
    SelectTab(TabApiKeys);
    tabChanged(TabApiKeys);
    // The dialog opens at least 640 x 480, or larger when the layout needs it.
    resize(sizeHint().expandedTo(QSize(640, 480)));
}

frmOptions::~frmOptions() = default;

void frmOptions::SelectTab(int index)
{
    // Indices out of range are ignored and leave the current tab unchanged.
    if (index >= 0 && index < tbsOptions->count())
        tbsOptions->setCurrentIndex(index);
}

void frmOptions::ShowOptionsMessage(const QString& text, bool isError)
{
    // The status bar keeps its record of it too.
    ShowStatusText(text, isError);
    // Errors are dark red; other messages use the dialog's own text colour, which also undoes the
    // red of an earlier error.
    QPalette pal = lblOptionsMessage->palette();
    pal.setColor(QPalette::WindowText, isError ? QColor(0xB0, 0x00, 0x20) : palette().color(QPalette::WindowText));
    lblOptionsMessage->setPalette(pal);
    lblOptionsMessage->setText(text);
}

void frmOptions::tabChanged(int index)
{
    // A message belongs to the tab it came from.
    if (lblOptionsMessage)
        lblOptionsMessage->clear();
    // Tabs without a Save button (null entries) are skipped; on every other tab exactly one
    // button, the shown tab's, is the default.
    for (size_t i = 0; i < m_tabDefault.size(); ++i) {
        if (!m_tabDefault[i])
            continue;
        m_tabDefault[i]->setAutoDefault(false);
        m_tabDefault[i]->setDefault(int(i) == index);
    }
    // Only the shown page takes input, so its mnemonics and Enter act on it alone.
    for (int i = 0; i < 6; ++i)
        picOptions[size_t(i)]->setEnabled(i == index);
}

void frmOptions::FillAll()
{
    // Fills all six tabs before the dialog is shown; ShowOptionsWindow calls this while the busy
    // state is on.
    TabApiKeyFill();
    OptionsTabCharacterFill(true);
    OptionsTabWalletFill();
    OptionsTabAppearanceFill();
    OptionsTabroxyFill();
    OptionsTabQBFill();
}

// ---------------------------------------------------------------------------------------
// Tab pages

QWidget* frmOptions::buildApiKeyTab()
{
    auto* page = new QWidget(this);
    lvwApiKey = Named(new QTreeWidget(page), "lvwApiKey");
    lvwApiKey->setRootIsDecorated(false);
    lvwApiKey->setUniformRowHeights(true);
    lvwApiKey->setAllColumnsShowFocus(true);
    lvwApiKey->setSelectionMode(QAbstractItemView::SingleSelection);
    // Six columns; only the account name column (1) stretches, and the others keep their widths.
    lvwApiKey->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Account name"), QStringLiteral("User ID"),
                                QStringLiteral("Default"), QStringLiteral("Key ID (char)"), QStringLiteral("Key ID (corp)")});
    lvwApiKey->header()->setStretchLastSection(false);
    lvwApiKey->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    // 400 twips at 96 dpi.
    lvwApiKey->setColumnWidth(0, qRound(400.0 / 1440.0 * logicalDpiX()));
    // Only the header texts of the numeric columns are right-aligned here; the rows' own alignment
    // is left to whatever fills them.
    for (int c : {2, 4, 5})
        lvwApiKey->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    lvwApiKey->headerItem()->setTextAlignment(3, Qt::AlignCenter);
    lvwApiKey->setMinimumHeight(120);

    // Field indices as placed in the form: 0 user id, 3 account name, 4 and 5 the character key id
    // and code, 1 and 2 the corporation key id and code.
    for (int i = 0; i < 6; ++i) {
        txtApiKey[size_t(i)] = new QLineEdit(page);
        txtApiKey[size_t(i)]->setObjectName(QStringLiteral("txtApiKey%1").arg(i));
    }
    // The user id is shown but never typed into or tabbed to.
    txtApiKey[0]->setReadOnly(true);
    txtApiKey[0]->setFocusPolicy(Qt::NoFocus);
    NarrowField(txtApiKey[0], 10);
    // The two key id fields take at most 10 characters and are no wider than ten digits plus 24
    // pixels.
    for (int i : {1, 4}) {
        txtApiKey[size_t(i)]->setMaxLength(10);
        txtApiKey[size_t(i)]->setMaximumWidth(txtApiKey[size_t(i)]->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 24);
    }
    chkApiKeyDefaultAccount = Named(new QCheckBox(QStringLiteral("De&fault Account"), page), "chkApiKeyDefaultAccount");

    auto* userRow = new QHBoxLayout;
    userRow->addWidget(txtApiKey[0]);
    userRow->addWidget(new QLabel(QStringLiteral("(Qor system-generated)"), page));
    userRow->addStretch(1);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft);
    form->addRow(new QLabel(QStringLiteral("User ID"), page), userRow);
    form->addRow(BuddyLabel(QStringLiteral("Account na&me"), txtApiKey[3], page), txtApiKey[3]);
    form->addRow(BuddyLabel(QStringLiteral("&Key ID (Char)"), txtApiKey[4], page), txtApiKey[4]);
    form->addRow(BuddyLabel(QStringLiteral("&Verification code (Char)"), txtApiKey[5], page), txtApiKey[5]);
    form->addRow(BuddyLabel(QStringLiteral("K&ey ID (Corp)"), txtApiKey[1], page), txtApiKey[1]);
    form->addRow(BuddyLabel(QStringLiteral("Ve&rification code (Corp)"), txtApiKey[2], page), txtApiKey[2]);
    // An empty label keeps the check box aligned with the fields above it.
    form->addRow(QString(), chkApiKeyDefaultAccount);

    cmdApiKeyNew = Named(new QPushButton(QStringLiteral("&New"), page), "cmdApiKeyNew");
    cmdApiKeySave = Named(new QPushButton(QStringLiteral("&Save"), page), "cmdApiKeySave");
    cmdApiKeyDelete = Named(new QPushButton(QStringLiteral("&Delete"), page), "cmdApiKeyDelete");
    cmdApiKeyTest = Named(new QPushButton(QStringLiteral("&Test key"), page), "cmdApiKeyTest");
    cmdApiKeyTest->setToolTip(QStringLiteral("Ask the EVE API whether the key(s) entered above work"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdApiKeyNew);
    buttons->addWidget(cmdApiKeyTest);
    buttons->addStretch(1);
    buttons->addWidget(cmdApiKeySave);
    buttons->addWidget(cmdApiKeyDelete);

    // ESI, the game's current API: where it and its single sign-on are, under which client id
    // the program is registered, and the command that adds (or renews) a signed-in character.
    fraEsi = Named(new QGroupBox(QStringLiteral("ESI (EVE single sign-on)"), page), "fraEsi");
    txtEsiClientID = Named(new QLineEdit(fraEsi), "txtEsiClientID");
    txtSsoBaseURL = Named(new QLineEdit(fraEsi), "txtSsoBaseURL");
    txtEsiBaseURL = Named(new QLineEdit(fraEsi), "txtEsiBaseURL");
    txtEsiClientID->setToolTip(QStringLiteral("The client id of the program's application registered with EVE (developers.eveonline.com)"));
    cmdEsiSignIn = Named(new QPushButton(QStringLiteral("Sign in &with EVE\u2026"), fraEsi), "cmdEsiSignIn");
    cmdEsiSignIn->setToolTip(QStringLiteral("Opens the EVE login page in your browser and adds the character you sign in with as an account"));
    auto* esiForm = new QFormLayout;
    esiForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    esiForm->setLabelAlignment(Qt::AlignLeft);
    esiForm->addRow(BuddyLabel(QStringLiteral("ESI &client id"), txtEsiClientID, fraEsi), txtEsiClientID);
    esiForm->addRow(BuddyLabel(QStringLiteral("Sign-&on address"), txtSsoBaseURL, fraEsi), txtSsoBaseURL);
    esiForm->addRow(BuddyLabel(QStringLiteral("ESI &address"), txtEsiBaseURL, fraEsi), txtEsiBaseURL);
    auto* esiButtons = new QHBoxLayout;
    esiButtons->addStretch(1);
    esiButtons->addWidget(cmdEsiSignIn);
    auto* esiLay = new QVBoxLayout(fraEsi);
    esiLay->addLayout(esiForm);
    esiLay->addLayout(esiButtons);

    auto* lay = new QVBoxLayout(page);
    lay->addWidget(lvwApiKey, 1);
    lay->addLayout(form);
    lay->addLayout(buttons);
    lay->addWidget(fraEsi);

    // The keyboard order follows the form top to bottom, not the array indices (3, 4, 5, 1, 2),
    // and the user id field is left out.
    setTabOrder(lvwApiKey, txtApiKey[3]);
    setTabOrder(txtApiKey[3], txtApiKey[4]);
    setTabOrder(txtApiKey[4], txtApiKey[5]);
    setTabOrder(txtApiKey[5], txtApiKey[1]);
    setTabOrder(txtApiKey[1], txtApiKey[2]);
    setTabOrder(txtApiKey[2], chkApiKeyDefaultAccount);
    setTabOrder(chkApiKeyDefaultAccount, cmdApiKeyNew);
    setTabOrder(cmdApiKeyNew, cmdApiKeyTest);
    setTabOrder(cmdApiKeyTest, cmdApiKeySave);
    setTabOrder(cmdApiKeySave, cmdApiKeyDelete);
    setTabOrder(cmdApiKeyDelete, txtEsiClientID);
    setTabOrder(txtEsiClientID, txtSsoBaseURL);
    setTabOrder(txtSsoBaseURL, txtEsiBaseURL);
    setTabOrder(txtEsiBaseURL, cmdEsiSignIn);

    // A click or the keyboard selecting a row shows that account.
    connect(lvwApiKey, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Clearing the selection, for example when the list is refilled, also emits the signal;
        // the emptiness check keeps that from showing an account.
        if (!lvwApiKey->selectedItems().isEmpty())
            lvwApiKey_Click();
    });
    connect(cmdApiKeyNew, &QPushButton::clicked, this, [this] { cmdApiKeyNew_Click(); });
    connect(cmdApiKeySave, &QPushButton::clicked, this, [this] { cmdApiKeySave_Click(); });
    connect(cmdApiKeyDelete, &QPushButton::clicked, this, [this] { cmdApiKeyDelete_Click(); });
    connect(cmdApiKeyTest, &QPushButton::clicked, this, [this] { cmdApiKeyTest_Click(); });
    connect(cmdEsiSignIn, &QPushButton::clicked, this, [this] { cmdEsiSignIn_Click(); });
    return page;
}

QWidget* frmOptions::buildCharacterTab()
{
    auto* page = new QWidget(this);
    cmdGetChars = Named(new QPushButton(QStringLiteral("Step &1: Retrieve character(s) from EVE API"), page), "cmdGetChars");
    fraChar = Named(new QGroupBox(QStringLiteral("Step 2: Characters on this account. Set the default character to use."), page), "fraChar");
    cboChar = Named(new QComboBox(fraChar), "cboChar");
    // The combo stays wide enough for 30 characters, whatever its entries are.
    cboChar->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboChar->setMinimumContentsLength(30);
    cboCharSkillAccounting = Named(new QComboBox(fraChar), "cboCharSkillAccounting");
    cboCharSkillBrokerRelations = Named(new QComboBox(fraChar), "cboCharSkillBrokerRelations");
    cboCharSkillMarginTrading = Named(new QComboBox(fraChar), "cboCharSkillMarginTrading");
    cmdCharSave = Named(new QPushButton(QStringLiteral("&Save as default character"), fraChar), "cmdCharSave");
    cmdCharDelete = Named(new QPushButton(QStringLiteral("&Delete this character"), fraChar), "cmdCharDelete");

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(BuddyLabel(QStringLiteral("&Character"), cboChar, fraChar), cboChar);
    form->addRow(BuddyLabel(QStringLiteral("Skill level &Accounting"), cboCharSkillAccounting, fraChar), cboCharSkillAccounting);
    form->addRow(BuddyLabel(QStringLiteral("Skill level &Broker Relations"), cboCharSkillBrokerRelations, fraChar),
                 cboCharSkillBrokerRelations);
    form->addRow(BuddyLabel(QStringLiteral("Skill level &Margin Trading"), cboCharSkillMarginTrading, fraChar),
                 cboCharSkillMarginTrading);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCharSave);
    buttons->addWidget(cmdCharDelete);
    buttons->addStretch(1);
    auto* inner = new QVBoxLayout(fraChar);
    inner->addLayout(form);
    inner->addLayout(buttons);

    auto* top = new QHBoxLayout;
    top->addWidget(cmdGetChars);
    top->addStretch(1);
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(top);
    lay->addWidget(fraChar);
    lay->addStretch(1);

    connect(cmdGetChars, &QPushButton::clicked, this, [this] { cmdGetChars_Click(); });
    // Activated fires only on a user's choice, not on setCurrentIndex; the entry at index 0 fills
    // nothing, and any other passes its item data as an int.
    connect(cboChar, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            OptionsCharFillCBOs(cboChar->itemData(index).toInt());
    });
    connect(cmdCharSave, &QPushButton::clicked, this, [this] { cmdCharSave_Click(); });
    connect(cmdCharDelete, &QPushButton::clicked, this, [this] { OptionsCharDeleteChar(); });
    return page;
}

QWidget* frmOptions::buildWalletTab()
{
    auto* page = new QWidget(this);
    txtWalletOptionsNumDays = Named(new QLineEdit(page), "txtWalletOptionsNumDays");
    NarrowField(txtWalletOptionsNumDays, 4);
    // The number helper works on the same field, which NarrowField above has limited to 4
    // characters.
    numWalletOptionsNumDays = new clsNumInput(txtWalletOptionsNumDays);
    numWalletOptionsNumDays->NumPlaces = 4;
    numWalletOptionsNumDays->DecimalPlaces = 0;
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(BuddyLabel(QStringLiteral("By default, show wallet transactions/journals for the last number of &days:"),
                                  txtWalletOptionsNumDays, page));
    daysRow->addWidget(txtWalletOptionsNumDays);
    daysRow->addStretch(1);

    auto* fraImport = new QGroupBox(QStringLiteral("Wallet transactions to import"), page);
    auto* importLay = new QVBoxLayout(fraImport);
    // The group's ids are 0 to 2 in caption order, and the group keeps one import choice checked
    // at a time.
    auto* importGroup = new QButtonGroup(this);
    static const char* const importCaptions[3] = {"Personal &and Corporation wallet", "&Personal wallet only",
                                                  "&Corporation wallet only"};
    for (int i = 0; i < 3; ++i) {
        optWTImportType[size_t(i)] = new QRadioButton(QString::fromLatin1(importCaptions[i]), fraImport);
        optWTImportType[size_t(i)]->setObjectName(QStringLiteral("optWTImportType%1").arg(i));
        importGroup->addButton(optWTImportType[size_t(i)], i);
        importLay->addWidget(optWTImportType[size_t(i)]);
    }

    auto* fraProfit = new QGroupBox(QStringLiteral("Profit figures"), page);
    chkWalletBrokerFees = Named(new QCheckBox(QStringLiteral("Estimate &broker fees"), fraProfit), "chkWalletBrokerFees");
    chkWalletSalesTax = Named(new QCheckBox(QStringLiteral("Estimate sales &tax"), fraProfit), "chkWalletSalesTax");
    auto* profitLay = new QVBoxLayout(fraProfit);
    profitLay->addWidget(chkWalletBrokerFees);
    profitLay->addWidget(chkWalletSalesTax);
    profitLay->addStretch(1);

    auto* fraAlerts = new QGroupBox(QStringLiteral("Order alerts"), page);
    chkMAShowBuy = Named(new QCheckBox(QStringLiteral("B&uy orders"), fraAlerts), "chkMAShowBuy");
    chkMAShowSell = Named(new QCheckBox(QStringLiteral("S&ell orders"), fraAlerts), "chkMAShowSell");
    auto* alertLay = new QVBoxLayout(fraAlerts);
    alertLay->addWidget(chkMAShowBuy);
    alertLay->addWidget(chkMAShowSell);
    alertLay->addStretch(1);

    chkWTDisableClients = Named(new QCheckBox(QStringLiteral("Disable client &filter (speeds up loading times)"), page), "chkWTDisableClients");
    chkMOImportActiveOnly = Named(new QCheckBox(QStringLiteral("Import active &market orders only"), page), "chkMOImportActiveOnly");

    auto* fraAssets = new QGroupBox(QStringLiteral("Item values"), page);
    cboAssetValueSource = Named(new QComboBox(fraAssets), "cboAssetValueSource");
    cboAssetValueType = Named(new QComboBox(fraAssets), "cboAssetValueType");
    chkItemValueRegionLimit = Named(new QCheckBox(QStringLiteral("Limit item value updates to &region"), fraAssets), "chkItemValueRegionLimit");
    cboRegion = Named(new QComboBox(fraAssets), "cboRegion");
    // The three item-value combos keep room for 22 characters each.
    for (QComboBox* c : {cboAssetValueSource, cboAssetValueType, cboRegion}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(22);
    }
    auto* assetForm = new QFormLayout(fraAssets);
    assetForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    assetForm->addRow(BuddyLabel(QStringLiteral("Default &value source"), cboAssetValueSource, fraAssets), cboAssetValueSource);
    assetForm->addRow(BuddyLabel(QStringLiteral("Default item price t&ype"), cboAssetValueType, fraAssets), cboAssetValueType);
    // The region check box stands in the label column, beside the combo it enables.
    assetForm->addRow(chkItemValueRegionLimit, cboRegion);

    cmdWalletSave = Named(new QPushButton(QStringLiteral("&Save"), page), "cmdWalletSave");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdWalletSave);

    auto* grid = new QGridLayout;
    grid->addWidget(fraImport, 0, 0);
    grid->addWidget(fraProfit, 0, 1);
    grid->addWidget(fraAlerts, 0, 2);
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(daysRow);
    lay->addLayout(grid);
    lay->addWidget(chkWTDisableClients);
    lay->addWidget(chkMOImportActiveOnly);
    lay->addWidget(fraAssets);
    lay->addStretch(1);
    lay->addLayout(buttons);

    // The combo follows the check box only when it changes; its state before the first toggle is
    // not set by this connection.
    connect(chkItemValueRegionLimit, &QCheckBox::toggled, cboRegion, &QWidget::setEnabled);
    connect(cmdWalletSave, &QPushButton::clicked, this, [this] { cmdWalletSave_Click(); });
    return page;
}

QWidget* frmOptions::buildAppearanceTab()
{
    auto* page = new QWidget(this);
    auto* fraGrid = new QGroupBox(QStringLiteral("Wallet grids"), page);
    chkWalletOptionsSubtotalOnCustomer = Named(new QCheckBox(QStringLiteral("Subtotal per &customer (wallet transactions)"), fraGrid),
                                               "chkWalletOptionsSubtotalOnCustomer");
    chkWalletOptionsColorWTAmounts = Named(new QCheckBox(QStringLiteral("Colour wallet &transaction amounts"), fraGrid),
                                           "chkWalletOptionsColorWTAmounts");
    chkWalletOptionsColorWJAmounts = Named(new QCheckBox(QStringLiteral("Colour wallet &journal amounts"), fraGrid),
                                           "chkWalletOptionsColorWJAmounts");
    auto* gridLay = new QVBoxLayout(fraGrid);
    gridLay->addWidget(chkWalletOptionsSubtotalOnCustomer);
    gridLay->addWidget(chkWalletOptionsColorWTAmounts);
    gridLay->addWidget(chkWalletOptionsColorWJAmounts);
    gridLay->addStretch(1);

    auto* fraOutline = new QGroupBox(QStringLiteral("Collapsible rows (outline)"), page);
    chkWalletOptionsOutlineWT = Named(new QCheckBox(QStringLiteral("&Wallet transactions"), fraOutline), "chkWalletOptionsOutlineWT");
    chkWalletOptionsOutlineWJ = Named(new QCheckBox(QStringLiteral("Wallet jo&urnals"), fraOutline), "chkWalletOptionsOutlineWJ");
    chkWalletOptionsOutlineMO = Named(new QCheckBox(QStringLiteral("&Market orders"), fraOutline), "chkWalletOptionsOutlineMO");
    chkWalletOptionsOutlineMA = Named(new QCheckBox(QStringLiteral("O&rder alerts"), fraOutline), "chkWalletOptionsOutlineMA");
    chkWalletOptionsOutlineAssets = Named(new QCheckBox(QStringLiteral("&Assets"), fraOutline), "chkWalletOptionsOutlineAssets");
    auto* outlineLay = new QVBoxLayout(fraOutline);
    // The five outline boxes stand in one column in this order.
    for (QCheckBox* c : {chkWalletOptionsOutlineWT, chkWalletOptionsOutlineWJ, chkWalletOptionsOutlineMO,
                         chkWalletOptionsOutlineMA, chkWalletOptionsOutlineAssets})
        outlineLay->addWidget(c);

    auto* fraColors = new QGroupBox(QStringLiteral("Colours"), page);
    auto* colorGrid = new QGridLayout(fraColors);
    // Index i links a name, a label, txtColor[i], cmdColor[i] and chooseColor(i).
    static const char* const boxNames[ColorBoxCount] = {"txtMOBCActive", "txtMOBCExpired", "txtMOBCVolFlood",
                                                        "txtWTBCCorporation", "txtMABCBuy", "txtMABCSell"};
    static const char* const boxLabels[ColorBoxCount] = {
        "Acti&ve market orders", "E&xpired/fulfilled market orders", "Order fulfilled &indicator (volume)",
        "Cor&poration transactions", "Order alerts: &buy orders", "Order alerts: s&ell orders"};
    for (int i = 0; i < ColorBoxCount; ++i) {
        auto* box = new QLineEdit(fraColors);
        box->setObjectName(QString::fromLatin1(boxNames[i]));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignRight);
        // Sample amount "1,234.56 ISK" in English format, so the chosen colours are seen behind a
        // typical amount.
        box->setText(QLocale(QLocale::English).toString(1234.56, 'f', 2) + QStringLiteral(" ISK"));
        // The box is exactly as wide as its sample text plus 24 pixels.
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(box->text()) + 24);
        auto* button = new QPushButton(QStringLiteral("..."), fraColors);
        // The button is named after its box without the "txt" prefix: "txtMOBCActive" gives
        // "cmdMOBCActive".
        button->setObjectName(QStringLiteral("cmd") + box->objectName().mid(3));
        // As high as the box, and square.
        const int h = box->sizeHint().height();
        button->setFixedSize(h, h);
        txtColor[size_t(i)] = box;
        cmdColor[size_t(i)] = button;
        // The label's buddy is the button, because the box takes no focus; the mnemonic therefore
        // moves the focus to "...".
        colorGrid->addWidget(BuddyLabel(QString::fromLatin1(boxLabels[i]), button, fraColors), i, 0);
        colorGrid->addWidget(box, i, 1);
        colorGrid->addWidget(button, i, 2);
        // i is captured by value, so each button opens the chooser for its own row.
        connect(button, &QPushButton::clicked, this, [this, i] { chooseColor(i); });
    }
    // The empty stretching fourth column keeps the label, box and button columns at their natural
    // widths.
    colorGrid->setColumnStretch(3, 1);
    colorGrid->setHorizontalSpacing(6);

    chkAppearanceSysTray = Named(new QCheckBox(QStringLiteral("Minimize to system tra&y?"), page), "chkAppearanceSysTray");
    cmdAppearanceSave = Named(new QPushButton(QStringLiteral("&Save"), page), "cmdAppearanceSave");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdAppearanceSave);

    auto* row = new QHBoxLayout;
    row->addWidget(fraGrid, 1);
    row->addWidget(fraOutline, 1);
    auto* lay = new QVBoxLayout(page);
    lay->addLayout(row);
    lay->addWidget(fraColors);
    lay->addWidget(chkAppearanceSysTray);
    lay->addStretch(1);
    lay->addLayout(buttons);

    connect(cmdAppearanceSave, &QPushButton::clicked, this, [this] { cmdAppearanceSave_Click(); });
    return page;
}

QWidget* frmOptions::buildProxyTab()
{
    auto* page = new QWidget(this);
    txtEVEApiBaseURL = Named(new QLineEdit(page), "txtEVEApiBaseURL");
    lblEVEApiBaseURL = Named(BuddyLabel(QStringLiteral("EVE API &base address (example: https://api.eveonline.com)"),
                                        txtEVEApiBaseURL, page), "lblEVEApiBaseURL");
    chkProxyUseProxy = Named(new QCheckBox(QStringLiteral("Use &proxy server"), page), "chkProxyUseProxy");
    txtProxyServer = Named(new QLineEdit(page), "txtProxyServer");
    lblProxyServer = Named(BuddyLabel(QStringLiteral("Pro&xy server[:Port]"), txtProxyServer, page), "lblProxyServer");
    chkProxyAuth = Named(new QCheckBox(QStringLiteral("Proxy server requires &authentication"), page), "chkProxyAuth");
    txtProxyUser = Named(new QLineEdit(page), "txtProxyUser");
    lblProxyUser = Named(BuddyLabel(QStringLiteral("&User"), txtProxyUser, page), "lblProxyUser");
    txtProxyPW = Named(new QLineEdit(page), "txtProxyPW");
    // Never shown in clear text, and never offered to the clipboard.
    txtProxyPW->setEchoMode(QLineEdit::Password);
    lblProxyPW = Named(BuddyLabel(QStringLiteral("Pass&word"), txtProxyPW, page), "lblProxyPW");

    auto* fraApi = new QGroupBox(QStringLiteral("EVE API server"), page);
    auto* apiLay = new QVBoxLayout(fraApi);
    apiLay->addWidget(lblEVEApiBaseURL);
    apiLay->addWidget(txtEVEApiBaseURL);

    auto* fraProxy = new QGroupBox(QStringLiteral("Proxy server"), page);
    auto* proxyGrid = new QGridLayout(fraProxy);
    // Both check boxes span both columns; the fields they govern sit in the rows below them.
    proxyGrid->addWidget(chkProxyUseProxy, 0, 0, 1, 2);
    proxyGrid->addWidget(lblProxyServer, 1, 0);
    proxyGrid->addWidget(txtProxyServer, 1, 1);
    proxyGrid->addWidget(chkProxyAuth, 2, 0, 1, 2);
    proxyGrid->addWidget(lblProxyUser, 3, 0);
    proxyGrid->addWidget(txtProxyUser, 3, 1);
    proxyGrid->addWidget(lblProxyPW, 4, 0);
    proxyGrid->addWidget(txtProxyPW, 4, 1);
    proxyGrid->setColumnStretch(1, 1);

    cmdProxySave = Named(new QPushButton(QStringLiteral("&Save"), page), "cmdProxySave");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdProxySave);
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(fraApi);
    lay->addWidget(fraProxy);
    lay->addStretch(1);
    lay->addLayout(buttons);

    // Either check box changing re-runs proxyEnable, which decides the fields' states from both
    // boxes together.
    connect(chkProxyUseProxy, &QCheckBox::toggled, this, [this] { proxyEnable(); });
    connect(chkProxyAuth, &QCheckBox::toggled, this, [this] { proxyEnable(); });
    connect(cmdProxySave, &QPushButton::clicked, this, [this] { cmdProxySave_Click(); });
    return page;
}

QWidget* frmOptions::buildQBTab()
{
    auto* page = new QWidget(this);
    chkQBShowOnStartup = Named(new QCheckBox(QStringLiteral("Show Quick briefing on application s&tartup?"), page), "chkQBShowOnStartup");
    chkQBShowRevenueTotal = Named(new QCheckBox(QStringLiteral("Show total (profit) in chart (tab &Revenue)?"), page), "chkQBShowRevenueTotal");
    txtQBDaysBack = Named(new QLineEdit(page), "txtQBDaysBack");
    txtQBTopItems = Named(new QLineEdit(page), "txtQBTopItems");
    txtQBTopItemsPastDays = Named(new QLineEdit(page), "txtQBTopItemsPastDays");
    // Numbers only: a sign and decimals are taken (save drops the sign and rounds), letters
    // are not. Enter still reaches the tab's Save button.
    const QRegularExpression number(QStringLiteral("[+-]?[0-9]*([.,][0-9]*)?"));
    // With at most 2 characters, "-5" or "1." can be typed, but "1.5" cannot.
    for (QLineEdit* e : {txtQBDaysBack, txtQBTopItems, txtQBTopItemsPastDays}) {
        NarrowField(e, 2);
        e->setValidator(new QRegularExpressionValidator(number, e));
    }

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(BuddyLabel(QStringLiteral("Revenue chart: number of past &days"), txtQBDaysBack, page), txtQBDaysBack);
    form->addRow(BuddyLabel(QStringLiteral("Number of top &items"), txtQBTopItems, page), txtQBTopItems);

    auto* fraTop = new QGroupBox(QStringLiteral("Top items of"), page);
    optQBTopItemsPastDays[0] = Named(new QRadioButton(QStringLiteral("&All time"), fraTop), "optQBTopItemsPastDays0");
    optQBTopItemsPastDays[1] = Named(new QRadioButton(QStringLiteral("&Past days:"), fraTop), "optQBTopItemsPastDays1");
    // Parented to the dialog, the group keeps one of the two choices checked at a time.
    auto* group = new QButtonGroup(this);
    group->addButton(optQBTopItemsPastDays[0], 0);
    group->addButton(optQBTopItemsPastDays[1], 1);
    auto* topLay = new QGridLayout(fraTop);
    topLay->addWidget(optQBTopItemsPastDays[0], 0, 0);
    topLay->addWidget(optQBTopItemsPastDays[1], 1, 0);
    topLay->addWidget(txtQBTopItemsPastDays, 1, 1);
    topLay->setColumnStretch(2, 1);

    cmdQBSave = Named(new QPushButton(QStringLiteral("&Save"), page), "cmdQBSave");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdQBSave);
    auto* lay = new QVBoxLayout(page);
    lay->addWidget(chkQBShowOnStartup);
    lay->addWidget(chkQBShowRevenueTotal);
    lay->addLayout(form);
    lay->addWidget(fraTop);
    lay->addStretch(1);
    lay->addLayout(buttons);

    // Switching the choice toggles both buttons, so qbTopItemsEnable runs twice; each call sees
    // the final state.
    connect(optQBTopItemsPastDays[0], &QRadioButton::toggled, this, [this] { qbTopItemsEnable(); });
    connect(optQBTopItemsPastDays[1], &QRadioButton::toggled, this, [this] { qbTopItemsEnable(); });
    connect(cmdQBSave, &QPushButton::clicked, this, [this] { cmdQBSave_Click(); });
    return page;
}

// ---------------------------------------------------------------------------------------
// Opening

void SetOptionsWindowHooks(cOptionsHooks hooks)
{
    // Takes effect for dialogs opened afterwards; each dialog receives the hooks by value when it
    // is built.
    GlobalHooks() = std::move(hooks);
}

void ShowOptionsWindow(QWidget* parent)
{
    ShowOptionsWindow(parent, GlobalHooks());
}

void ShowOptionsWindow(QWidget* parent, const cOptionsHooks& hooks)
{
    Trace("frmOptions:ShowOptionsWindow->");
    // A modal dialog on the stack: exec blocks until it closes, and the dialog is destroyed when
    // the function returns.
    frmOptions w(parent, hooks);
    // The dialog is filled while busy and before exec, so it opens with every tab already filled.
    Ui().SetBusy(true);
    w.FillAll();
    Ui().SetBusy(false);
    w.exec();
}
