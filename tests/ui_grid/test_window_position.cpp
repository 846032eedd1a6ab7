// Window positions: restore with minimum sizes, keep-on-screen, stored states, save.
#include "support/TestSupport.h"
#include "ui/WindowPosition.h"

#include <QSettings>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Settings in an INI file inside a temporary folder that goes away with the Store, so each test
// starts with no stored window positions at all.
struct Store {
    tv::test::TempDir dir;
    QSettings settings{dir.file(QStringLiteral("pos.ini")), QSettings::IniFormat};
    // Writes the five values RestorePosition reads, all in the WindowPosition group, so a name of
    // frmTest gives keys such as WindowPosition/TopfrmTest, the form the later tests read and
    // write directly. All values are twips.
    void put(const QString& name, int top, int left, int height, int width, int state)
    {
        settings.beginGroup(QStringLiteral("WindowPosition"));
        settings.setValue(QStringLiteral("Top") + name, top);
        settings.setValue(QStringLiteral("Left") + name, left);
        settings.setValue(QStringLiteral("Height") + name, height);
        settings.setValue(QStringLiteral("Width") + name, width);
        settings.setValue(QStringLiteral("State") + name, state);
        settings.endGroup();
    }
    // Each call gives a fresh cWindowPosition bound to this store, on a 1920 x 1080 screen unless
    // the test sets another size afterwards.
    cWindowPosition pos()
    {
        cWindowPosition p;
        p.SetStore(&settings);
        p.SetScreenSize(1920, 1080); // 28800 x 16200 twips
        return p;
    }
};
} // namespace

TEST(WindowPosition, FirstStartGetsTheMinimumSize)
{
    Store s;
    QWidget w;
    w.setObjectName(QStringLiteral("frmTest"));
    w.setGeometry(50, 60, 100, 100);
    cWindowPosition p = s.pos();
    // Nothing is stored, so only the minimum applies: 10000 twips at 15 twips per pixel is 666.67,
    // expected as 667, while the designed position 50, 60 is kept.
    EXPECT_TRUE(p.RestorePosition(&w, 10000, 10000));
    EXPECT_EQ(w.size(), QSize(667, 667));
    EXPECT_EQ(w.pos(), QPoint(50, 60));
}

TEST(WindowPosition, StoredMaximisedKeepsTheDesignedPlace)
{
    Store s;
    // State 2 together with a stored place that differs from the designed geometry; the
    // expectations below show none of it is taken and the window is not maximised.
    s.put(QStringLiteral("frmTest"), 1500, 1500, 6000, 6000, 2);
    QWidget w;
    w.setObjectName(QStringLiteral("frmTest"));
    w.setGeometry(50, 60, 100, 100);
    cWindowPosition p = s.pos();
    EXPECT_TRUE(p.RestorePosition(&w, -1, -1));
    EXPECT_EQ(w.geometry(), QRect(50, 60, 100, 100));
    EXPECT_FALSE(w.isMaximized());
}

TEST(WindowPosition, KeptOnScreen)
{
    struct Case { int top, left, height, width; QPoint expected; };
    // The first case lies far off the bottom right and ends at the screen size less the stored
    // size and 240 twips: (28800 - 4740) / 15 = 1604 and (16200 - 3240) / 15 = 864. Negative
    // values end at 0. The last case is in range and only converted: left 3000 / 15 = 200, top
    // 1500 / 15 = 100.
    const Case cases[] = {
        {20000, 40000, 3000, 4500, QPoint((28800 - 4740) / 15, (16200 - 3240) / 15)},
        {-300, -15, 3000, 3000, QPoint(0, 0)},
        {1500, 3000, 3000, 3000, QPoint(200, 100)},
    };
    for (const Case& c : cases) {
        Store s;
        s.put(QStringLiteral("frmTest"), c.top, c.left, c.height, c.width, 0);
        QWidget w;
        w.setObjectName(QStringLiteral("frmTest"));
        cWindowPosition p = s.pos();
        // The 1500-twip minimum (100 pixels) is below every stored size, so the stored size is
        // used; 4500 x 3000 twips become 300 x 200 pixels.
        EXPECT_TRUE(p.RestorePosition(&w, 1500, 1500));
        EXPECT_EQ(w.pos(), c.expected) << c.top << "," << c.left;
        EXPECT_EQ(w.size(), QSize(c.width / 15, c.height / 15));
    }
}

TEST(WindowPosition, NoMinimumAndNoStoredSizeFailsAfterPlacing)
{
    Store s;
    // Only the top is stored; the left, size and state keys are absent.
    s.settings.setValue(QStringLiteral("WindowPosition/TopfrmTest"), 1500);
    QWidget w;
    w.setObjectName(QStringLiteral("frmTest"));
    w.setGeometry(10, 10, 120, 90);
    cWindowPosition p = s.pos();
    // With no minimum and no stored size the call reports failure, yet the stored top has already
    // moved the window to 1500 / 15 = 100, and the size stays 120 x 90.
    EXPECT_FALSE(p.RestorePosition(&w, -1, -1));
    EXPECT_EQ(w.pos().y(), 100);
    EXPECT_EQ(w.size(), QSize(120, 90));
}

TEST(WindowPosition, SaveThenRestore)
{
    Store s;
    QWidget w;
    w.setObjectName(QStringLiteral("frmTest"));
    w.setGeometry(30, 45, 300, 150);
    cWindowPosition p = s.pos();
    // Saving multiplies by 15: left 30 gives 450, top 45 gives 675, and 300 x 150 pixels give 4500
    // x 2250 twips. A plain window stores state 0.
    ASSERT_TRUE(p.SavePosition(&w));
    EXPECT_EQ(s.settings.value(QStringLiteral("WindowPosition/LeftfrmTest")).toInt(), 450);
    EXPECT_EQ(s.settings.value(QStringLiteral("WindowPosition/TopfrmTest")).toInt(), 675);
    EXPECT_EQ(s.settings.value(QStringLiteral("WindowPosition/WidthfrmTest")).toInt(), 4500);
    EXPECT_EQ(s.settings.value(QStringLiteral("WindowPosition/HeightfrmTest")).toInt(), 2250);
    EXPECT_EQ(s.settings.value(QStringLiteral("WindowPosition/StatefrmTest")).toInt(), 0);
    QWidget v;
    v.setObjectName(QStringLiteral("frmTest"));
    // A second widget with the same object name reads the saved keys back to the same geometry, so
    // these values survive the conversion both ways unchanged.
    cWindowPosition q = s.pos();
    EXPECT_TRUE(q.RestorePosition(&v, -1, -1));
    EXPECT_EQ(v.geometry(), QRect(30, 45, 300, 150));
}

TEST(WindowPosition, AWindowNotShownYetTakesOffTheFrameItWasSavedWith)
{
    // Saved with a frame of 8 x 30 pixels (120 x 450 twips) round an outer size of 300 x 150.
    struct Case {
        bool frameStored;
        QSize expected;
    };
    // With a frame stored, the outer 300 x 150 pixels lose 120 / 15 = 8 and 450 / 15 = 30, giving
    // 292 x 120; without one, the stored size is used as it is.
    for (const Case c : {Case{true, QSize(292, 120)}, Case{false, QSize(300, 150)}}) {
        Store s;
        s.put(QStringLiteral("frmTest"), 675, 450, 2250, 4500, 0);
        if (c.frameStored) {
            s.settings.setValue(QStringLiteral("WindowPosition/FrameWidthfrmTest"), 120);
            s.settings.setValue(QStringLiteral("WindowPosition/FrameHeightfrmTest"), 450);
        }
        QWidget w;
        w.setObjectName(QStringLiteral("frmTest"));
        // Only a window not yet shown has the stored frame taken off.
        ASSERT_FALSE(w.isVisible());
        cWindowPosition p = s.pos();
        EXPECT_TRUE(p.RestorePosition(&w, -1, -1));
        EXPECT_EQ(w.size(), c.expected) << c.frameStored;
    }
    // Saving a shown window stores its frame (none on this platform); a hidden one keeps the
    // frame stored before.
    Store s;
    s.settings.setValue(QStringLiteral("WindowPosition/FrameHeightfrmTest"), 450);
    QWidget hidden;
    hidden.setObjectName(QStringLiteral("frmTest"));
    // Saving the hidden window leaves the stored frame height of 450 as it was.
    ASSERT_TRUE(s.pos().SavePosition(&hidden));
    EXPECT_EQ(s.settings.value(QStringLiteral("WindowPosition/FrameHeightfrmTest")).toInt(), 450);
    QWidget shown;
    shown.setObjectName(QStringLiteral("frmTest"));
    shown.show();
    // Once shown, the frame is measured from the real window and stored in twips, whatever it is
    // on the platform running the test.
    ASSERT_TRUE(s.pos().SavePosition(&shown));
    EXPECT_EQ(s.settings.value(QStringLiteral("WindowPosition/FrameHeightfrmTest")).toInt(),
              cWindowPosition::PxToTwips(shown.frameGeometry().height() - shown.height()));
}

TEST(WindowPosition, SizesFromALargerScreenAreFittedIn)
{
    // Stored at scale 1 on a large screen, restored at 1.5 on 1280 x 720 logical pixels.
    struct Case { int height, width, minTwips; QSize expected; };
    // The conversion stays at 15 twips per pixel here. 36000 twips is 2400 pixels and 24000 is
    // 1600, both over 1280 x 720, so each side is cut to the screen. 6000 twips is 400 pixels and
    // stays. The 12000-twip minimum is 800 pixels, which fits the width but is cut to 720 in
    // height.
    const Case cases[] = {
        {24000, 36000, -1, QSize(1280, 720)},       // larger than the screen both ways
        {6000, 36000, -1, QSize(1280, 400)},        // only too wide
        {3000, 3000, 12000, QSize(800, 720)},       // a minimum taller than the screen
    };
    for (const Case& c : cases) {
        Store s;
        s.put(QStringLiteral("frmTest"), 0, 0, c.height, c.width, 0);
        QWidget w;
        w.setObjectName(QStringLiteral("frmTest"));
        cWindowPosition p = s.pos();
        // Set after pos(), so it replaces the 1920 x 1080 default for this restore.
        p.SetScreenSize(1280, 720);
        EXPECT_TRUE(p.RestorePosition(&w, c.minTwips, c.minTwips));
        EXPECT_EQ(w.size(), c.expected) << c.height << "x" << c.width;
        // Stored at 0, 0, the window stays at the origin after being shrunk.
        EXPECT_EQ(w.pos(), QPoint(0, 0));
    }
}
