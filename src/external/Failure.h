#pragma once

#include <QString>

#include <exception>

// A failure raised by an outside component or by the program itself: a
// number and a description meant for the user. Descriptions that start with
// "<KelvoError" carry the message in their Desc attribute.
class Failure : public std::exception {
public:
    explicit Failure(QString description, qint32 number = kApplicationError)
        : m_Description(std::move(description)), m_Number(number), m_What(m_Description.toUtf8()) {}

    const QString& Description() const { return m_Description; }
    qint32 Number() const { return m_Number; }
    const char* what() const noexcept override { return m_What.constData(); }

    // 80040000 hex: the first code of the range reserved for applications.
    static constexpr qint32 kApplicationError = -2147221504;

private:
    QString m_Description;
    qint32 m_Number;
    QByteArray m_What;
};
