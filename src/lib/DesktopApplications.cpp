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

namespace kelvane {

namespace {

QStringList BaseDirectories(const char* homeVariable, const QString& homeDefault, const char* listVariable, const QString& listDefault)
{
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

// The string escapes of desktop entries: \s \n \t \r \\ (others kept).
QString Unescaped(const QString& value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            text += c;
            continue;
        }
        const QChar next = value[++i];
        static const QHash<QChar, QChar> escapes{{QLatin1Char('s'), QLatin1Char(' ')}, {QLatin1Char('n'), QLatin1Char('\n')},
                                                 {QLatin1Char('t'), QLatin1Char('\t')}, {QLatin1Char('r'), QLatin1Char('\r')},
                                                 {QLatin1Char('\\'), QLatin1Char('\\')}};
        if (const auto it = escapes.find(next); it != escapes.end())
            text += *it;
        else
            text += QLatin1Char('\\') + next;
    }
    return text;
}

// The keys of one group of a desktop entry or mimeapps.list file.
using TGroups = QHash<QString, QHash<QString, QString>>;

TGroups ReadKeyFile(const QString& path)
{
    TGroups groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QString group;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && !group.isEmpty())
            groups[group].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return groups;
}

QStringList ListValue(const QString& value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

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
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                if (seen.contains(id))
                    continue;
                seen.insert(id); // also a hidden one hides the system's entry
                const auto keys = ReadKeyFile(path).value(QStringLiteral("Desktop Entry"));
                const QString tryExec = Unescaped(keys.value(QStringLiteral("TryExec")));
                if (keys.value(QStringLiteral("Type")) != QLatin1String("Application") || keys.value(QStringLiteral("Hidden")) == QLatin1String("true")
                    || keys.value(QStringLiteral("Exec")).isEmpty()
                    || (!tryExec.isEmpty() && QStandardPaths::findExecutable(tryExec).isEmpty() && !QFileInfo(tryExec).isExecutable()))
                    continue;
                const bool inTerminal = keys.value(QStringLiteral("Terminal")) == QLatin1String("true");
                if (inTerminal && TerminalEmulator().isEmpty())
                    continue;
                ById.insert(id, {id, path, Unescaped(keys.value(QStringLiteral("Name"))), Unescaped(keys.value(QStringLiteral("Icon"))),
                                 Unescaped(keys.value(QStringLiteral("Exec"))), inTerminal});
                TypesById.insert(id, ListValue(keys.value(QStringLiteral("MimeType"))));
                Order.append(id);
            }
        }
    }
};

// The mimeapps.list files, most important first.
QStringList MimeAppsLists()
{
    QStringList desktops;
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
    if (const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType); type.isValid())
        types += type.allAncestors();
    QStringList chosen;
    QSet<QString> removed;
    auto take = [&](const QString& id) {
        if (entries.ById.contains(id) && !removed.contains(id) && !chosen.contains(id))
            chosen.append(id);
    };
    for (const QString& type : types) {
        // A removal in one file hides the association only in less important files.
        for (const QString& list : MimeAppsLists()) {
            const TGroups groups = ReadKeyFile(list);
            for (const char* group : {"Default Applications", "Added Associations"})
                for (const QString& id : ListValue(groups.value(QLatin1String(group)).value(type)))
                    take(id);
            for (const QString& id : ListValue(groups.value(QStringLiteral("Removed Associations")).value(type)))
                removed.insert(id);
        }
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
        if (word == QLatin1String("%f") || word == QLatin1String("%F") || word == QLatin1String("%u") || word == QLatin1String("%U")) {
            command.append(word.at(1).toLower() == QLatin1Char('f') ? path : url);
            named = true;
            continue;
        }
        if (word == QLatin1String("%i")) {
            if (!application.Icon.isEmpty())
                command += {QStringLiteral("--icon"), application.Icon};
            continue;
        }
        QString argument;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] != QLatin1Char('%') || i + 1 == word.size()) {
                argument += word[i];
                continue;
            }
            switch (word[++i].unicode()) {
            case '%': argument += QLatin1Char('%'); break;
            case 'c': argument += application.Name; break;
            case 'k': argument += application.File; break;
            case 'f': case 'F': argument += path; named = true; break;
            case 'u': case 'U': argument += url; named = true; break;
            default: break; // deprecated and unknown codes are dropped
            }
        }
        if (argument.isEmpty() && !word.isEmpty())
            continue; // only dropped codes: no argument at all
        command.append(argument);
    }
    if (!named && !command.isEmpty())
        command.append(path);
    if (application.InTerminal && !command.isEmpty())
        command = QStringList{TerminalEmulator(), QStringLiteral("-e")} + command;
    return command;
}

} // namespace kelvane
