#pragma once
// Numeric input for a line edit: typed keys are filtered so the text stays a number with at
// most NumPlaces integer digits and DecimalPlaces decimals (signed only when negatives are
// allowed); pasted or programmatic text is repaired or put back to the last valid text.
// The filter panels attach one to each amount box:
//
//     auto* num = new clsNumInput(txtAmount);   // owned by the line edit
//     num->NegativeValuesAllowed = true;
//     num->Change = [](const QString& oldText, const QString& newText) { ... };

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class QLineEdit;

class clsNumInput final : public QObject
{
    Q_OBJECT
public:
    // Error numbers: the user-error base plus 4097..4099.
    static constexpr qint64 ErrorBase = 0x80040000LL;
    static constexpr qint64 ErrValueReadOnly = ErrorBase + 4097;   // 80041001 hex
    static constexpr qint64 ErrSeparatorLength = ErrorBase + 4098; // 80041002 hex
    static constexpr qint64 ErrSeparatorChar = ErrorBase + 4099;   // 80041003 hex

    struct Error {
        qint64 Number = 0;
        QString Source;
        QString Description;
    };

    // Watches box (may be null: attach later with SetTextBoxControl). Without a parent the
    // controller belongs to the box.
    explicit clsNumInput(QLineEdit* box = nullptr, QObject* parent = nullptr);
    ~clsNumInput() override;

    QLineEdit* TextBoxControl() const { return m_box; }
    void SetTextBoxControl(QLineEdit* box);

    // Maximum number of integer digits and of decimals.
    qint16 NumPlaces = 7;
    qint16 DecimalPlaces = 2;
    bool NegativeValuesAllowed = false;

    QString DecimalSeparator() const { return m_sep; }
    // Exactly one character that cannot be read as part of a number; otherwise false, the
    // separator stays and LastError() tells why.
    bool SetDecimalSeparator(const QString& separator);
    // The decimal separator of the user's locale.
    static QString SystemDecimalSeparator();

    // The text as a number, or an invalid variant when the text is not a number.
    QVariant Value() const { return m_value; }
    // Value can only be read: always false with the read-only error.
    bool SetValue(const QVariant& value);

    const Error& LastError() const { return m_error; }

    // Raised for accepted digits, signs, the separator, Backspace and Enter with the
    // character code; a handler may set it to 0 to drop the key.
    std::function<void(int& keyAscii)> KeyPress;
    // Raised after the text changed (not for the controller's own repairs).
    std::function<void(const QString& oldText, const QString& newText)> Change;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Decides a printable key; may select the present sign so that the key replaces it.
    bool acceptKey(QChar c);
    void textChanged();
    void setError(qint64 number, const QString& text);

    QPointer<QLineEdit> m_box;
    QString m_sep;
    QString m_lastValid;
    QString m_previousValid;
    int m_cursor = 0;
    bool m_busy = false;
    QVariant m_value;
    Error m_error;
};
