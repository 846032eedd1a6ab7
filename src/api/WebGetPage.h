#pragma once
// Plain page download (the update check's version file and database archive): a GET that
// always goes to the network, through the system's proxy configuration, read in blocks with
// progress reports.

#include <QByteArray>
#include <QString>
#include <functional>

class cWebGetPage final
{
public:
    static constexpr int BlockSize = 32768;
    // Gives up when no data arrives for this long (ms).
    static constexpr int StallTimeOut = 60000;

    QString UserAgent;
    // DataReceived(bytes, state): (0, 0) at the start, (ten times the last block size, 1)
    // after every tenth block, (0, 2) at the end.
    std::function<void(qint64 bytes, int state)> DataReceived;

    // 0 and the page on success. Otherwise the page is empty and the result is the network
    // error code, or, for an HTTP error status (400 and above), that status with the
    // server's page in `page`; -1 when there is neither.
    int OpenURL(const QString& url, QByteArray& page);
    // The page decoded as UTF-8.
    int OpenURL(const QString& url, QString& page);
};
