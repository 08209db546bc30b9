#include "DocumentProperties.h"

#include "DirectoryLister.h"
#include "ProgramModule.h"

#include <cstdio>

namespace kelvane {

namespace {

// Reading office documents takes libgsf and the GLib libraries it brings:
// they come in a module of their own, loaded by the first run that asks.
using TReadProperties = void (*)(const char* localPath, TDocumentProperties* properties);

TReadProperties PropertiesReader()
{
    static const TReadProperties reader = [] {
        std::string why;
        auto* read = reinterpret_cast<TReadProperties>(
            ProgramModuleFunction("libkelvane_documents.so", "KelvaneReadDocumentProperties", &why));
        if (!read) // said once; the properties stay empty
            std::fprintf(stderr, "Office document properties cannot be read: %s\n", why.c_str());
        return read;
    }();
    return reader;
}

} // namespace

TDocumentProperties ReadDocumentProperties(const QString& path)
{
    TDocumentProperties result;
    if (const TReadProperties read = PropertiesReader())
        read(ToLocalPath(path).c_str(), &result);
    return result;
}

QString GetDocumentAuthor(const QString& path)
{
    return ReadDocumentProperties(path).Author;
}

TFileTime GetDocumentLastSaved(const QString& path)
{
    return ReadDocumentProperties(path).LastSaved;
}

} // namespace kelvane
