#pragma once
// Helpers of the small-window tests: fixture files and optional screenshots.

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

namespace tv::test {

inline QString SmallWinFixture(const QString& name)
{
    return QStringLiteral(TV_SMALLWIN_FIXTURES "/") + name;
}

// With TV_SCREENSHOT_DIR set, saves the window as <name>.png there (for looking at layouts).
inline void Screenshot(QWidget& w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w.show();
    w.grab().save(dir + u'/' + name + QStringLiteral(".png"));
}

// Shows the window and makes it the active one, so its shortcuts take keys (needed on a
// real X server; the offscreen platform activates at once).
inline bool ShowActive(QWidget& w)
{
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    w.activateWindow();
    w.raise();
    return QTest::qWaitForWindowActive(&w);
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace tv::test
