#pragma once
// Finding a window's widgets as a user (or an accessibility tool) does: by object name.
//
//     auto* save = tv::test::Named<QPushButton>(dialog, "cmdQBSave");
//     save->click();
//
// A widget that is missing or of another type stops the test with an exception that names
// it, instead of a crash on a null pointer.

#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

namespace tv::test {

template <typename W>
W* Named(const QObject& parent, const QString& name)
{
    W* w = parent.findChild<W*>(name);
    if (!w)
        throw std::runtime_error("no widget of the expected type named " + name.toStdString());
    return w;
}

template <typename W>
W* Named(const QObject& parent, const char* name)
{
    return Named<W>(parent, QString::fromLatin1(name));
}

} // namespace tv::test
