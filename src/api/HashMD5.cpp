/*
 * Computes the MD5 digest of a key's Latin-1 bytes in two ways, through Qt and through a
 * self-contained block hasher, and gives both as 32 upper-case hex digits; RequestHash picks one
 * by the switch. The hasher collects bytes into 64-byte blocks and mixes each full block into a
 * four-word state. On finish it pads the message and appends its bit length, then writes the state
 * out as the digest.
 */
#include "api/HashMD5.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// A plain MD5 (RFC 1321), kept independent of Qt so the two routines check each other.
class Md5
{
public:
    void update(const unsigned char* data, size_t len)
    {
        // Bytes are copied one at a time. Each time the buffer reaches 64, it is mixed into the
        // state and refilled from the start, so a partial block waits for the next update or for
        // finish.
        for (size_t i = 0; i < len; ++i) {
            m_block[m_fill++] = data[i];
            if (m_fill == 64) {
                transform(m_block.data());
                m_fill = 0;
            }
        }
        // m_length counts every byte passed in, padding included, which is why finish reads it
        // first.
        m_length += len;
    }

    std::array<unsigned char, 16> finish()
    {
        // Taken before padding, because the update calls below add to m_length. For a 3-byte key,
        // bits is 24.
        const uint64_t bits = m_length * 8;
        const unsigned char pad = 0x80;
        update(&pad, 1);
        const unsigned char zero = 0;
        // Zeros run until 56 bytes of the current block are used, which leaves exactly 8 for the
        // length. A 55-byte key takes the 0x80 as its 56th byte and needs no zeros. A 56-byte key
        // reaches 57, so zeros fill that block, which is then mixed in, and also the first 56
        // bytes of a second block.
        while (m_fill != 56)
            update(&zero, 1);
        unsigned char len[8];
        // The bit count is appended low byte first.
        for (int i = 0; i < 8; ++i)
            len[i] = static_cast<unsigned char>(bits >> (8 * i));
        // These 8 bytes complete the block, so m_fill goes back to 0 and nothing is left unmixed.
        update(len, 8);
        std::array<unsigned char, 16> out{};
        // Each state word is written out low byte first, which gives the 16 digest bytes.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                out[size_t(i * 4 + j)] = static_cast<unsigned char>(m_state[size_t(i)] >> (8 * j));
        return out;
    }

private:
    // It is only called with shifts from R, none of which is 0, so neither part shifts by 32.
    static uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }

    void transform(const unsigned char* p)
    {
        static constexpr uint32_t K[64] = {
            0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
            0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
            0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
            0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
            0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
            0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
            0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
            0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
        };
        static constexpr int R[64] = {
            7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
            5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
        };
        uint32_t w[16];
        // Each 4-byte group of the block is read as a little-endian word.
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(p[i * 4]) | (uint32_t(p[i * 4 + 1]) << 8) | (uint32_t(p[i * 4 + 2]) << 16) | (uint32_t(p[i * 4 + 3]) << 24);
        uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
        // The 64 steps fall into four groups of 16. Each group has its own mixing function f and
        // its own order g in which the block's words are taken.
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // After each step the four registers rotate: d takes c, c takes b, a takes the old d,
            // and only b gets a new value.
            const uint32_t tmp = d;
            d = c;
            c = b;
            b = b + rotl(a + f + K[i] + w[g], R[i]);
            a = tmp;
        }
        // The block's result is added to the state word by word with 32-bit wrap-around, so each
        // block builds on the ones before it.
        m_state[0] += a;
        m_state[1] += b;
        m_state[2] += c;
        m_state[3] += d;
    }

    std::array<uint32_t, 4> m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::array<unsigned char, 64> m_block{};
    size_t m_fill = 0;
    uint64_t m_length = 0;
};

} // namespace

QString HashMD5(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex().toUpper());
}

QString mvHashMD5(const QString& text)
{
    // Uses the same Latin-1 conversion as HashMD5, so both routines hash the same bytes.
    const QByteArray bytes = text.toLatin1();
    Md5 md5;
    md5.update(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
    const auto digest = md5.finish();
    static const char* hex = "0123456789ABCDEF";
    QString out(32, Qt::Uninitialized);
    for (int i = 0; i < 16; ++i) {
        // The high nibble comes first, so the byte 0x3C gives "3C".
        out[i * 2] = QLatin1Char(hex[digest[size_t(i)] >> 4]);
        out[i * 2 + 1] = QLatin1Char(hex[digest[size_t(i)] & 15]);
    }
    return out;
}

QString RequestHash(const QString& text, bool useAltMD5)
{
    return useAltMD5 ? mvHashMD5(text).toUpper() : HashMD5(text);
}
