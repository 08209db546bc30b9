#pragma once
#include "FileBytes.h"
#include "reports/XMLReportWriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// The bytes of root's report, written to a folder of its own (never inside
// the scanned one) and read back; a failed write fails the test.
inline QByteArray WrittenReport(kelvane::TRoot& root)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("report.xml");
    EXPECT_EQ(kelvane::SaveXMLReport(root, file), QString());
    return FileBytes(file);
}
