#pragma once
// The order and asset tests' environment: a fresh database with the static-data fixture, the
// global log writing into it, a scripted user interface and an application object on the
// same file, installed as gobjApp (the importers and the XML cache use its connection).

#include "model/WalletOwner.h"
#include "support/AppTestEnv.h"

#include <QString>

namespace tv::test {

using OrdersEnv = AppEnv;

inline QString OrdersFixturePath(const QString& name)
{
    return QStringLiteral(ORDERS_FIXTURES_DIR "/") + name;
}

inline QString OrdersFixture(const QString& name)
{
    return ReadTextFile(OrdersFixturePath(name));
}

// The owner of the sample pages (character 150208955 of account 3).
inline cWalletOwner SampleOwner()
{
    cWalletOwner o;
    o.EVEUserID = 3;
    o.KeyIDChar = 1001;
    o.VCodeChar = QStringLiteral("charcode");
    o.KeyIDCorp = 1002;
    o.VCodeCorp = QStringLiteral("corpcode");
    o.EVECharID = 150208955;
    o.EVECharName = QStringLiteral("Sample Pilot");
    o.EVECorpID = 150212025;
    o.EVECorpName = QStringLiteral("Sample Corp");
    return o;
}

} // namespace tv::test
