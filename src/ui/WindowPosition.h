#pragma once
// Restores a window's last position and size when it opens and stores them when it closes.
// Values are kept per window name ("Top" + name ...) in twips, in the per-user settings
// store of the organisation Morvanit, group WindowPosition.

#include <QString>

class QSettings;
class QWidget;

class cWindowPosition final
{
public:
    cWindowPosition() = default;

    // The key of the position store, as the application object provides it.
    QString WindowPositionKey = QStringLiteral("Software\\Morvanit\\Tallyvane\\WindowPosition");
    QString SectionName = QStringLiteral("WindowPosition"); // file store; not used
    int StoreMode = 0;                                    // 0 = settings store
    int Top = -1, Left = -1, Height = -1, Width = -1, WindowState = 0;

    // Another store (tests); the object does not take ownership.
    void SetStore(QSettings* store) { m_store = store; }
    // Screen size in pixels used by the keep-on-screen rule (tests); empty = primary screen.
    void SetScreenSize(int widthPx, int heightPx) { m_screenW = widthPx; m_screenH = heightPx; }

    // minHeight/minWidth in twips, -1 = no minimum. The window's name is its objectName.
    bool RestorePosition(QWidget* window, int minHeight, int minWidth);
    bool SavePosition(QWidget* window);

    // 15 twips are one pixel at 96 dpi.
    static int TwipsToPx(int twips, double dpi = 96.0);
    static int PxToTwips(int px, double dpi = 96.0);

private:
    QString group() const;
    QSettings* m_store = nullptr;
    int m_screenW = 0, m_screenH = 0;
};
