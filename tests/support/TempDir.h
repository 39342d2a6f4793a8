#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A scratch folder removed at the end of the test.
class TempDir {
public:
    TempDir() { EXPECT_TRUE(m_Dir.isValid()); }
    QString Path() const { return m_Dir.path(); }
    QString File(const QString& name) const { return QDir(m_Dir.path()).filePath(name); }

private:
    QTemporaryDir m_Dir;
};
