#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One pass over a batch command's options: "--name value", "--name=value"
// and bare switches, with the problem texts every command gives.
class OptionScanner {
public:
    explicit OptionScanner(const QStringList& arguments, qsizetype first = 0);

    // Moves to the next option; false at the end or once a problem is set.
    bool Next();
    // The option's name, without an inline "=value".
    const QString& Name() const { return m_Name; }
    // Given without "=value", as a switch must be.
    bool IsSwitch() const { return !m_Inline.has_value(); }
    bool IsSwitch(QLatin1String name) const { return IsSwitch() && m_Name == name; }
    // The option's value, inline or the next argument; false (with the
    // problem set) when there is none.
    bool TakeValue(QString& value);
    // The current option is none of the command's.
    void Unknown();

    const QString& Problem() const { return m_Problem; }

private:
    const QStringList& m_Arguments;
    qsizetype m_Next;
    QString m_Raw;
    QString m_Name;
    std::optional<QString> m_Inline;
    QString m_Problem;
};
