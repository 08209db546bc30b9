#include "search/FileOperations.h"

namespace kelvane {

TFileOperationReport MoveToFolder(const std::vector<TFoundFile>&, const QString&) { return {}; }
TFileOperationReport MoveToZip(const std::vector<TFoundFile>&, const QString&, std::function<void(int)>) { return {}; }
TFileOperationReport MoveToTrash(const std::vector<TFoundFile>&) { return {}; }
TFileOperationReport DeleteFiles(const std::vector<TFoundFile>&) { return {}; }

} // namespace kelvane
