/*
 * Keeps a QLineEdit holding a number within set digit limits. eventFilter judges each printable
 * key through acceptKey, which checks the text the key would produce, then passes accepted keys to
 * the KeyPress hook, which may drop or swap them. Every change that still reaches the box, typed,
 * pasted or set in code, lands in textChanged, which repairs it or puts back m_lastValid, then
 * recomputes m_value and raises Change. Split is the one parser both paths share, so the key check
 * and the repair agree on what a number is. m_cursor is where the cursor returns when a change is
 * undone.
 */
#include "ui/NumInput.h"

#include "core/AppLog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {

// A text split at the sign and the separator. ok: nothing but an optional sign, digits, an
// optional separator and digits.
struct NumParts {
    bool ok = false;
    QString sign;
    QString intPart;
    bool hasSep = false;
    QString decPart;
    // Needs at least one digit: "", "+", "-" and a lone separator parse as ok but are not numbers.
    bool numeric() const { return ok && !(intPart.isEmpty() && decPart.isEmpty()); }
    // Rebuilds the text with the given separator; a separator with nothing after it is kept, so
    // "5," stays "5,".
    QString text(const QString& sep) const { return sign + intPart + (hasSep ? sep + decPart : QString()); }
};

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Parses left to right: an optional leading sign, digits, then more digits only if the separator
// follows. With sep ",", "-12,5" gives sign "-", intPart "12", decPart "5" and ok; "1.5" stops at
// "." and is not ok.
NumParts Split(const QString& text, const QString& sep)
{
    NumParts p;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        p.sign = text.at(i++);
    const qsizetype intStart = i;
    while (i < n && IsDigit(text.at(i)))
        ++i;
    p.intPart = text.mid(intStart, i - intStart);
    if (!sep.isEmpty() && text.mid(i, sep.size()) == sep) {
        p.hasSep = true;
        i += sep.size();
        const qsizetype decStart = i;
        while (i < n && IsDigit(text.at(i)))
            ++i;
        p.decPart = text.mid(decStart, i - decStart);
    }
    p.ok = i == n;
    return p;
}

// False for an empty string; lets an overlong run such as "000000000" collapse to "0" instead of
// being refused.
bool AllZeros(const QString& digits)
{
    if (digits.isEmpty())
        return false;
    for (QChar c : digits)
        if (c != u'0')
            return false;
    return true;
}

// Keys that move the cursor without changing the text; on their release the new position is
// recorded in m_cursor.
bool IsCursorKey(int key)
{
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

// Without a parent the controller is a child of the box and is destroyed with it; m_sep is set
// before SetTextBoxControl, so the first check parses with it.
clsNumInput::clsNumInput(QLineEdit* box, QObject* parent)
    : QObject(parent ? parent : static_cast<QObject*>(box))
    , m_sep(SystemDecimalSeparator())
{
    SetTextBoxControl(box);
}

clsNumInput::~clsNumInput()
{
    // m_box is a QPointer, so it is null here when the box was destroyed first, and nothing is
    // removed.
    if (m_box)
        m_box->removeEventFilter(this);
}

// Detaches from the previous box, removing the filter and every connection from it to this object,
// and resets the remembered texts, value and cursor, so nothing from the old box carries over.
void clsNumInput::SetTextBoxControl(QLineEdit* box)
{
    if (m_box) {
        m_box->removeEventFilter(this);
        disconnect(m_box, nullptr, this, nullptr);
    }
    m_box = box;
    m_lastValid.clear();
    m_previousValid.clear();
    m_value = QVariant();
    m_cursor = 0;
    if (!m_box)
        return;
    m_box->installEventFilter(this);
    connect(m_box, &QLineEdit::textChanged, this, [this] { textChanged(); });
    // Text the box already holds is checked like any other change.
    if (!m_box->text().isEmpty())
        textChanged();
}

// Falls back to "." when the locale gives none and keeps only the first character when it gives
// more, so the result is one character.
QString clsNumInput::SystemDecimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    return sep.isEmpty() ? QStringLiteral(".") : sep.left(1);
}

// Stores the error for LastError and logs it; the log takes an int, so only the low 32 bits of the
// number are passed.
void clsNumInput::setError(qint64 number, const QString& text)
{
    m_error = {number, QStringLiteral("clsNumInput"), text};
    LogError("clsNumInput:DecimalSeparator->", int(qint32(quint32(number))), m_error.Source, text);
}

bool clsNumInput::SetDecimalSeparator(const QString& separator)
{
    Trace("clsNumInput:DecimalSeparator->", separator);
    // Length counts UTF-16 units, so a character outside the basic plane, which takes two units,
    // is refused too.
    if (separator.size() != 1) {
        setError(ErrSeparatorLength, QStringLiteral("Nur 1 Zeichen als Dezimaltrennzeichen erlaubt."));
        return false;
    }
    const QChar c = separator.at(0);
    const ushort code = c.unicode();
    // Characters that belong to numbers (signs, digits, exponent and type letters) or are
    // blank would make the text ambiguous.
    if (code <= 32 || code == 255 || QStringLiteral("+-0123456789DEdef").contains(c)) {
        const QString shown = code < 32 ? QStringLiteral("ASC ") + QString::number(code) : QString(c);
        setError(ErrSeparatorChar, shown + QStringLiteral(" als Dezimaltrennzeichen nicht erlaubt."));
        return false;
    }
    m_sep = separator;
    m_error = {};
    return true;
}

// Always fails and records ErrValueReadOnly; the value only ever comes from the text in
// textChanged.
bool clsNumInput::SetValue(const QVariant&)
{
    m_error = {ErrValueReadOnly, QStringLiteral("clsNumInput"), QStringLiteral("Eigenschaft \"Value\" kann nur gelesen werden")};
    LogError("clsNumInput:Value->", int(qint32(quint32(ErrValueReadOnly))), m_error.Source, m_error.Description);
    return false;
}

bool clsNumInput::acceptKey(QChar c)
{
    const QString text = m_box->text();
    const int selLen = int(m_box->selectedText().size());
    const int selStart = m_box->hasSelectedText() ? m_box->selectionStart() : m_box->cursorPosition();
    const bool isSep = QString(c) == m_sep;
    const bool isSign = c == u'+' || c == u'-';
    const bool hasSign = text.startsWith(u'+') || text.startsWith(u'-');

    // The whole text is selected, or the box is empty (0 == 0), so the key replaces everything.
    // Only its kind matters: a digit needs NumPlaces > 0, "-" needs negatives, the separator needs
    // decimals; "0" and "+" always pass.
    if (selLen == text.size()) {
        if (c == u'0')
            return true;
        if (IsDigit(c))
            return NumPlaces > 0;
        if (c == u'+')
            return true;
        if (c == u'-')
            return NegativeValuesAllowed;
        if (isSep)
            return DecimalPlaces > 0;
        return false;
    }

    // The text as it would be after the key, checked against the digit limits; an integer
    // part of a single 0 is always allowed.
    const auto fits = [&](const QString& result) {
        const NumParts p = Split(result, m_sep);
        // With NumPlaces 7, "1234567" plus "8" gives eight integer digits and is refused, while a
        // lone "0" passes even when NumPlaces is 0.
        return p.ok && (p.intPart.size() <= NumPlaces || p.intPart == QStringLiteral("0"))
            && p.decPart.size() <= qMax<qint16>(DecimalPlaces, 0);
    };
    // The key replaces the selection, or is inserted at the cursor when nothing is selected.
    const QString replaced = text.left(selStart) + c + text.mid(selStart + selLen);

    if (IsDigit(c))
        return fits(replaced);
    if (isSep) {
        // A second separator is refused unless the selection covers the present one, so the key
        // swaps it rather than adding another.
        const qsizetype at = text.indexOf(m_sep);
        if (at >= 0) {
            if (!(selStart <= at && at < selStart + selLen))
                return false;
        } else {
            if (DecimalPlaces <= 0)
                return false;
            // The characters after the insertion point would become decimals. With DecimalPlaces
            // 2, text "12345" and the cursor after "1", four follow, so the separator is refused.
            if (text.size() - (selStart + selLen) > DecimalPlaces)
                return false;
        }
        // A separator directly after the sign is refused at key time.
        if (selStart == 1 && hasSign)
            return false;
        return fits(replaced);
    }
    if (isSign) {
        if (c == u'-' && !NegativeValuesAllowed)
            return false;
        if (hasSign) {
            // The key replaces the sign that is there, wherever the cursor was.
            m_box->setSelection(0, 1);
            return true;
        }
        // Without a sign, a sign key is only accepted at the very start.
        return selStart == 0;
    }
    return false;
}

bool clsNumInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box || !m_box)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            int code = 13;
            if (KeyPress)
                KeyPress(code);
            return true; // the window reacts through KeyPress; the key goes no further
        }
        if (ke->key() == Qt::Key_Backspace) {
            int code = 8;
            if (KeyPress)
                KeyPress(code);
            // Backspace reaches the box unless the handler set the code to 0.
            return code == 0;
        }
        const QString t = ke->text();
        // Ctrl together with Alt is not taken as a shortcut, so such a combination still types its
        // character.
        const bool shortcut = (ke->modifiers() & Qt::ControlModifier) && !(ke->modifiers() & Qt::AltModifier);
        if (t.isEmpty() || !t.at(0).isPrint() || shortcut)
            return false; // control keys and shortcuts (paste is checked as a change)
        const QChar c = t.at(0);
        // A refused key is consumed, so the box never sees it and no change follows.
        if (!acceptKey(c))
            return true;
        int code = c.unicode();
        if (KeyPress)
            KeyPress(code);
        if (code == 0)
            return true;
        // The handler swapped the character: the replacement is inserted instead, and it is
        // checked only by textChanged, not by acceptKey.
        if (code != c.unicode()) {
            m_box->insert(QString(QChar(code)));
            return true;
        }
        return false;
    }
    case QEvent::KeyRelease:
        if (IsCursorKey(static_cast<QKeyEvent*>(event)->key()))
            m_cursor = m_box->cursorPosition();
        return false;
    case QEvent::MouseButtonRelease:
        m_cursor = m_box->cursorPosition();
        return false;
    default:
        return false;
    }
}

// Repairs where it can. With NumPlaces 7, DecimalPlaces 2 and sep ",": "1,234" is cut to "1,23",
// "-,5" becomes "-0,5" and "000000000" becomes "0", while "12345678" or a letter brings back
// m_lastValid.
void clsNumInput::textChanged()
{
    // m_busy stops the setText below from running this again through textChanged.
    if (m_busy || !m_box)
        return;
    const QString text = m_box->text();
    NumParts p = Split(text, m_sep);
    QString fixed = text;
    bool restore = false;
    if (p.numeric()) {
        if (p.sign == QStringLiteral("-") && !NegativeValuesAllowed) {
            restore = true;
        } else {
            // Only when a sign stands right before the separator; ",5" without a sign stays as it
            // is.
            if (!p.sign.isEmpty() && p.intPart.isEmpty() && p.hasSep)
                p.intPart = QStringLiteral("0");
            if (p.intPart.size() > NumPlaces) {
                if (AllZeros(p.intPart))
                    p.intPart = QStringLiteral("0");
                else
                    restore = true;
            }
            // With no decimals allowed, the separator and any decimals are dropped, so "12,5"
            // becomes "12".
            if (DecimalPlaces <= 0) {
                p.hasSep = false;
                p.decPart.clear();
            } else if (p.decPart.size() > DecimalPlaces) {
                p.decPart.truncate(DecimalPlaces);
            }
            fixed = p.text(m_sep);
        }
    } else if (!text.isEmpty()) {
        // Starts of a number ("+", a lone separator, "-" when negatives are allowed) are kept so
        // typing can go on; any other non-number is undone.
        const bool partial = text == QStringLiteral("+") || text == m_sep
            || (text == QStringLiteral("-") && NegativeValuesAllowed);
        restore = !partial;
    }
    if (restore)
        fixed = m_lastValid;

    if (fixed != text) {
        // A restore puts the cursor back where it stood before the refused change; a repair keeps
        // the current position, clamped to the new length.
        const int cursor = restore ? m_cursor : m_box->cursorPosition();
        m_busy = true;
        m_box->setText(fixed);
        m_box->setCursorPosition(qMin(cursor, int(fixed.size())));
        m_busy = false;
    }

    const QString oldText = m_lastValid;
    m_previousValid = m_lastValid;
    m_lastValid = fixed;
    const NumParts v = Split(fixed, m_sep);
    if (v.numeric()) {
        // Built with "." and read in the C locale, so the value does not depend on m_sep or the
        // user's locale; empty parts become "0", so ",5" gives 0.5.
        const QString c = v.sign + (v.intPart.isEmpty() ? QStringLiteral("0") : v.intPart) + u'.'
            + (v.decPart.isEmpty() ? QStringLiteral("0") : v.decPart);
        m_value = QLocale::c().toDouble(c);
    } else {
        m_value = QVariant();
    }
    m_cursor = m_box->cursorPosition();
    // Change fires once per edit and only when the accepted text differs from the last one, so a
    // fully undone change raises nothing.
    if (Change && fixed != oldText)
        Change(oldText, fixed);
}
