/*
 * Joins the non-blank caption parts, keeping each part's own spacing untrimmed.
 */
#include "ui/CaptionText.h"

namespace tv::ui {

QString JoinCaptionParts(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept.append(p);
    return kept.join(separator);
}

} // namespace tv::ui
