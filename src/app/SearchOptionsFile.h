#pragma once
#include <QString>

namespace kelvane {

class TFileSearchOptions;

// A search-options file: an XML document whose root element GlobalOptions
// (Type "TFileSearchOptions") holds one element per criterion, in order.
// Returns an empty text or the error.
QString SaveSearchOptionsToFile(const TFileSearchOptions& options, const QString& fileName);

// Every criterion the file holds replaces the one in options; the others
// stay. A file that does not exist, cannot be read or is no XML changes
// nothing and gives the error.
QString LoadSearchOptionsFromFile(TFileSearchOptions& options, const QString& fileName);

} // namespace kelvane
