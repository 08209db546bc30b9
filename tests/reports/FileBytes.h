#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

// A file's whole content, or nothing when it cannot be opened.
inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
