/*
 * Finds test files through environment variables and turns a thrown Failure into text that a test
 * can compare.
 */
#pragma once

#include "external/Failure.h"

#include <QDir>
#include <QString>

inline QString FixturePath(const QString& name) {
    return QDir(qEnvironmentVariable("SIMIMPORT_TEST_DATA")).filePath(name);
}

inline QString SourcePath(const QString& relative) {
    return QDir(qEnvironmentVariable("SIMIMPORT_SOURCE_DIR")).filePath(relative);
}

// The failure's description, or "" when the call raised none.
template <typename Call>
QString FailureOf(Call&& call) {
    // An exception of an unrelated type passes through and fails the test.
    try {
        call();
    } catch (const Failure& failure) {
        return failure.Description();
    }
    return QString();
}
