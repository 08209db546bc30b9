// The entry points the file manager looks up when it loads the module.
#include "FolderSizeColumn.h"

#include <gmodule.h>

extern "C" {

G_MODULE_EXPORT void nautilus_module_initialize(GTypeModule* module)
{
    pelmark::RegisterFolderSizeColumn(module);
}

G_MODULE_EXPORT void nautilus_module_shutdown(void) {}

G_MODULE_EXPORT void nautilus_module_list_types(const GType** types, int* count)
{
    static GType list[1];
    list[0] = pelmark::FolderSizeColumnType();
    *types = list;
    *count = 1;
}

} // extern "C"
