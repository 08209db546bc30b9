/*
 * Finds the installed desktop applications that open a MIME type and builds the command line that
 * opens a path with one of them. TEntries scans the applications folders under the XDG data
 * folders on each query, keeping each id's first usable entry and its declared types.
 * DesktopApplicationsFor ranks ids from the mimeapps.list files, for the type and then its
 * ancestors, ahead of entries that merely declare the type. ApplicationCommand expands the entry's
 * Exec field codes.
 */
#include "DesktopApplications.h"
#include "DesktopExec.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <glib.h>
#include <memory>

namespace kelvane {

namespace {

QStringList BaseDirectories(const char* homeVariable, const QString& homeDefault, const char* listVariable, const QString& listDefault)
{
    // The user's folder comes first, then the list. An unset or empty variable falls back to the
    // default, so without XDG_DATA_DIRS the folders are ~/.local/share, /usr/local/share and
    // /usr/share.
    const QString home = qEnvironmentVariable(homeVariable);
    QStringList folders{home.isEmpty() ? QDir::homePath() + homeDefault : home};
    const QString list = qEnvironmentVariable(listVariable);
    folders += (list.isEmpty() ? listDefault : list).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return folders;
}

// Debian's name for the desktop's terminal emulator; empty without one.
QString TerminalEmulator()
{
    return QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
}

QStringList DataDirectories()
{
    return BaseDirectories("XDG_DATA_HOME", QStringLiteral("/.local/share"), "XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

// A desktop entry or mimeapps.list file read by GLib's key-file parser:
// values come unescaped, lists split at ";". Missing keys and files read
// as empty.
class TKeyFile {
public:
    explicit TKeyFile(const QString& path)
        : FKeys(g_key_file_new())
    {
        // A file that cannot be loaded leaves the key file empty, so every lookup returns nothing.
        g_key_file_load_from_file(FKeys, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr);
    }
    ~TKeyFile() { g_key_file_free(FKeys); }
    TKeyFile(const TKeyFile&) = delete;
    TKeyFile& operator=(const TKeyFile&) = delete;

    QString String(const char* group, const char* key) const
    {
        g_autofree gchar* value = g_key_file_get_string(FKeys, group, key, nullptr);
        return value ? QString::fromUtf8(value) : QString();
    }
    bool IsTrue(const char* group, const char* key) const { return g_key_file_get_boolean(FKeys, group, key, nullptr); }
    QStringList List(const char* group, const QString& key) const
    {
        QStringList values;
        g_auto(GStrv) list = g_key_file_get_string_list(FKeys, group, key.toUtf8().constData(), nullptr, nullptr);
        for (gchar** value = list; value && *value; ++value)
            if (**value)
                values.append(QString::fromUtf8(*value));
        return values;
    }

private:
    GKeyFile* FKeys;
};

constexpr const char* EntryGroup = "Desktop Entry";

// Every desktop entry by id; the first folder that has an id wins.
struct TEntries {
    QHash<QString, TDesktopApplication> ById;
    QHash<QString, QStringList> TypesById;
    QStringList Order; // ids by folder, then by name

    TEntries()
    {
        QSet<QString> seen;
        for (const QString& data : DataDirectories()) {
            const QString folder = data + QStringLiteral("/applications");
            QStringList found;
            QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                found.append(it.next());
            found.sort();
            for (const QString& path : found) {
                QString id = path.mid(folder.size() + 1);
                // The id is the path below applications with "/" turned into "-", so
                // kde/foo.desktop becomes kde-foo.desktop.
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                if (seen.contains(id))
                    continue;
                // Marked before the checks, so an unusable or Hidden entry in an earlier folder
                // still hides that id in later folders.
                seen.insert(id); // also a hidden one hides the system's entry
                const TKeyFile keys(path);
                const QString tryExec = keys.String(EntryGroup, "TryExec");
                const QString exec = keys.String(EntryGroup, "Exec");
                // Refused when the entry is not of type Application, is Hidden, has no Exec, or
                // has a TryExec found neither on PATH nor as an executable file.
                if (keys.String(EntryGroup, "Type") != QLatin1String("Application") || keys.IsTrue(EntryGroup, "Hidden") || exec.isEmpty()
                    || (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty() && !QFileInfo(tryExec).isExecutable()))
                    continue;
                const bool inTerminal = keys.IsTrue(EntryGroup, "Terminal");
                // A terminal entry is offered only when a terminal emulator exists to run it.
                if (inTerminal && TerminalEmulator().isEmpty())
                    continue;
                ById.insert(id, {id, path, keys.String(EntryGroup, "Name"), keys.String(EntryGroup, "Icon"), exec, inTerminal});
                TypesById.insert(id, keys.List(EntryGroup, QStringLiteral("MimeType")));
                Order.append(id);
            }
        }
    }
};

// The mimeapps.list files, most important first.
QStringList MimeAppsLists()
{
    QStringList desktops;
    // With XDG_CURRENT_DESKTOP "ubuntu:GNOME", each folder is tried for ubuntu-mimeapps.list,
    // gnome-mimeapps.list, then mimeapps.list. Config folders come before the data folders.
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops.append(name.toLower() + QStringLiteral("-mimeapps.list"));
    desktops.append(QStringLiteral("mimeapps.list"));
    QStringList lists;
    for (const QString& config : BaseDirectories("XDG_CONFIG_HOME", QStringLiteral("/.config"), "XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        for (const QString& name : desktops)
            lists.append(config + QLatin1Char('/') + name);
    for (const QString& data : DataDirectories())
        for (const QString& name : desktops)
            lists.append(data + QStringLiteral("/applications/") + name);
    return lists;
}

} // namespace

std::vector<TDesktopApplication> DesktopApplicationsFor(const QString& mimeType)
{
    const TEntries entries;
    QStringList types{mimeType};
    // The exact type comes first, then its ancestors from Qt's MIME database; an unknown type is
    // searched on its own.
    if (const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType); type.isValid())
        types += type.allAncestors();
    QStringList chosen;
    QSet<QString> removed;
    // Adds an id only when an entry exists, it is not removed and it is not yet chosen, so an id
    // keeps the first place it earns.
    auto take = [&](const QString& id) {
        if (entries.ById.contains(id) && !removed.contains(id) && !chosen.contains(id))
            chosen.append(id);
    };
    std::vector<std::unique_ptr<TKeyFile>> lists;
    for (const QString& list : MimeAppsLists())
        lists.push_back(std::make_unique<TKeyFile>(list));
    for (const QString& type : types) {
        // A removal in one file hides the association only in less important files.
        for (const auto& list : lists) {
            for (const char* group : {"Default Applications", "Added Associations"})
                for (const QString& id : list->List(group, type))
                    take(id);
            // Collected after this file's own defaults and additions, so a removal hides the id in
            // every later file for this type and in all files for later types.
            for (const QString& id : list->List("Removed Associations", type))
                removed.insert(id);
        }
        // After the lists, entries that declare the type follow in folder-then-name order.
        for (const QString& id : entries.Order)
            if (entries.TypesById.value(id).contains(type))
                take(id);
    }
    std::vector<TDesktopApplication> applications;
    for (const QString& id : chosen)
        applications.push_back(entries.ById.value(id));
    return applications;
}

QStringList ApplicationCommand(const TDesktopApplication& application, const QString& path)
{
    const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QStringList command;
    bool named = false;
    for (const QString& word : SplitDesktopExecWords(application.Exec)) {
        // A whole-word file code becomes exactly one argument, even when the path holds spaces.
        if (word == QLatin1String("%f") || word == QLatin1String("%F") || word == QLatin1String("%u") || word == QLatin1String("%U")) {
            command.append(word.at(1).toLower() == QLatin1Char('f') ? path : url);
            named = true;
            continue;
        }
        if (word == QLatin1String("%i")) {
            // %i expands to two arguments, or to none without an icon.
            if (!application.Icon.isEmpty())
                command += {QStringLiteral("--icon"), application.Icon};
            continue;
        }
        QString argument;
        for (qsizetype i = 0; i < word.size(); ++i) {
            // A "%" at the end of a word is kept as it is.
            if (word[i] != QLatin1Char('%') || i + 1 == word.size()) {
                argument += word[i];
                continue;
            }
            switch (word[++i].unicode()) {
            case '%': argument += QLatin1Char('%'); break;
            case 'c': argument += application.Name; break;
            case 'k': argument += application.File; break;
            // Inside a word the value is spliced in, so --file=%f becomes --file= followed by the
            // path.
            case 'f': case 'F': argument += path; named = true; break;
            case 'u': case 'U': argument += url; named = true; break;
            default: break; // deprecated and unknown codes are dropped
            }
        }
        // A word made only of dropped codes is left out, while an empty word stays an empty
        // argument.
        if (argument.isEmpty() && !word.isEmpty())
            continue; // only dropped codes: no argument at all
        command.append(argument);
    }
    // An Exec without any file code still gets the path as its last argument.
    if (!named && !command.isEmpty())
        command.append(path);
    if (application.InTerminal && !command.isEmpty())
        command = QStringList{TerminalEmulator(), QStringLiteral("-e")} + command;
    return command;
}

} // namespace kelvane
