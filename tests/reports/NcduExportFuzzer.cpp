// libFuzzer target: the ncdu export reader on any bytes, plain or
// compressed. Every input must end in a clear error or a root, never in a
// crash; a root read from an input reads the same when written as an export
// and read again.
#include "reports/NcduExportReader.h"
#include "reports/NcduExportWriter.h"
#include "scan/Roots.h"
#include "scan/ScanSettings.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace kelvane;

namespace {
TRoots* g_roots = nullptr;
QString g_file;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir dir;
    static TRoots roots;
    g_roots = &roots;
    g_file = dir.filePath(QStringLiteral("written.ncdu"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const TScanSettings settings;
    QString error;
    TRoot* root = LoadNcduExportData(*g_roots, input, settings, &error);
    if (!root) {
        if (error.isEmpty())
            __builtin_trap(); // a failure always says why
        return 0;
    }
    // Written as a summary (a loaded root has no disk) it is valid again.
    if (SaveNcduExport(*root, g_file).isEmpty()) {
        QFile file(g_file);
        if (!file.open(QIODevice::ReadOnly))
            __builtin_trap();
        TRoot* again = LoadNcduExportData(*g_roots, file.readAll(), settings, &error);
        if (!again || again->RootFolder->SizeData().Folders != root->RootFolder->SizeData().Folders)
            __builtin_trap();
        g_roots->Remove(again);
    }
    g_roots->Remove(root);
    return 0;
}
