#pragma once
// The account tests' environment (the shared application environment) and fixtures.

#include "support/AppTestEnv.h"

namespace tv::test {

using AccountsEnv = AppEnv;

inline QString AcctFixture(const QString& name)
{
    return ReadTextFile(QStringLiteral(ACCT_FIXTURES_DIR "/") + name);
}

} // namespace tv::test
