#pragma once
// The options-dialog tests' environment: the shared application environment with an empty
// current account and the program's default-account selection, and helpers that store
// accounts and characters.

#include "support/AppTestEnv.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace tv::test {

class OptionsEnv : public AppEnv
{
public:
    OptionsEnv()
        : AppEnv(LogConnection::App, CurrentAccount::Empty)
    {
    }

    // A stored account; isDefault makes it the current account too.
    cEVEAPIKey addAccount(const QString& name, bool isDefault = false, int keyIDChar = 100, const QString& vCode = QStringLiteral("vcodechar"))
    {
        cEVEAPIKey k;
        k.AccountName = name;
        k.KeyIDChar = keyIDChar;
        k.VCodeChar = vCode;
        k.SetDefaultAccount(isDefault ? 1 : 0);
        EXPECT_TRUE(k.Save(true));
        if (isDefault) {
            EXPECT_TRUE(app->DefaultInit());
        }
        return k;
    }
    cEVEChar addChar(const cEVEAPIKey& k, int eveCharID, const QString& name, const QString& corp, bool isDefault = false,
                     bool isVirtual = false)
    {
        cEVEChar c;
        c.EVEUserID = k.EVEUserID;
        c.EVECharID = isVirtual ? 0 : eveCharID;
        c.EVECharName = name;
        c.EVECorpName = corp;
        c.EVECorpID = 5000 + eveCharID;
        c.IsVirtual = isVirtual ? 1 : 0;
        c.SetDefaultChar(isDefault ? 1 : 0);
        EXPECT_TRUE(c.Save(true));
        return c;
    }
};

// With TV_SCREENSHOT_DIR set, saves the widget as <name>.png there (for looking at layouts).
inline void Screenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w.grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

} // namespace tv::test
