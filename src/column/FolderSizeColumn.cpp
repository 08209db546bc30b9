/*
 * Registers a dynamic GObject type that gives the file manager the size column and fills it per
 * file. UpdateFileInfo turns a local path into a pending item that holds references to the column,
 * the file and the completion closure, and asks the service. The worker's callback only stores the
 * answer and queues DeliverAnswer on the default main context. DeliverAnswer adds the attribute
 * and signals completion. CancelUpdate removes the item, marks its request cancelled and releases
 * it. The item's address serves as the operation handle and as its key in the Pending map.
 */
#include "FolderSizeColumn.h"

#include "ColumnService.h"

#include <nautilus-extension.h>

#include <memory>
#include <unordered_map>

namespace pelmark {
namespace {

struct TPendingItem;
using TPendingItems = std::unordered_map<const TPendingItem*, std::shared_ptr<TPendingItem>>;

} // namespace
} // namespace pelmark

// The instance: a GObject with the column's service and the items it is
// working on. Held by the file manager for as long as it runs.
struct TBRASKFolderSizeColumn {
    // The GObject comes first, so the instance can be cast to and from GObject.
    GObject Parent;
    pelmark::TColumnService* Service;
    pelmark::TPendingItems* Pending;
};

struct TBRASKFolderSizeColumnClass {
    GObjectClass Parent;
};

namespace pelmark {
namespace {

// Set by RegisterFolderSizeColumn; AsColumn checks instances against it.
GType g_columnType = 0;
GObjectClass* g_parentClass = nullptr;

// Workers: enough to fill the columns of a few windows at once.
constexpr unsigned WorkerThreads = 3;

// One item the file manager waits for. Its object references are held and
// released on the file manager's thread only.
struct TPendingItem {
    TBRASKFolderSizeColumn* Column = nullptr;
    NautilusFileInfo* File = nullptr;
    GClosure* Done = nullptr;
    std::shared_ptr<TItemRequest> Request;
    TColumnAnswer Answer;

    // Called by whichever of DeliverAnswer and CancelUpdate comes first: each removes the item
    // from Pending, and DeliverAnswer returns early for a cancelled item.
    void Release()
    {
        g_clear_object(&File);
        g_closure_unref(Done);
        Done = nullptr;
        g_clear_object(&Column);
    }
};

TBRASKFolderSizeColumn* AsColumn(gpointer object)
{
    return G_TYPE_CHECK_INSTANCE_CAST(object, g_columnType, TBRASKFolderSizeColumn);
}

NautilusOperationHandle* HandleOf(const TPendingItem* item)
{
    // The handle is only the item's address; CancelUpdate looks it up in Pending instead of using
    // it as a pointer, so a handle already delivered is ignored.
    return reinterpret_cast<NautilusOperationHandle*>(const_cast<TPendingItem*>(item));
}

// Runs on the file manager's thread once a worker has the answer.
gboolean DeliverAnswer(gpointer data)
{
    // The copy keeps the item alive after Pending->erase drops the map's reference; the heap copy
    // itself is freed by FreeDelivery once this source is removed.
    std::shared_ptr<TPendingItem> item = *static_cast<std::shared_ptr<TPendingItem>*>(data);
    if (item->Request->Cancelled)
        return G_SOURCE_REMOVE; // the file manager no longer waits for it
    TBRASKFolderSizeColumn* column = item->Column;
    column->Pending->erase(item.get());
    // With the column off, no attribute is added, but completion is still signalled.
    if (item->Answer.Show)
        nautilus_file_info_add_string_attribute(item->File, ColumnName, item->Answer.Text.c_str());
    nautilus_info_provider_update_complete_invoke(item->Done, NAUTILUS_INFO_PROVIDER(column), HandleOf(item.get()),
        NAUTILUS_OPERATION_COMPLETE);
    item->Release();
    return G_SOURCE_REMOVE;
}

void FreeDelivery(gpointer data)
{
    delete static_cast<std::shared_ptr<TPendingItem>*>(data);
}

// A local path for the item, or nothing for places that are not plain files
// (trash, recent files, network locations).
std::string LocalPath(NautilusFileInfo* file)
{
    g_autofree char* scheme = nautilus_file_info_get_uri_scheme(file);
    // Any scheme but "file" gives an empty path, and UpdateFileInfo then completes at once with no
    // value.
    if (g_strcmp0(scheme, "file") != 0)
        return {};
    GFile* location = nautilus_file_info_get_location(file);
    // g_file_get_path gives null for locations without a local path, which also yields an empty
    // path.
    g_autofree char* path = location ? g_file_get_path(location) : nullptr;
    g_clear_object(&location);
    return path ? path : std::string();
}

NautilusOperationResult UpdateFileInfo(NautilusInfoProvider* provider, NautilusFileInfo* file,
    GClosure* updateComplete, NautilusOperationHandle** handle)
{
    const std::string path = LocalPath(file);
    if (path.empty())
        return NAUTILUS_OPERATION_COMPLETE;
    TBRASKFolderSizeColumn* column = AsColumn(provider);
    auto item = std::make_shared<TPendingItem>();
    // The references keep column, file and closure valid until Release, however late the answer
    // comes.
    item->Column = AsColumn(g_object_ref(column));
    item->File = NAUTILUS_FILE_INFO(g_object_ref(file));
    item->Done = g_closure_ref(updateComplete);
    // The callback runs on a worker: it stores the answer and queues delivery, and calls no file
    // manager functions.
    item->Request = column->Service->Ask(path, [item](const TColumnAnswer& answer) {
        item->Answer = answer;
        // The heap copy of the shared_ptr keeps the item alive until the idle callback has run.
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, DeliverAnswer, new std::shared_ptr<TPendingItem>(item), FreeDelivery);
    });
    // DeliverAnswer, queued on the default main context, erases this entry again when the answer
    // is delivered.
    column->Pending->emplace(item.get(), item);
    *handle = HandleOf(item.get());
    return NAUTILUS_OPERATION_IN_PROGRESS;
}

void CancelUpdate(NautilusInfoProvider* provider, NautilusOperationHandle* handle)
{
    TPendingItems& pending = *AsColumn(provider)->Pending;
    const auto it = pending.find(reinterpret_cast<const TPendingItem*>(handle));
    if (it == pending.end())
        return;
    const std::shared_ptr<TPendingItem> item = std::move(it->second);
    pending.erase(it);
    // Set before Release, so the worker drops its answer and a delivery already queued returns
    // without touching the item's references.
    item->Request->Cancelled = true;
    item->Release();
}

GList* GetColumns(NautilusColumnProvider* provider)
{
    // The settings are read again each time the columns are asked for; when the column is off,
    // none is offered.
    if (!AsColumn(provider)->Service->Settings().Enabled)
        return nullptr;
    NautilusColumn* column = nautilus_column_new(ColumnName, ColumnName, "Kelvane", "Size of Files and Folders");
    // Sizes are aligned to the right.
    g_object_set(column, "xalign", 1.0f, nullptr);
    return g_list_append(nullptr, column);
}

void InitInfoProvider(gpointer iface, gpointer)
{
    auto* info = static_cast<NautilusInfoProviderInterface*>(iface);
    info->update_file_info = UpdateFileInfo;
    info->cancel_update = CancelUpdate;
}

void InitColumnProvider(gpointer iface, gpointer)
{
    static_cast<NautilusColumnProviderInterface*>(iface)->get_columns = GetColumns;
}

void Finalize(GObject* object)
{
    TBRASKFolderSizeColumn* column = AsColumn(object);
    delete column->Service; // waits for the running walks
    delete column->Pending;
    // Chains to GObject's finalize, saved by InitClass.
    g_parentClass->finalize(object);
}

void InitClass(gpointer klass, gpointer)
{
    // The parent class is kept for Finalize to chain to.
    g_parentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = Finalize;
}

void InitInstance(GTypeInstance* instance, gpointer)
{
    auto* column = reinterpret_cast<TBRASKFolderSizeColumn*>(instance);
    column->Service = new TColumnService(SettingsFilePath(), WorkerThreads);
    column->Pending = new TPendingItems;
}

} // namespace

GType RegisterFolderSizeColumn(GTypeModule* module)
{
    // Class size, no base init or finalize, InitClass, no class finalize or data, instance size,
    // no preallocation, InitInstance, no value table.
    const GTypeInfo info{sizeof(TBRASKFolderSizeColumnClass), nullptr, nullptr, InitClass, nullptr, nullptr,
        sizeof(TBRASKFolderSizeColumn), 0, InitInstance, nullptr};
    // The type is registered within the extension's module rather than as a static type.
    g_columnType = g_type_module_register_type(module, G_TYPE_OBJECT, "BraskFolderSizeColumn", &info, GTypeFlags(0));
    const GInterfaceInfo columnProvider{InitColumnProvider, nullptr, nullptr};
    g_type_module_add_interface(module, g_columnType, NAUTILUS_TYPE_COLUMN_PROVIDER, &columnProvider);
    const GInterfaceInfo infoProvider{InitInfoProvider, nullptr, nullptr};
    g_type_module_add_interface(module, g_columnType, NAUTILUS_TYPE_INFO_PROVIDER, &infoProvider);
    return g_columnType;
}

GType FolderSizeColumnType()
{
    // 0 until RegisterFolderSizeColumn has run.
    return g_columnType;
}

} // namespace pelmark
