// libFuzzer target: the ncdu export reader on any bytes, plain or
// compressed. Every input must end in a root or an error that says why,
// never in a crash, a leak or a hang.
#include "reports/NcduExportReader.h"
#include "scan/Roots.h"
#include "scan/ScanSettings.h"

#include <QCoreApplication>

using namespace kelvane;

namespace {
TRoots* g_roots = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static TRoots roots;
    g_roots = &roots;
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
    g_roots->Remove(root);
    return 0;
}
