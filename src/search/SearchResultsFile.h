#pragma once
#include "search/FileData.h"
#include "search/SearchResults.h"

#include <QString>
#include <array>

namespace kelvane {

class TBraskFileStream;

// Which pages of the search are shown (their search type was on): only
// those are written.
using TVisiblePages = std::array<bool, 5>;

// The columns every result page shows, and the view kind each is drawn and
// sorted by.
inline constexpr int ResultColumnCount = 7;
int ResultColumnKind(int column);

// The column captions of a result page; the temporary page shows why a file
// matched where the others show its type.
QStringList ResultColumnCaptions(int page);
// The text of one column of a row of a page.
QString ResultColumnText(const TFileData& row, int page, int column, const TSearchDisplay& display);

// Writes one page: with header two empty lines, the page's caption, an empty
// line and the column captions; then every row in tree order (only checked
// ones when asked: group rows have no check mark). A CSV file quotes the
// first column, every text that does not start with a digit and any cell
// holding the separator, a quote or a line break; a text file separates with
// tabs and quotes nothing. Every line ends with a separator.
void WriteListAsText(const TSearchResults& results, int page, TBraskFileStream& stream, bool csv, bool header,
                     bool checkedOnly, const TSearchDisplay& display);

// Saves one page (headed by the line "Save Search Results"), or with page -1
// every visible page, to a ".csv" file in UTF-8 or any other in UTF-16, into
// a new file or appended to an existing one. Missing folders are created.
// Returns an empty text or the error.
QString SaveResultsToFile(const QString& fileName, const TSearchResults& results, int page, bool append, bool checkedOnly,
                          const TVisiblePages& visible, const TSearchDisplay& display);

// The unattended form: every visible page in order, each headed by "Save
// Search Results", into one new file.
QString SaveEachResultPage(const QString& fileName, const TSearchResults& results, bool checkedOnly,
                           const TVisiblePages& visible, const TSearchDisplay& display);

} // namespace kelvane
