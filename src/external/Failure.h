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

// A failure of the workspace's storage itself: the database can no longer
// be written (read-only, disk full, damaged file, disk error). Callers that
// only report failures see a Failure as before; a caller running a unit of
// work catches this one to roll the unit back and stop.
class StorageFailure : public Failure {
public:
    enum class Cause { ReadOnly, Full, Damaged, InputOutput };

    StorageFailure(QString description, Cause cause)
        : Failure(std::move(description)), m_Cause(cause) {}

    Cause Reason() const { return m_Cause; }

private:
    Cause m_Cause;
};
