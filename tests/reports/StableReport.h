#pragma once
// The report of a root as the writer writes it, without the lines that may
// change between two writes (date, drive figures): two roots with the same
// report text hold the same tree.
#include "reports/XMLReportWriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

inline QByteArray StableReportText(QByteArray report)
{
    static const QRegularExpression volatileLines(QStringLiteral("<(Date|UsedBytesOnDrive|FreeBytesOnDrive)>[^\\r]*\\r\\n"));
    return QString::fromUtf8(report).remove(volatileLines).toUtf8();
}

inline QByteArray StableReport(kelvane::TRoot& root)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("report.xml");
    if (!kelvane::SaveXMLReport(root, file).isEmpty())
        return "not written";
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? StableReportText(f.readAll()) : QByteArray("not read");
}
