// Loads the built module the way the file manager does and asks it for its
// column and for the sizes of a fixture folder's items.
#include "ColumnFixture.h"

#include <nautilus-extension.h>

#include <gmodule.h>
#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <map>

#include <gtest/gtest.h>

namespace {

// ---- The module, loaded as a type module -------------------------------

struct THostModule {
    // `Parent` must stay the first member so that a `GTypeModule` pointer can be reinterpreted as
    // the whole `THostModule`.
    GTypeModule Parent;
    GModule* Library;
    void (*Initialize)(GTypeModule*);
    void (*Shutdown)();
    void (*ListTypes)(const GType**, int*);
};
struct THostModuleClass {
    GTypeModuleClass Parent;
};

// Runs as the type module's load hook when its use count first rises. It opens the module named by
// `PELMARK_MODULE_PATH` with local symbol binding, looks up the file manager's three extension
// entry points, and calls initialize so the module registers its types against this type module.
gboolean LoadModule(GTypeModule* module)
{
    auto* host = reinterpret_cast<THostModule*>(module);
    host->Library = g_module_open(PELMARK_MODULE_PATH, GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
    if (!host->Library) {
        ADD_FAILURE() << g_module_error();
        return false;
    }
    if (!g_module_symbol(host->Library, "nautilus_module_initialize", reinterpret_cast<gpointer*>(&host->Initialize))
        || !g_module_symbol(host->Library, "nautilus_module_shutdown", reinterpret_cast<gpointer*>(&host->Shutdown))
        || !g_module_symbol(host->Library, "nautilus_module_list_types", reinterpret_cast<gpointer*>(&host->ListTypes))) {
        ADD_FAILURE() << g_module_error();
        return false;
    }
    host->Initialize(module);
    return true;
}

// Runs when the use count drops to zero: the module's shutdown runs before its library is closed.
void UnloadModule(GTypeModule* module)
{
    auto* host = reinterpret_cast<THostModule*>(module);
    host->Shutdown();
    g_module_close(host->Library);
}

void InitHostModuleClass(gpointer klass, gpointer)
{
    G_TYPE_MODULE_CLASS(klass)->load = LoadModule;
    G_TYPE_MODULE_CLASS(klass)->unload = UnloadModule;
}

// Registers a static type with only a class initializer, so the instance memory is zero-filled and
// has no instance init function.
GType RegisterType(GType parent, const char* name, guint16 classSize, GClassInitFunc initClass, guint16 instanceSize)
{
    const GTypeInfo info{classSize, nullptr, nullptr, initClass, nullptr, nullptr, instanceSize, 0, nullptr, nullptr};
    return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

GType HostModuleType()
{
    // Registered once per process; GObject refuses a second registration of the same type name.
    static const GType type = RegisterType(G_TYPE_TYPE_MODULE, "PelmarkHostModule", sizeof(THostModuleClass),
        InitHostModuleClass, sizeof(THostModule));
    return type;
}

// The module's types, loaded once per process as the file manager does.
std::vector<GType> ModuleTypes()
{
    // Kept across tests because the module's types can be registered only once per process.
    static std::vector<GType> types;
    if (types.empty()) {
        auto* module = static_cast<THostModule*>(g_object_new(HostModuleType(), nullptr));
        if (!g_type_module_use(G_TYPE_MODULE(module)))
            return {};
        const GType* list = nullptr;
        int count = 0;
        module->ListTypes(&list, &count);
        types.assign(list, list + count);
        // Objects of the types keep the module in use.
        g_type_class_ref(types.front());
        // The class reference taken just above keeps the type module loaded after this unuse, so
        // the library stays open while provider objects exist.
        g_type_module_unuse(G_TYPE_MODULE(module));
    }
    return types;
}

// ---- A file as the file manager hands it over ------------------------------

struct TTestFileInfo {
    // The instance is zero-filled by GObject and no C++ constructor runs on it, so the attribute
    // map is held by pointer, allocated in `NewTestFile` and deleted in finalize.
    GObject Parent;
    GFile* Location;
    std::map<std::string, std::string>* Attributes;
};
struct TTestFileInfoClass {
    GObjectClass Parent;
};

GType TestFileInfoType();

TTestFileInfo* AsTestFile(gpointer file)
{
    // A checked cast: GLib reports a warning when the object is of another type.
    return G_TYPE_CHECK_INSTANCE_CAST(file, TestFileInfoType(), TTestFileInfo);
}

char* FileUriScheme(NautilusFileInfo* file)
{
    // Returns a newly allocated string that the caller frees, as GIO hands it back.
    return g_file_get_uri_scheme(AsTestFile(file)->Location);
}

GFile* FileLocation(NautilusFileInfo* file)
{
    // Returns a new reference that the caller releases.
    return G_FILE(g_object_ref(AsTestFile(file)->Location));
}

char* FileUri(NautilusFileInfo* file)
{
    return g_file_get_uri(AsTestFile(file)->Location);
}

char* FileName(NautilusFileInfo* file)
{
    return g_file_get_basename(AsTestFile(file)->Location);
}

gboolean FileIsDirectory(NautilusFileInfo* file)
{
    // Links are not followed, so a link to a folder is not a directory; a missing path gives an
    // unknown file type and so false.
    return g_file_query_file_type(AsTestFile(file)->Location, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr)
        == G_FILE_TYPE_DIRECTORY;
}

void FileAddAttribute(NautilusFileInfo* file, const char* name, const char* value)
{
    (*AsTestFile(file)->Attributes)[name] = value;
}

char* FileGetAttribute(NautilusFileInfo* file, const char* name)
{
    const auto& attributes = *AsTestFile(file)->Attributes;
    const auto it = attributes.find(name);
    // Returns a caller-owned copy, or null when the attribute was never set; `Ask` turns the null
    // into "(none)".
    return it == attributes.end() ? nullptr : g_strdup(it->second.c_str());
}

void InitFileInfoInterface(gpointer iface, gpointer)
{
    auto* info = static_cast<NautilusFileInfoInterface*>(iface);
    info->get_uri_scheme = FileUriScheme;
    info->get_location = FileLocation;
    info->get_uri = FileUri;
    info->get_name = FileName;
    info->is_directory = FileIsDirectory;
    info->add_string_attribute = FileAddAttribute;
    info->get_string_attribute = FileGetAttribute;
}

void FinalizeTestFile(GObject* object)
{
    TTestFileInfo* file = AsTestFile(object);
    g_object_unref(file->Location);
    delete file->Attributes;
    // Chains to `GObject`'s own finalize after freeing the members.
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void InitTestFileClass(gpointer klass, gpointer)
{
    G_OBJECT_CLASS(klass)->finalize = FinalizeTestFile;
}

GType TestFileInfoType()
{
    static const GType type = [] {
        const GType t = RegisterType(G_TYPE_OBJECT, "PelmarkTestFileInfo", sizeof(TTestFileInfoClass), InitTestFileClass,
            sizeof(TTestFileInfo));
        const GInterfaceInfo fileInfo{InitFileInfoInterface, nullptr, nullptr};
        // Adds the file manager's file-info interface, so the module can query these objects like
        // real file entries.
        g_type_add_interface_static(t, NAUTILUS_TYPE_FILE_INFO, &fileInfo);
        return t;
    }();
    return type;
}

TTestFileInfo* NewTestFile(const std::string& path)
{
    // The caller owns the one reference and must release it with `g_object_unref`.
    auto* file = AsTestFile(g_object_new(TestFileInfoType(), nullptr));
    file->Location = g_file_new_for_path(path.c_str());
    file->Attributes = new std::map<std::string, std::string>;
    return file;
}

// ---- The host ----------------------------------------------------------

struct TCompletion {
    bool Done = false;
    NautilusOperationHandle* Handle = nullptr;
    // Starts as `FAILED`, so a completion that never arrives cannot pass as success.
    NautilusOperationResult Result = NAUTILUS_OPERATION_FAILED;
};

// The signature must match the provider's completion callback, because the closure calls it
// through the generic marshaller.
void OnComplete(NautilusInfoProvider*, NautilusOperationHandle* handle, NautilusOperationResult result, gpointer data)
{
    auto* completion = static_cast<TCompletion*>(data);
    completion->Done = true;
    completion->Handle = handle;
    completion->Result = result;
}

class ColumnHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own provider object, but the module's types are shared by all tests
        // in the process.
        const std::vector<GType> types = ModuleTypes();
        ASSERT_EQ(types.size(), 1u);
        // Writing empty settings resets anything an earlier test put in the configuration file.
        Settings("");
        Provider = G_OBJECT(g_object_new(types.front(), nullptr));
    }

    void TearDown() override
    {
        if (Provider)
            g_object_unref(Provider);
        // Drains pending main-context events so that answers queued by this test cannot arrive
        // during the next one.
        while (g_main_context_iteration(nullptr, false)) {
        }
    }

    static void Settings(const std::string& values)
    {
        // Writes the configuration file that `SwitchedOffTheColumnIsNotOfferedAndItemsGetNoValue`
        // and `UnitsAndTheUsersDecimalSeparator` show the module follows. The group name encodes
        // its space as %20.
        const std::string folder = std::string(g_get_user_config_dir()) + "/Brask Software";
        g_mkdir_with_parents(folder.c_str(), 0700);
        WriteFile(folder + "/Kelvane Professional.conf", "[Shell%20Column]\n" + values);
    }

    // Asks for one item as the file manager does, and waits for the answer
    // on this thread's main loop. Returns the column's text, "(none)" when
    // the item got no value.
    std::string Ask(const std::string& path, NautilusOperationResult* started = nullptr)
    {
        TTestFileInfo* file = NewTestFile(path);
        TCompletion completion;
        // The closure points at a stack `TCompletion` and has no marshaller until the next line
        // sets one. The test drops its reference right after the call, so a provider that answers
        // later must hold its own reference.
        GClosure* closure = g_cclosure_new(G_CALLBACK(OnComplete), &completion, nullptr);
        g_closure_set_marshal(closure, g_cclosure_marshal_generic);
        NautilusOperationHandle* handle = nullptr;
        const auto before = std::chrono::steady_clock::now();
        const NautilusOperationResult result = nautilus_info_provider_update_file_info(
            NAUTILUS_INFO_PROVIDER(Provider), NAUTILUS_FILE_INFO(file), closure, &handle);
        // Only the time spent inside the call itself is measured; waiting for the answer is not
        // counted.
        LongestCall = std::max(LongestCall, std::chrono::steady_clock::now() - before);
        g_closure_unref(closure);
        if (started)
            *started = result;
        // An immediate `COMPLETE` means the attribute is already set. `IN_PROGRESS` means the
        // answer comes through this thread's main context, which is iterated, blocking, until it
        // arrives.
        if (result == NAUTILUS_OPERATION_IN_PROGRESS) {
            while (!completion.Done)
                g_main_context_iteration(nullptr, true);
            EXPECT_EQ(completion.Handle, handle);
            EXPECT_EQ(completion.Result, NAUTILUS_OPERATION_COMPLETE);
        }
        g_autofree char* text = nautilus_file_info_get_string_attribute(NAUTILUS_FILE_INFO(file), "kelvane_size");
        g_object_unref(file);
        return text ? text : "(none)";
    }

    // The returned list and its columns belong to the caller, which frees them with
    // `g_list_free_full`.
    GList* Columns() { return nautilus_column_provider_get_columns(NAUTILUS_COLUMN_PROVIDER(Provider)); }

    GObject* Provider = nullptr;
    std::chrono::steady_clock::duration LongestCall{};
    TTempFolder Folder;
};

TEST_F(ColumnHost, ModuleOffersOneObjectForColumnAndValues)
{
    const GType type = ModuleTypes().front();
    // A single type must implement both the column interface and the info interface.
    EXPECT_STREQ(g_type_name(type), "BraskFolderSizeColumn");
    EXPECT_TRUE(g_type_is_a(type, NAUTILUS_TYPE_COLUMN_PROVIDER));
    EXPECT_TRUE(g_type_is_a(type, NAUTILUS_TYPE_INFO_PROVIDER));
}

TEST_F(ColumnHost, TheColumn)
{
    GList* columns = Columns();
    ASSERT_EQ(g_list_length(columns), 1u);
    g_autofree char* name = nullptr;
    g_autofree char* attribute = nullptr;
    g_autofree char* label = nullptr;
    g_autofree char* description = nullptr;
    float xalign = 0;
    g_object_get(columns->data, "name", &name, "attribute", &attribute, "label", &label, "description", &description,
        "xalign", &xalign, nullptr);
    EXPECT_STREQ(name, "kelvane_size");
    EXPECT_STREQ(attribute, "kelvane_size");
    EXPECT_STREQ(label, "Kelvane");
    EXPECT_STREQ(description, "Size of Files and Folders");
    // An xalign of 1.0 right-aligns the sizes.
    EXPECT_EQ(xalign, 1.0f);
    g_list_free_full(columns, g_object_unref);
}

TEST_F(ColumnHost, SizesOfAFolder)
{
    MakeFolder(Folder.Path("big"));
    // 3 << 20 is 3 MiB; together with 1 MiB in the inner folder, "big" totals 4.0 MB, which shows
    // folders are summed recursively.
    MakeFile(Folder.Path("big/data"), 3 << 20);
    MakeFolder(Folder.Path("big/inner"));
    MakeFile(Folder.Path("big/inner/more"), 1 << 20);
    MakeFolder(Folder.Path("small"));
    MakeFile(Folder.Path("small/a"), 51 * 1024);
    MakeFolder(Folder.Path("empty"));
    MakeFolder(Folder.Path("only links"));
    MakeLink(Folder.Path("big"), Folder.Path("only links/to big"));
    MakeFile(Folder.Path("notes.txt"), 1572864);
    MakeFile(Folder.Path("line\nbreak \xff"), 2 << 20);
    // 51 KiB is about 0.05 MB, shown as "< 0.1 MB" instead of 0.0. A folder holding only a link
    // counts nothing, since the link is not followed. The name with a newline and a non-UTF-8 byte
    // still gets its 2.0 MB. A missing item gets an empty string, not "(none)", because the
    // attribute is set.
    const std::pair<const char*, const char*> expected[] = {{"big", "4.0 MB"}, {"small", "< 0.1 MB"},
        {"empty", "0.0 MB"}, {"only links", "0.0 MB"}, {"notes.txt", "1.5 MB"}, {"line\nbreak \xff", "2.0 MB"},
        {"gone", ""}};
    for (const auto& [name, text] : expected)
        EXPECT_EQ(Ask(Folder.Path(name)), text) << name;
}

TEST_F(ColumnHost, UnitsAndTheUsersDecimalSeparator)
{
    MakeFile(Folder.Path("notes.txt"), 1572864);
    // `Unit=1` means kilobytes: 1572864 / 1024 = 1536, and with two decimals that is "1536.00 KB".
    Settings("Unit=1\nDecimals=2\n");
    EXPECT_EQ(Ask(Folder.Path("notes.txt")), "1536.00 KB");
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    Settings("Unit=2\nDecimals=1\n");
    const std::string text = Ask(Folder.Path("notes.txt"));
    // The locale is restored before the assertion, so later tests run under C.UTF-8 even if this
    // check fails.
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(text, "1,5 MB");
}

TEST_F(ColumnHost, SwitchedOffTheColumnIsNotOfferedAndItemsGetNoValue)
{
    MakeFile(Folder.Path("notes.txt"), 1572864);
    Settings("Enabled=false\n");
    // A switched-off column returns no list at all (null), and items are left without the
    // attribute.
    EXPECT_EQ(Columns(), nullptr);
    EXPECT_EQ(Ask(Folder.Path("notes.txt")), "(none)");
    // The same provider object picks up the changed file, so the settings are read again after it
    // was created.
    Settings("Enabled=true\n");
    EXPECT_EQ(Ask(Folder.Path("notes.txt")), "1.5 MB");
}

TEST_F(ColumnHost, PlacesThatAreNotLocalFilesGetNoValue)
{
    // A location outside the local file system; the closure gets no marshaller and no data because
    // the provider is expected to answer synchronously and not call it.
    TTestFileInfo* file = AsTestFile(g_object_new(TestFileInfoType(), nullptr));
    file->Location = g_file_new_for_uri("trash:///something");
    file->Attributes = new std::map<std::string, std::string>;
    GClosure* closure = g_cclosure_new(G_CALLBACK(OnComplete), nullptr, nullptr);
    NautilusOperationHandle* handle = nullptr;
    EXPECT_EQ(nautilus_info_provider_update_file_info(NAUTILUS_INFO_PROVIDER(Provider), NAUTILUS_FILE_INFO(file), closure,
                  &handle),
        NAUTILUS_OPERATION_COMPLETE);
    g_closure_unref(closure);
    // A `COMPLETE` result with the attribute map still empty means the item was skipped and not
    // given a value.
    EXPECT_TRUE(file->Attributes->empty());
    g_object_unref(file);
}

TEST_F(ColumnHost, CancelledItemIsNeverAnswered)
{
    MakeFolder(Folder.Path("tree"));
    // 200 files give the folder's walk some work, so the request is still in progress when it is
    // cancelled.
    for (int i = 0; i < 200; ++i)
        MakeFile(Folder.Path("tree/" + std::to_string(i)), 10);
    TTestFileInfo* file = NewTestFile(Folder.Path("tree"));
    TCompletion completion;
    GClosure* closure = g_cclosure_new(G_CALLBACK(OnComplete), &completion, nullptr);
    g_closure_set_marshal(closure, g_cclosure_marshal_generic);
    NautilusOperationHandle* handle = nullptr;
    ASSERT_EQ(nautilus_info_provider_update_file_info(NAUTILUS_INFO_PROVIDER(Provider), NAUTILUS_FILE_INFO(file),
                  closure, &handle),
        NAUTILUS_OPERATION_IN_PROGRESS);
    nautilus_info_provider_cancel_update(NAUTILUS_INFO_PROVIDER(Provider), handle);
    // Cancelling twice, or an unknown handle, does no harm.
    nautilus_info_provider_cancel_update(NAUTILUS_INFO_PROVIDER(Provider), handle);
    g_closure_unref(closure);
    // The object goes as the file manager ends: its workers are waited for.
    g_object_unref(Provider);
    // Cleared so that `TearDown` does not release the provider a second time.
    Provider = nullptr;
    while (g_main_context_iteration(nullptr, false)) {
    }
    // The completion must not fire even after all pending events have been processed.
    EXPECT_FALSE(completion.Done);
    EXPECT_TRUE(file->Attributes->empty());
    // The module let go of the file.
    EXPECT_EQ(G_OBJECT(file)->ref_count, 1u);
    // Releases the last reference, held by the test since `NewTestFile`.
    g_object_unref(file);
}

// A folder holding 1,000 subfolders, asked for one item after the other as
// the file manager does: every call returns at once and leaves the walk to
// the workers.
TEST_F(ColumnHost, ThousandSubfoldersAreWalkedOffTheCallersThread)
{
    // `Unit=0` means bytes with no decimals, so folder i, holding one file of i bytes, must show
    // "i Byte", including "0 Byte".
    Settings("Unit=0\nDecimals=0\n");
    for (int i = 0; i < 1000; ++i) {
        const std::string folder = Folder.Path("folder " + std::to_string(i));
        MakeFolder(folder);
        MakeFile(folder + "/file", i);
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i) {
        NautilusOperationResult started{};
        ASSERT_EQ(Ask(Folder.Path("folder " + std::to_string(i)), &started), std::to_string(i) + " Byte");
        // Each of the 1000 calls must go to the workers rather than answer at once, even for an
        // empty folder.
        ASSERT_EQ(started, NAUTILUS_OPERATION_IN_PROGRESS);
    }
    const auto total = std::chrono::steady_clock::now() - start;
    // The timings are printed for inspection and are not asserted.
    std::printf("1000 folders: %.0f ms in all, longest call on the caller's thread %.3f ms\n",
        std::chrono::duration<double, std::milli>(total).count(),
        std::chrono::duration<double, std::milli>(LongestCall).count());
}

} // namespace
