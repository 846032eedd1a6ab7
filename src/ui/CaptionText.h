#pragma once
// Window captions made of parts, some of which may be empty (a virtual character has no
// corporation): the empty parts are left out together with their separators.
//
//     JoinCaptionParts({name, corpName, QStringLiteral("Wallet transactions ")})
//         → "Alt Combined, Wallet transactions " for a virtual character

#include <QString>
#include <QStringList>

namespace tv::ui {

// The parts that are not blank, joined by separator, each as given.
QString JoinCaptionParts(const QStringList& parts, const QString& separator = QStringLiteral(", "));

} // namespace tv::ui
