#include "ui/WindowPosition.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {
constexpr int ScreenMarginTwips = 240;
}

int cWindowPosition::TwipsToPx(int twips, double dpi)
{
    return int(std::lround(twips * dpi / 1440.0));
}

int cWindowPosition::PxToTwips(int px, double dpi)
{
    return int(std::lround(px * 1440.0 / dpi));
}

QString cWindowPosition::group() const
{
    // "Software\Morvanit\Tallyvane\WindowPosition" -> the group below the organisation store.
    QString k = WindowPositionKey;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString prefix = QStringLiteral("Software/Morvanit/Tallyvane/");
    if (k.startsWith(prefix, Qt::CaseInsensitive))
        k = k.mid(prefix.size());
    return k.isEmpty() ? QStringLiteral("WindowPosition") : k;
}

bool cWindowPosition::RestorePosition(QWidget* w, int minHeight, int minWidth)
{
    if (!w)
        return false;
    std::unique_ptr<QSettings> own;
    QSettings* s = m_store;
    if (!s) {
        own = std::make_unique<QSettings>(QStringLiteral("Morvanit"), QStringLiteral("Tallyvane"));
        s = own.get();
    }
    const QString name = w->objectName();
    s->beginGroup(group());
    auto read = [&](const char* what, int def) {
        bool ok = false;
        const int v = s->value(QLatin1String(what) + name).toInt(&ok);
        return ok ? v : def;
    };
    Top = read("Top", -1);
    Left = read("Left", -1);
    Height = read("Height", -1);
    Width = read("Width", -1);
    WindowState = read("State", 0);
    const QSize storedFrame(read("FrameWidth", 0), read("FrameHeight", 0));
    s->endGroup();
    if (WindowState != 0)
        return true; // closed minimised or maximised: the designed place is kept

    const double dpi = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96.0;
    const bool isFrame = w->isWindow() && qobject_cast<QMainWindow*>(w) != nullptr;
    const bool sizable = w->minimumSize() != w->maximumSize();
    QRect g = w->isWindow() ? w->frameGeometry() : w->geometry();
    if (Top != -1) g.moveTop(TwipsToPx(Top, dpi));
    if (Left != -1) g.moveLeft(TwipsToPx(Left, dpi));
    if (!isFrame && sizable) {
        if (Height != -1 && minHeight != -1 && Height < minHeight) Height = minHeight;
        if (Width != -1 && minWidth != -1 && Width < minWidth) Width = minWidth;
    }
    // Keep the window on the screen (or inside its container).
    int screenW = m_screenW, screenH = m_screenH;
    if (screenW <= 0 || screenH <= 0) {
        if (!w->isWindow() && w->parentWidget()) {
            screenW = w->parentWidget()->width();
            screenH = w->parentWidget()->height();
        } else if (QScreen* sc = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
            // The work area: task bars and panels are not room for the window.
            screenW = sc->availableGeometry().width();
            screenH = sc->availableGeometry().height();
        }
    }
    const int screenHT = PxToTwips(screenH, dpi), screenWT = PxToTwips(screenW, dpi);
    // A size stored on a larger screen (or at a smaller scale factor) is fitted in.
    if (Height > screenHT) Height = screenHT;
    if (Width > screenWT) Width = screenWT;
    int top = PxToTwips(g.top(), dpi), left = PxToTwips(g.left(), dpi);
    if (top + Height > screenHT) top = screenHT - (Height + ScreenMarginTwips);
    if (top < 0) top = 0;
    if (left + Width > screenWT) left = screenWT - (Width + ScreenMarginTwips);
    if (left < 0) left = 0;
    if (minHeight != -1 && Height < minHeight) Height = std::min(minHeight, screenHT);
    if (minWidth != -1 && Width < minWidth) Width = std::min(minWidth, screenWT);
    Top = top;
    Left = left;
    w->move(TwipsToPx(left, dpi), TwipsToPx(top, dpi));
    if (Height < 0 || Width < 0)
        return false; // no size to apply: the designed size stays
    // Stored sizes are outer sizes; the frame's extra is taken off for resize(). A window not
    // shown yet has no frame, so the one it had when it was saved stands in (else each start
    // would add the title bar to its height).
    QSize extra(0, 0);
    if (w->isWindow())
        extra = w->isVisible() ? w->frameGeometry().size() - w->size()
                               : QSize(TwipsToPx(storedFrame.width(), dpi), TwipsToPx(storedFrame.height(), dpi));
    w->resize(std::max(TwipsToPx(Width, dpi) - extra.width(), 1), std::max(TwipsToPx(Height, dpi) - extra.height(), 1));
    return true;
}

bool cWindowPosition::SavePosition(QWidget* w)
{
    if (!w)
        return false;
    std::unique_ptr<QSettings> own;
    QSettings* s = m_store;
    if (!s) {
        own = std::make_unique<QSettings>(QStringLiteral("Morvanit"), QStringLiteral("Tallyvane"));
        s = own.get();
    }
    const double dpi = w->logicalDpiY() > 0 ? w->logicalDpiY() : 96.0;
    const QRect g = w->isWindow() ? w->frameGeometry() : w->geometry();
    Left = PxToTwips(g.left(), dpi);
    Top = PxToTwips(g.top(), dpi);
    Height = PxToTwips(g.height(), dpi);
    Width = PxToTwips(g.width(), dpi);
    WindowState = w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
    const QString name = w->objectName();
    s->beginGroup(group());
    s->setValue(QStringLiteral("Left") + name, Left);
    s->setValue(QStringLiteral("Top") + name, Top);
    s->setValue(QStringLiteral("Height") + name, Height);
    s->setValue(QStringLiteral("Width") + name, Width);
    s->setValue(QStringLiteral("State") + name, WindowState);
    if (w->isWindow() && w->isVisible()) { // a hidden window's frame is unknown
        const QSize extra = w->frameGeometry().size() - w->size();
        s->setValue(QStringLiteral("FrameWidth") + name, PxToTwips(extra.width(), dpi));
        s->setValue(QStringLiteral("FrameHeight") + name, PxToTwips(extra.height(), dpi));
    }
    s->endGroup();
    s->sync();
    return s->status() == QSettings::NoError;
}
