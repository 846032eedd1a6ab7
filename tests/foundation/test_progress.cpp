#include "core/UserInterface.h"
#include "support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = cProgress::Kind;

// The reports of a wallet walk and of a list import, in the order the importers raise them.
const std::vector<cProgress> kReports = {
    {Kind::Start, 0, {}},
    {Kind::Wallet, 1003, {}},
    {Kind::Page, 1, {}},
    {Kind::Row, 10, QStringLiteral("Processed wallet transaction #10 for wallet 1003")},
    {Kind::Retry, 2, QStringLiteral("Waiting for answer from http://x, retry 2")},
    {Kind::Saving, 0, QStringLiteral("Saving downloaded EVE API file http://x ...")},
    {Kind::Status, 0, QStringLiteral("Done retrieving data.")},
};

using Pairs = std::vector<std::pair<int, int>>;

TEST(Progress, HandlersOfEachFormReceiveWhatTheirFormCanSay)
{
    std::vector<cProgress> typed;
    Pairs wallet;
    Pairs list;
    QStringList texts;
    const cProgressHandler typedHandler = [&](const cProgress& p) { typed.push_back(p); };
    const cProgressHandler walletCodes = [&](int kind, int value) { wallet.emplace_back(kind, value); };
    const cListProgressHandler listCodes = [&](int kind, int value) { list.emplace_back(kind, value); };
    const cProgressHandler textOnly = [&](const QString& t) { texts.append(t); };
    for (const cProgress& p : kReports) {
        typedHandler(p);
        walletCodes(p);
        listCodes(p);
        textOnly(p);
    }
    ASSERT_EQ(typed.size(), kReports.size());
    for (size_t i = 0; i < typed.size(); ++i) {
        EXPECT_EQ(typed[i].kind, kReports[i].kind);
        EXPECT_EQ(typed[i].value, kReports[i].value);
        EXPECT_EQ(typed[i].text, kReports[i].text);
    }
    // The wallet walks' codes: (0, 0) start, (1, page), (2, row), (3, account key).
    EXPECT_EQ(wallet, (Pairs{{0, 0}, {3, 1003}, {1, 1}, {2, 10}}));
    // The list imports' codes: (0, 0) start, (1, row).
    EXPECT_EQ(list, (Pairs{{0, 0}, {1, 10}}));
    EXPECT_EQ(texts, (QStringList{kReports[3].text, kReports[4].text, kReports[5].text, kReports[6].text}));

    // An empty handler is false and may be called.
    const cProgressHandler none;
    EXPECT_FALSE(bool(none));
    none(Kind::Row, 1);
    EXPECT_TRUE(bool(typedHandler));
}

TEST(Progress, ReportsReachTheUserInterfaceAsStatusTextUnlessItPicks)
{
    tv::test::ScriptedUi ui;
    SetUi(&ui);
    for (const cProgress& p : kReports)
        ShowProgress(p);
    SetUi(nullptr);
    // A user interface that does not pick shows every text, the status bar's behaviour.
    EXPECT_EQ(ui.statusTexts, (QStringList{kReports[3].text, kReports[4].text, kReports[5].text, kReports[6].text}));
}

} // namespace
