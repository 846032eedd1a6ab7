// The options dialog's settings tabs: wallet/assets, appearance, API/proxy server and quick
// briefing. Fill copies the application object's settings into the fields; Save copies them
// back at once (the configuration file is written when the program ends).
#include "ui/frmOptions.h"

#include "core/AppLog.h"
#include "model/Application.h"
#include "core/UserInterface.h"
#include "model/EVERegion.h"
#include "model/ObjectDescription.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QUrl>

namespace {

// Moves settings between the options dialog's wallet, appearance, API/proxy and quick briefing
// tabs and the application's settings object. Each tab has a Fill method that copies a cSettings
// into its fields and a Read method that copies the fields back; the OptionsTab…Fill and cmd…Save
// handlers call them on gobjApp when it exists. The validating Read methods (proxy and quick
// briefing) write nothing when a field fails; they focus that field and show a message. Colour
// boxes keep their value in a widget property, which setColorBox writes and ReadAppearanceTab
// reads.
constexpr const char* WinColorProperty = "winColor";

void FillLookupCombo(QComboBox* box, int valueGroup, int selected)
{
    box->clear();
    // Entries are shown trimmed, with their value as item data.
    for (const cObjectDescription::Entry& e : cObjectDescription().GetEntries(valueGroup, true))
        box->addItem(e.text.trimmed(), e.value);
    // The stored value is selected; an unknown value falls back to the first entry, and an empty
    // list leaves no selection (-1).
    const int at = box->findData(selected);
    box->setCurrentIndex(at >= 0 ? at : (box->count() > 0 ? 0 : -1));
}

// The absolute value of the field's number, rounded to a whole number; false when the text
// is not a number.
bool WholeAbs(const QLineEdit* field, int& out)
{
    const QString t = field->text().trimmed();
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok)
        v = QLocale().toDouble(t, &ok);
    if (!ok)
        return false;
    // "-2.5" gives 2.5, which rounds to 3; "12" stays 12.
    out = qRound(qAbs(v));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Wallet / Assets

void frmOptions::OptionsTabWalletFill()
{
    Trace("frmOptionsHelper:OptionsTabWalletFill->");
    if (gobjApp)
        FillWalletTab(*gobjApp);
}

void frmOptions::FillWalletTab(const cSettings& a)
{
    txtWalletOptionsNumDays->setText(QString::number(a.DefaultDateFrom));
    // qBound maps the stored filter onto the three radio buttons: 1 to 3 pick buttons 0 to 2, 0 or
    // below picks the first, and 4 or above picks the last.
    optWTImportType[size_t(qBound(1, a.WTImportFilter, 3) - 1)]->setChecked(true);
    chkWalletBrokerFees->setChecked(a.WTSubstractBrokerFees);
    chkWalletSalesTax->setChecked(a.WTSubstractSalesTax);
    chkWTDisableClients->setChecked(a.WTDisableClientFilter);
    chkMOImportActiveOnly->setChecked(a.MOImportActiveOnly);
    chkMAShowBuy->setChecked(a.MAShowBuy);
    chkMAShowSell->setChecked(a.MAShowSell);
    FillLookupCombo(cboAssetValueSource, cObjectDescription::ItemValueSource, a.ItemValueSource);
    FillLookupCombo(cboAssetValueType, cObjectDescription::ItemValueType, a.ItemValueType);

    cboRegion->clear();
    // "<All>" carries -1 and is selected when the stored region is not in the list.
    cboRegion->addItem(QStringLiteral("<All>"), -1);
    for (const cEVERegion& r : cEVERegion::GetRegions())
        cboRegion->addItem(r.regionName, r.regionID);
    const int at = cboRegion->findData(a.ItemValueLimitRegion);
    cboRegion->setCurrentIndex(at >= 0 ? at : 0);
    chkItemValueRegionLimit->setChecked(a.ItemValueDoLimitRegion);
    // The region combo is enabled only if limiting is on when the tab is filled.
    cboRegion->setEnabled(a.ItemValueDoLimitRegion);
}

void frmOptions::cmdWalletSave_Click()
{
    Trace("frmOptions:cmdWalletSave_Click->");
    if (gobjApp)
        ReadWalletTab(*gobjApp);
}

bool frmOptions::ReadWalletTab(cSettings& a)
{
    const QString days = txtWalletOptionsNumDays->text().trimmed();
    // An empty field keeps the stored number of days.
    if (!days.isEmpty())
        a.DefaultDateFrom = days.toInt();
    // If no radio button is checked, the stored filter stays.
    for (int i = 0; i < 3; ++i)
        if (optWTImportType[size_t(i)]->isChecked())
            a.WTImportFilter = i + 1;
    a.WTSubstractBrokerFees = chkWalletBrokerFees->isChecked();
    a.WTSubstractSalesTax = chkWalletSalesTax->isChecked();
    a.WTDisableClientFilter = chkWTDisableClients->isChecked();
    a.MOImportActiveOnly = chkMOImportActiveOnly->isChecked();
    a.MAShowBuy = chkMAShowBuy->isChecked();
    a.MAShowSell = chkMAShowSell->isChecked();
    // Each combo is read only when it has a selection, so an empty lookup list keeps the stored
    // value.
    if (cboAssetValueSource->currentIndex() >= 0)
        a.ItemValueSource = cboAssetValueSource->currentData().toInt();
    if (cboAssetValueType->currentIndex() >= 0)
        a.ItemValueType = cboAssetValueType->currentData().toInt();
    a.ItemValueDoLimitRegion = chkItemValueRegionLimit->isChecked();
    if (cboRegion->currentIndex() >= 0)
        a.ItemValueLimitRegion = cboRegion->currentData().toInt();
    // Always true; nothing on this tab is rejected.
    return true;
}

// ---------------------------------------------------------------------------------------
// Appearance

void frmOptions::setColorBox(int box, qint32 winColor)
{
    QLineEdit* e = txtColor[size_t(box)];
    // The property holds the colour value itself; the palette only displays it, and
    // ReadAppearanceTab reads the property back.
    e->setProperty(WinColorProperty, winColor);
    const QColor bg = FromWinColor(winColor);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, bg);
    // The sample stays readable on dark colours.
    pal.setColor(QPalette::Text, bg.lightness() < 128 ? Qt::white : Qt::black);
    e->setPalette(pal);
}

void frmOptions::chooseColor(int box)
{
    Trace("frmOptions:cmdColor_Click->", box);
    const QColor current = FromWinColor(txtColor[size_t(box)]->property(WinColorProperty).toInt());
    // Without a ColorChooser the colour is invalid, and the box is left as it was; any invalid
    // colour returned does the same.
    const QColor chosen = ColorChooser ? ColorChooser(current, this) : QColor();
    if (chosen.isValid())
        setColorBox(box, ToWinColor(chosen));
}

void frmOptions::OptionsTabAppearanceFill()
{
    Trace("frmOptionsHelper:OptionsTabAppearanceFill->");
    if (gobjApp)
        FillAppearanceTab(*gobjApp);
}

void frmOptions::FillAppearanceTab(const cSettings& a)
{
    chkWalletOptionsSubtotalOnCustomer->setChecked(a.WTSubtotalOnCustomer);
    chkWalletOptionsColorWTAmounts->setChecked(a.WTColorAmounts);
    chkWalletOptionsColorWJAmounts->setChecked(a.WJColorAmounts);
    chkWalletOptionsOutlineWT->setChecked(a.WTOutline);
    chkWalletOptionsOutlineWJ->setChecked(a.WJOutline);
    chkWalletOptionsOutlineMO->setChecked(a.MOOutline);
    chkWalletOptionsOutlineMA->setChecked(a.MAOutline);
    chkWalletOptionsOutlineAssets->setChecked(a.AssetOutline);
    chkAppearanceSysTray->setChecked(a.MinimizeToSystemTray);
    setColorBox(MOBCActive, a.MOBCActive);
    setColorBox(MOBCExpired, a.MOBCExpired);
    setColorBox(MOBCVolFlood, a.MOFloodVolume);
    setColorBox(WTBCCorporation, a.WTBCCorporation);
    setColorBox(MABCBuy, a.MABCBuy);
    setColorBox(MABCSell, a.MABCSell);
}

void frmOptions::cmdAppearanceSave_Click()
{
    Trace("frmOptions:cmdAppearanceSave_Click->");
    if (gobjApp)
        ReadAppearanceTab(*gobjApp);
}

bool frmOptions::ReadAppearanceTab(cSettings& a)
{
    a.WTSubtotalOnCustomer = chkWalletOptionsSubtotalOnCustomer->isChecked();
    a.WTColorAmounts = chkWalletOptionsColorWTAmounts->isChecked();
    a.WJColorAmounts = chkWalletOptionsColorWJAmounts->isChecked();
    a.WTOutline = chkWalletOptionsOutlineWT->isChecked();
    a.WJOutline = chkWalletOptionsOutlineWJ->isChecked();
    a.MOOutline = chkWalletOptionsOutlineMO->isChecked();
    a.MAOutline = chkWalletOptionsOutlineMA->isChecked();
    a.AssetOutline = chkWalletOptionsOutlineAssets->isChecked();
    a.MinimizeToSystemTray = chkAppearanceSysTray->isChecked();
    // Colours are read from the box property, so only setColorBox changes what is saved.
    const auto color = [this](int box) { return qint32(txtColor[size_t(box)]->property(WinColorProperty).toInt()); };
    a.MOBCActive = color(MOBCActive);
    a.MOBCExpired = color(MOBCExpired);
    a.MOFloodVolume = color(MOBCVolFlood);
    a.WTBCCorporation = color(WTBCCorporation);
    a.MABCBuy = color(MABCBuy);
    a.MABCSell = color(MABCSell);
    return true;
}

// ---------------------------------------------------------------------------------------
// API/Proxy server

void frmOptions::proxyEnable()
{
    const bool use = chkProxyUseProxy->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblProxyServer, txtProxyServer, chkProxyAuth})
        w->setEnabled(use);
    const bool auth = use && chkProxyAuth->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblProxyUser, txtProxyUser, lblProxyPW, txtProxyPW})
        w->setEnabled(auth);
}

QString frmOptions::NormalizedApiBaseURL(const QString& text)
{
    const QString t = text.trimmed();
    const QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Rejected: an invalid URL, a scheme other than http or https, no host, or any query, fragment
    // or user info; the empty result signals the failure.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || !url.query().isEmpty() || !url.fragment().isEmpty() || !url.userInfo().isEmpty())
        return QString();
    // The page paths are appended with their own leading slash.
    QString out = t;
    // The trimmed text is returned as typed, except that every trailing '/' is removed, so a path
    // ending in "//" loses both.
    while (out.endsWith(u'/'))
        out.chop(1);
    return out;
}

void frmOptions::OptionsTabroxyFill()
{
    Trace("frmOptionsHelper:OptionsTabroxyFill->");
    if (gobjApp)
        FillProxyTab(*gobjApp);
}

void frmOptions::FillProxyTab(const cSettings& a)
{
    txtEVEApiBaseURL->setText(a.EVEApiBaseURL);
    chkProxyUseProxy->setChecked(a.ProxyUse);
    txtProxyServer->setText(a.ProxyServer);
    chkProxyAuth->setChecked(a.ProxyAuthUse);
    txtProxyUser->setText(a.ProxyUser);
    txtProxyPW->setText(a.ProxyPW);
    proxyEnable();
}

void frmOptions::cmdProxySave_Click()
{
    // The password is never passed to the log.
    Trace("frmOptions:cmdProxySave_Click->");
    if (!gobjApp || !ReadProxyTab(*gobjApp))
        return;
    // After a successful read, the password is registered with the log as a secret; an empty
    // password is not.
    if (gobjLog && !gobjApp->ProxyPW.isEmpty())
        gobjLog->AddSecret(gobjApp->ProxyPW);
    // In force from the next request on; what is on show is asked for again now.
    if (m_hooks.ApiSettingsSaved)
        m_hooks.ApiSettingsSaved();
}

bool frmOptions::ReadProxyTab(cSettings& a)
{
    const QString entered = txtEVEApiBaseURL->text().trimmed();
    // An empty address and a malformed one get separate messages.
    if (entered.isEmpty()) {
        ShowOptionsMessage(QStringLiteral("Please enter the base address of the EVE API server."), true);
        txtEVEApiBaseURL->setFocus();
        return false;
    }
    const QString base = NormalizedApiBaseURL(entered);
    if (base.isEmpty()) {
        ShowOptionsMessage(QStringLiteral("The EVE API base address must be a web address beginning with http:// or https:// and a server name, for example https://api.eveonline.com."),
                           true);
        txtEVEApiBaseURL->setFocus();
        txtEVEApiBaseURL->selectAll();
        return false;
    }
    // The normalized form is written back to the field.
    txtEVEApiBaseURL->setText(base);
    a.EVEApiBaseURL = base;
    a.ProxyUse = chkProxyUseProxy->isChecked();
    // The proxy fields are stored as typed, without trimming, whether or not the proxy is used.
    a.ProxyServer = txtProxyServer->text();
    a.ProxyAuthUse = chkProxyAuth->isChecked();
    a.ProxyUser = txtProxyUser->text();
    a.ProxyPW = txtProxyPW->text();
    return true;
}

// ---------------------------------------------------------------------------------------
// Quick briefing

void frmOptions::qbTopItemsEnable()
{
    // The day field is editable only when the second option is chosen.
    txtQBTopItemsPastDays->setEnabled(optQBTopItemsPastDays[1]->isChecked());
}

void frmOptions::OptionsTabQBFill()
{
    Trace("frmOptionsHelper:OptionsTabQBFill->");
    if (gobjApp)
        FillQBTab(*gobjApp);
}

void frmOptions::FillQBTab(const cSettings& a)
{
    chkQBShowOnStartup->setChecked(a.ShowDashboardOnStartup);
    chkQBShowRevenueTotal->setChecked(a.ShowTotalInRevChart);
    txtQBDaysBack->setText(QString::number(a.RevenuePastDays));
    txtQBTopItems->setText(QString::number(a.TopItems));
    // -1 stands for the first option, and the day field then shows 0.
    if (a.TopItemsPastDays == -1) {
        optQBTopItemsPastDays[0]->setChecked(true);
        txtQBTopItemsPastDays->setText(QStringLiteral("0"));
    } else {
        optQBTopItemsPastDays[1]->setChecked(true);
        txtQBTopItemsPastDays->setText(QString::number(a.TopItemsPastDays));
    }
    qbTopItemsEnable();
}

void frmOptions::cmdQBSave_Click()
{
    Trace("frmOptions:cmdQBSave_Click->");
    if (gobjApp)
        ReadQBTab(*gobjApp);
}

bool frmOptions::ReadQBTab(cSettings& a)
{
    int daysBack = 0, topItems = 0, topDays = -1;
    QLineEdit* bad = nullptr;
    // The fields are checked in order, and only the first bad one is reported and focused; the day
    // field is checked only when the second option is chosen.
    if (!WholeAbs(txtQBDaysBack, daysBack))
        bad = txtQBDaysBack;
    else if (!WholeAbs(txtQBTopItems, topItems))
        bad = txtQBTopItems;
    else if (optQBTopItemsPastDays[1]->isChecked() && !WholeAbs(txtQBTopItemsPastDays, topDays))
        bad = txtQBTopItemsPastDays;
    if (bad) {
        ShowOptionsMessage(QStringLiteral("Please enter a number."), true);
        bad->setFocus();
        bad->selectAll();
        return false;
    }
    a.ShowDashboardOnStartup = chkQBShowOnStartup->isChecked();
    a.ShowTotalInRevChart = chkQBShowRevenueTotal->isChecked();
    a.RevenuePastDays = daysBack;
    a.TopItems = topItems;
    // The first option stores -1 whatever the day field holds.
    a.TopItemsPastDays = optQBTopItemsPastDays[0]->isChecked() ? -1 : topDays;
    return true;
}
