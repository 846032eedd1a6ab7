#pragma once
// Unpacking of gzip and zlib streams: pages arrive gzip-packed from the server and are kept in
// the page cache as they arrived.

#include <QByteArray>
#include <QString>

namespace tv::core {

// Whether the bytes start like a gzip stream (magic 1f 8b).
bool IsGzip(const QByteArray& bytes);

struct Unpacked {
    QByteArray bytes;
    bool tooLarge = false; // more than the limit would come out; bytes is empty
    QString fault;         // why the stream could not be read; empty on success
    bool ok() const { return fault.isEmpty() && !tooLarge; }
};

// The whole content of a gzip stream (one or more members) or a zlib stream; at most maxBytes
// come out. A cut-off stream or data after it is a fault.
Unpacked Unpack(const QByteArray& packed, qint64 maxBytes);

} // namespace tv::core
