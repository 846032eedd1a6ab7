#pragma once
// MD5 digests of request keys as 32 upper-case hexadecimal digits, taken over the key's
// Latin-1 bytes (one byte per character).

#include <QString>

// The digest through Qt's cryptographic hash.
QString HashMD5(const QString& text);
// The same digest through the program's own MD5 routine (the UseAltMD5 switch); it must
// give exactly the same text as HashMD5.
QString mvHashMD5(const QString& text);
// Chooses the routine by the switch.
QString RequestHash(const QString& text, bool useAltMD5);
