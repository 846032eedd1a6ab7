#include "core/Packing.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace tv::core {

bool IsGzip(const QByteArray& bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f && static_cast<unsigned char>(bytes[1]) == 0x8b;
}

Unpacked Unpack(const QByteArray& packed, qint64 maxBytes)
{
    Unpacked out;
    z_stream z{};
    // 15 window bits plus 32: the header tells gzip from zlib.
    if (inflateInit2(&z, 15 + 32) != Z_OK) {
        out.fault = QStringLiteral("the unpacker could not be started");
        return out;
    }
    const auto* next = reinterpret_cast<const Bytef*>(packed.constData());
    qsizetype left = packed.size();
    // A gzip stream ends with the size of its (last member's) content: room for exactly that
    // when it is believable; otherwise pages shrink about tenfold. Grown as needed either way.
    qint64 expected = qint64(left) * 8;
    if (IsGzip(packed) && left >= 18) {
        const auto* tail = reinterpret_cast<const unsigned char*>(packed.constData() + left - 4);
        expected = qint64(tail[0]) | qint64(tail[1]) << 8 | qint64(tail[2]) << 16 | qint64(tail[3]) << 24;
    }
    QByteArray buffer(qsizetype(std::min<qint64>(std::max<qint64>(expected, 4096), std::max<qint64>(maxBytes, 1))), Qt::Uninitialized);
    qint64 produced = 0;
    int rc = Z_OK;
    while (true) {
        if (produced == buffer.size()) {
            if (produced >= maxBytes) {
                out.tooLarge = true;
                break;
            }
            buffer.resize(qsizetype(std::min<qint64>(qint64(buffer.size()) * 2, maxBytes)));
        }
        const uInt inChunk = uInt(std::min<qsizetype>(left, std::numeric_limits<uInt>::max()));
        const uInt outChunk = uInt(std::min<qint64>(buffer.size() - produced, std::numeric_limits<uInt>::max()));
        z.next_in = const_cast<Bytef*>(next);
        z.avail_in = inChunk;
        z.next_out = reinterpret_cast<Bytef*>(buffer.data() + produced);
        z.avail_out = outChunk;
        rc = inflate(&z, Z_NO_FLUSH);
        next += inChunk - z.avail_in;
        left -= inChunk - z.avail_in;
        produced += outChunk - z.avail_out;
        if (rc == Z_STREAM_END) {
            // A gzip file may hold further members; anything else after the stream is a fault.
            if (left == 0)
                break;
            if (left >= 2 && next[0] == 0x1f && next[1] == 0x8b && inflateReset(&z) == Z_OK)
                continue;
            out.fault = QStringLiteral("data follows the packed stream");
            break;
        }
        if (rc == Z_BUF_ERROR && left == 0 && z.avail_out > 0) {
            out.fault = QStringLiteral("the packed stream is cut off");
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            out.fault = QStringLiteral("the packed stream is damaged (%1)").arg(QString::fromLatin1(z.msg ? z.msg : "zlib error"));
            break;
        }
    }
    inflateEnd(&z);
    if (out.ok()) {
        buffer.resize(qsizetype(produced));
        out.bytes = std::move(buffer);
    }
    return out;
}

} // namespace tv::core
