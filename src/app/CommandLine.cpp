/*
 * Turns the program's arguments into a TCommandLineRun that the caller carries out. TInterpreter
 * reads them left to right: each recognized switch is applied, and every other argument becomes a
 * path to scan or an option override. Output switches build up a pending post-processing record,
 * FPost, that each later path copies into its scan step. After /OPEN, outputs become immediate
 * export steps for that report until a path follows. Free functions decide when to quit, parse the
 * file search's own switches, stamp output names with date and time, and give the help text.
 */
#include "CommandLine.h"

#include <QRegularExpression>
#include <optional>

namespace kelvane {
namespace {

// Switches that take the next argument as their value.
const QStringList& ValueSwitches()
{
    // An argument in this list or in PlainSwitches is a switch. Any other argument is a path or an
    // option override. A switch here takes the next argument as its value, unless that argument is
    // itself a switch.
    static const QStringList list = {
        QStringLiteral("/SETADMINFLAG"), QStringLiteral("/EXCEL"),     QStringLiteral("/XML"),
        QStringLiteral("/SAVE"),         QStringLiteral("/HTML"),      QStringLiteral("/COMPARE"),
        QStringLiteral("/PIECHART"),     QStringLiteral("/CHART"),     QStringLiteral("/BARCHART"),
        QStringLiteral("/EMAIL"),        QStringLiteral("/EXPAND"),    QStringLiteral("/EXTENSIONSLIST"),
        QStringLiteral("/USERSLIST"),    QStringLiteral("/TITLE"),     QStringLiteral("/FILTER"),
        QStringLiteral("/EXCLUDE"),      QStringLiteral("/OPEN"),      QStringLiteral("/LISTSEPARATOR"),
        QStringLiteral("/NCDU"),
    };
    return list;
}

// Switches without a value. The /SEARCH forms are listed so that SwitchOf recognizes them and Run
// can stop on them.
const QStringList& PlainSwitches()
{
    static const QStringList list = {
        QStringLiteral("/CONTEXT"),  QStringLiteral("/NONE"),       QStringLiteral("/DATE"),
        QStringLiteral("/PRINT"),    QStringLiteral("/PRINT1"),     QStringLiteral("/NOGUI"),
        QStringLiteral("/RESTRICTED"), QStringLiteral("/FILELIST"), QStringLiteral("/SEARCH"),
        QStringLiteral("/SEARCH:START"), QStringLiteral("/SEARCH:INTERNET"), QStringLiteral("/HELP"),
        QStringLiteral("/VERSION"),  QStringLiteral("/KEEPFILES"),
    };
    return list;
}

// An argument written as a switch: "/XML" for "/xml", "-xml" or "--xml".
QString SwitchForm(const QString& argument)
{
    // Only the prefix is rewritten, so "--Xml" and "-xml" both become "/XML". Anything else, paths
    // included, is only upper-cased, which is harmless because the result is used for list lookups
    // only.
    QString s = argument;
    if (s.startsWith(QLatin1String("--")))
        s = QLatin1Char('/') + s.mid(2);
    else if (s.startsWith(QLatin1Char('-')))
        s = QLatin1Char('/') + s.mid(1);
    return s.toUpper();
}

// The switch an argument names, or empty.
QString SwitchOf(const QString& argument)
{
    // The result is empty for "/GroupUsers" or "/home/me/x", since neither is in a switch list.
    const QString s = SwitchForm(argument);
    if (ValueSwitches().contains(s) || PlainSwitches().contains(s))
        return s;
    return {};
}

// The switches of the file search.
const QStringList& SearchSwitches()
{
    // /MOVETO and /MOVETOZIP appear only here, so the main interpreter treats them as paths or
    // overrides.
    static const QStringList list = {
        QStringLiteral("/SEARCH"), QStringLiteral("/SEARCH:START"), QStringLiteral("/SEARCH:INTERNET"),
        QStringLiteral("/SAVE"),   QStringLiteral("/MOVETO"),       QStringLiteral("/MOVETOZIP"),
        QStringLiteral("/FILTER"), QStringLiteral("/NOGUI"),        QStringLiteral("/RESTRICTED"),
        QStringLiteral("/NONE"),
    };
    return list;
}

bool IsBooleanLiteral(const QString& text)
{
    // The check trims and ignores case: " Yes " and "FALSE" match, "on" does not.
    static const QStringList literals = {QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("1"),
                                         QStringLiteral("0"),    QStringLiteral("yes"),   QStringLiteral("no")};
    return literals.contains(text.trimmed().toLower());
}

QString FolderOf(const QString& file)
{
    // Only '/' separates folders. "out/r.xml" gives "out". "r.xml" gives empty, and so does
    // "/r.xml", because the slash at index 0 fails the > 0 test, so no root folder is ever queued
    // for creation.
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? file.left(slash) : QString();
}

// Holds the state of one pass over the arguments. It keeps references to the arguments and the
// context, so it must not outlive them; InterpretCommandLine uses a temporary.
class TInterpreter {
public:
    TInterpreter(const QStringList& args, const TCommandLineContext& context)
        : FArgs(args)
        , FContext(context)
    {
    }

    TCommandLineRun Run()
    {
        // i can move past a value inside the body: PathOrOverride returns the count it consumed,
        // and value switches increment i.
        for (int i = 0; i < FArgs.size(); ++i) {
            const QString& arg = FArgs[i];
            const QString sw = SwitchOf(arg);
            if (sw.isEmpty()) {
                i += PathOrOverride(i);
                continue;
            }
            // Any /SEARCH form ends the interpretation. Arguments after it are not read.
            if (sw.startsWith(QLatin1String("/SEARCH"))) {
                FRun.SearchWindow = true;
                FRun.Errors.append(QStringLiteral("A search command line option was passed to the main module"));
                break;
            }
            // Stops without reading the switch's value or anything after it.
            if (sw == QLatin1String("/SETADMINFLAG")) {
                FRun.SetAdminFlag = true;
                break;
            }
            if (!ValueSwitches().contains(sw)) {
                PlainSwitch(sw);
                continue;
            }
            // The value is missing when there is no next argument or the next one is itself a
            // switch. That switch is then not consumed and is read normally on the next turn.
            if (i + 1 >= FArgs.size() || !SwitchOf(FArgs[i + 1]).isEmpty()) {
                FRun.Errors.append(QStringLiteral("Missing value for %1").arg(sw));
                continue;
            }
            const QString value = FArgs[i + 1];
            ++i;
            // A refused value is consumed but changes nothing besides the error list.
            if (const QString error = ValueError(sw, value); !error.isEmpty())
                FRun.Errors.append(error);
            else if (sw == QLatin1String("/EXPAND"))
                Expand(value);
            else
                ValueSwitch(sw, value);
        }
        return FRun;
    }

private:
    void PlainSwitch(const QString& sw)
    {
        if (sw == QLatin1String("/CONTEXT"))
            FRun.ContextFlag = true;
        else if (sw == QLatin1String("/DATE"))
            FDateStamp = true;
        else if (sw == QLatin1String("/PRINT") || sw == QLatin1String("/PRINT1")) {
            TPostProcessInformation one;
            one.PrintFirstLevelOnly = sw == QLatin1String("/PRINT1");
            Output(TPostProcessInformation::ppPrint, one, [&](TPostProcessInformation& p) {
                p.PrintFirstLevelOnly = one.PrintFirstLevelOnly;
            });
        } else if (sw == QLatin1String("/NOGUI"))
            FRun.NoWindow = true;
        else if (sw == QLatin1String("/RESTRICTED"))
            FRun.Restricted = true;
        else if (sw == QLatin1String("/KEEPFILES"))
            FPost.KeepFiles = true;
        else if (sw == QLatin1String("/FILELIST")) {
            // Unlike other outputs, this does not go through Output. Unattended stays unset, and a
            // repeated /FILELIST before a path only sets the same flag again.
            FRun.ShowErrorsOff = true;
            Add(TCommandStep::ClearClipboard);
            if (FReport >= 0)
                ExportNow(TPostProcessInformation::ppFileList, {});
            else
                FPost.Flags |= TPostProcessInformation::ppFileList;
        } else if (sw == QLatin1String("/HELP"))
            FRun.ShowHelp = true;
        else if (sw == QLatin1String("/VERSION"))
            FRun.ShowVersion = true;
        // /NONE: a placeholder
    }

    // "n" levels or "nMB": a number of at least 0.
    static std::optional<int> ExpandValue(const QString& value, bool* megabytes)
    {
        // Example: " 5 mb " becomes "5 MB", is marked as megabytes, and parses to 5. "-1" and "x"
        // give nullopt.
        const QString upper = value.trimmed().toUpper();
        *megabytes = upper.endsWith(QLatin1String("MB"));
        bool ok = false;
        const int number = (*megabytes ? upper.chopped(2).trimmed() : upper).toInt(&ok);
        if (!ok || number < 0)
            return std::nullopt;
        return number;
    }

    // What is wrong with a switch's value, or empty.
    static QString ValueError(const QString& sw, const QString& value)
    {
        // Used both to refuse a value in Run and, for /EXPAND, to check before Expand parses it
        // again.
        const QString invalid = QStringLiteral("Invalid value \"%1\" for %2").arg(value, sw);
        if (sw == QLatin1String("/EXPAND")) {
            bool megabytes = false;
            return ExpandValue(value, &megabytes) ? QString() : invalid;
        }
        if (sw == QLatin1String("/LISTSEPARATOR")) {
            // Example: ";" and "|" pass. "ab", "\"", "x", "7" and a line break are refused.
            if (value.size() != 1 || value == QLatin1String("\"") || value.at(0).isLetterOrNumber() || value.at(0) == QLatin1Char('\r')
                || value.at(0) == QLatin1Char('\n'))
                return invalid + QStringLiteral(": one character that is neither a quote, a letter, a digit nor a line break");
            return {};
        }
        // Every other value but a title or a pattern list names a file or an address.
        if (value.trimmed().isEmpty() && sw != QLatin1String("/TITLE") && sw != QLatin1String("/FILTER")
            && sw != QLatin1String("/EXCLUDE"))
            return QStringLiteral("Missing value for %1").arg(sw);
        return {};
    }

    void Expand(const QString& value)
    {
        bool megabytes = false;
        // Run has already validated the value, so the fallback 0 is not reached from there.
        // Example: "200MB" sets level 99 and threshold 200; "3" sets level 3 and leaves the
        // threshold.
        const int number = ExpandValue(value, &megabytes).value_or(0);
        if (megabytes) {
            FRun.ExpandLevel = 99;
            FRun.ExpandThreshold = number;
        } else {
            FRun.ExpandLevel = number;
        }
    }

    void ValueSwitch(const QString& sw, const QString& value)
    {
        using P = TPostProcessInformation;
        if (sw == QLatin1String("/EXCEL"))
            FileOutput(P::ppExcel, value, EStampStyle::A, &P::ExcelFile);
        else if (sw == QLatin1String("/XML")) {
            // After /OPEN, an XML or ncdu export also asks the program to quit once done.
            FileOutput(P::ppXml, value, EStampStyle::A, &P::XmlFile);
            if (FReport >= 0)
                FRun.QuitRequested = true;
        } else if (sw == QLatin1String("/NCDU")) {
            FileOutput(P::ppNcdu, value, EStampStyle::A, &P::NcduFile);
            if (FReport >= 0)
                FRun.QuitRequested = true;
        } else if (sw == QLatin1String("/SAVE"))
            FileOutput(P::ppText, value, EStampStyle::B, &P::TextFile);
        else if (sw == QLatin1String("/HTML"))
            FileOutput(P::ppHtml, value, EStampStyle::B, &P::HtmlFile);
        else if (sw == QLatin1String("/COMPARE")) {
            // After /OPEN, the comparison is an immediate step for that report. Otherwise it is
            // pending for later paths; a second /COMPARE before a path replaces the file, since
            // CompareFile holds one name.
            if (FReport >= 0) {
                TCommandStep& step = Add(TCommandStep::CompareNow);
                step.Path = value;
                step.Report = FReport;
                FRun.ReportLoaded = true;
            } else {
                FPost.Flags |= P::ppCompare;
                FPost.CompareFile = value;
                FRun.Unattended = true;
                FRun.ShowErrorsOff = true;
            }
        } else if (sw == QLatin1String("/PIECHART") || sw == QLatin1String("/CHART") || sw == QLatin1String("/BARCHART")) {
            const bool bars = sw == QLatin1String("/BARCHART");
            // The chart form step is added before the output. /CHART draws the same pie as
            // /PIECHART.
            Add(TCommandStep::ChartForm).Value = bars ? QStringLiteral("bar") : QStringLiteral("pie");
            FileOutput(P::ppChart, value, EStampStyle::B, &P::ChartFile, [bars](P& p) { p.BarChart = bars; });
        } else if (sw == QLatin1String("/EMAIL")) {
            TPostProcessInformation one;
            one.MailTo = value.toLocal8Bit();
            Output(P::ppEmail, one, [&](P& p) { p.MailTo = one.MailTo; });
        } else if (sw == QLatin1String("/EXTENSIONSLIST")) {
            // The option step comes before the output, so it is already applied when the list is
            // written.
            SetOption(QStringLiteral("GroupExtensions"), QStringLiteral("true"));
            FileOutput(P::ppExtensionsList, value, EStampStyle::A, &P::ExtensionsFile);
        } else if (sw == QLatin1String("/USERSLIST")) {
            SetOption(QStringLiteral("GroupUsers"), QStringLiteral("true"));
            FileOutput(P::ppUsersList, value, EStampStyle::A, &P::UsersFile);
        } else if (sw == QLatin1String("/TITLE"))
            FRun.Title = value;
        else if (sw == QLatin1String("/FILTER")) {
            Add(TCommandStep::SetIncludePatterns).Value = value;
        } else if (sw == QLatin1String("/EXCLUDE")) {
            Add(TCommandStep::SetExcludePatterns).Value = value;
        } else if (sw == QLatin1String("/OPEN")) {
            Add(TCommandStep::OpenReport).Path = value;
            FRun.ReportLoaded = true;
            // Outputs that follow belong to this report, until a path is given.
            FReport = FReportsOpened++;
        } else if (sw == QLatin1String("/LISTSEPARATOR")) {
            // ValueError guaranteed exactly one character.
            FRun.ListSeparator = value.at(0);
        }
    }

    void FileOutput(uint16_t flag, const QString& file, EStampStyle style, QString TPostProcessInformation::*member,
                    const std::function<void(TPostProcessInformation&)>& more = {})
    {
        // The stamp is applied only if /DATE came earlier. Each folder of an output name is queued
        // for creation once, however many outputs share it.
        const QString name = FDateStamp ? StampFileName(file, style, FContext.Now()) : file;
        const QString folder = FolderOf(name);
        if (!folder.isEmpty() && !FRun.FoldersToCreate.contains(folder))
            FRun.FoldersToCreate.append(folder);
        TPostProcessInformation one;
        one.*member = name;
        if (more)
            more(one);
        // The name and any extra fields are set both in the one-entry record, used for immediate
        // exports and repeats, and in FPost through the fill lambda.
        Output(flag, one, [&](TPostProcessInformation& p) {
            p.*member = name;
            if (more)
                more(p);
        });
    }

    // An output for the report just opened, or for the paths that follow.
    // A kind asked for twice is written twice.
    template <typename Fill>
    void Output(uint16_t flag, const TPostProcessInformation& one, Fill fill)
    {
        // Every output routed here makes the run unattended with error dialogs off, whichever
        // branch follows.
        FRun.Unattended = true;
        FRun.ShowErrorsOff = true;
        if (FReport >= 0) {
            ExportNow(flag, one);
            return;
        }
        // If the kind is already pending, the repeat keeps its own settings in More, carrying only
        // its own flag, instead of overwriting the first.
        if (FPost.Flags & flag) {
            TPostProcessInformation again = one;
            again.Flags = flag;
            FPost.More.push_back(again);
            return;
        }
        FPost.Flags |= flag;
        fill(FPost);
    }

    void ExportNow(uint16_t flag, TPostProcessInformation one)
    {
        // Flags keeps only this kind, even if the caller's record had others set.
        one.Flags = flag;
        TCommandStep& step = Add(TCommandStep::ExportNow);
        step.PostProcessing = one;
        step.Report = FReport;
    }

    TCommandStep& Add(TCommandStep::EKind kind)
    {
        TCommandStep step;
        step.Kind = kind;
        FRun.Steps.append(step);
        // Returns a reference into Steps. Callers fill it at once, since a later append may move
        // the list's storage.
        return FRun.Steps.back();
    }

    void SetOption(const QString& name, const QString& value)
    {
        // Both name and value travel as text; the step is applied later by whoever carries out the
        // run.
        TCommandStep& step = Add(TCommandStep::SetOption);
        step.Name = name;
        step.Value = value;
    }

    // Returns how many further arguments were consumed.
    int PathOrOverride(int i)
    {
        // A blank argument is an error and consumes nothing.
        const QString& arg = FArgs[i];
        if (arg.trimmed().isEmpty()) {
            FRun.Errors.append(QStringLiteral("An empty path was given"));
            return 0;
        }
        // Without a PathExists callback, nothing counts as existing.
        const bool exists = FContext.PathExists && FContext.PathExists(arg);
        if (!exists && arg.startsWith(QLatin1Char('-'))) {
            FRun.Errors.append(QStringLiteral("Unknown switch %1").arg(arg));
            return 0;
        }
        const QString name = arg.mid(1);
        // An argument is a path if it exists. Otherwise it is a path if it does not name an option
        // and either lacks a leading '/' or has two or more slashes: "/home/me" is a path,
        // "/GroupUsers" is an override. A one-slash name that is no option, such as "/Foo", still
        // falls through to the override branch.
        const bool isOption = arg.startsWith(QLatin1Char('/')) && FContext.IsOption && FContext.IsOption(name);
        if (exists || (!isOption && (!arg.startsWith(QLatin1Char('/')) || arg.count(QLatin1Char('/')) >= 2))) {
            ScanPath(arg);
            return 0;
        }
        // An option override: "/Name value"
        const bool hasNext = i + 1 < FArgs.size();
        const QString next = hasNext ? FArgs[i + 1] : QString();
        // A boolean option consumes the next argument only if it is a boolean literal. Example:
        // "/GroupUsers no" gives "no" and consumes 1. "/GroupUsers /home/x" gives "true", and the
        // path is read next.
        if (FContext.IsBooleanOption && FContext.IsBooleanOption(name)) {
            if (hasNext && IsBooleanLiteral(next)) {
                SetOption(name, next);
                return 1;
            }
            SetOption(name, QStringLiteral("true"));
            return 0;
        }
        // A non-boolean override takes the next argument whatever it is, path or text, unless it
        // is a switch or absent; then the value is "true".
        if (!hasNext || !SwitchOf(next).isEmpty()) {
            SetOption(name, QStringLiteral("true"));
            return 0;
        }
        SetOption(name, next);
        return 1;
    }

    void ScanPath(const QString& path)
    {
        TCommandStep& step = Add(TCommandStep::ScanPath);
        step.Path = path;
        // The step copies the pending outputs and the title as they stand now. FPost is not
        // cleared, so the same outputs also apply to every later path.
        step.PostProcessing = FPost;
        step.Title = FRun.Title;
        FReport = -1;
        // A path with '*' or '?' leaves ContextFlag and NoPathsGiven as they were. Any other path
        // clears both.
        if (!path.contains(QLatin1Char('*')) && !path.contains(QLatin1Char('?'))) {
            FRun.ContextFlag = false;
            FRun.NoPathsGiven = false;
        }
    }

    const QStringList& FArgs;
    const TCommandLineContext& FContext;
    // FRun is the result being built, and FPost holds the outputs pending for paths still to come.
    TCommandLineRun FRun;
    TPostProcessInformation FPost;
    // Set by /DATE, it affects only output switches read after it.
    bool FDateStamp = false;
    int FReportsOpened = 0;
    int FReport = -1; // the /OPEN that outputs belong to, while no path followed it
};

} // namespace

TCommandLineRun InterpretCommandLine(const QStringList& arguments, const TCommandLineContext& context)
{
    return TInterpreter(arguments, context).Run();
}

QString StampFileName(const QString& name, EStampStyle style, const QDateTime& now)
{
    // The stamp goes before the last dot of the file part, or at the end if that part has no dot.
    // Example: "out/r.xml" gives "out/r" + stamp + ".xml", while "dir.v2/report" gets the stamp
    // appended.
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const int split = dot > slash ? dot : int(name.size());
    const QString stamp = now.toString(style == EStampStyle::A ? QStringLiteral("_yy-MM-dd_hhmm") : QStringLiteral("_yyMMdd-hhmm"));
    return name.left(split) + stamp + name.mid(split);
}

bool QuitAfterArguments(const TCommandLineRun& run, bool anyRootScanning, bool anyRootPresent)
{
    // Help, version and /SETADMINFLAG quit before anything else is considered.
    if (run.SetAdminFlag || run.ShowHelp || run.ShowVersion)
        return true;
    if (anyRootScanning)
        return false;
    // /CONTEXT with no root present quits. A context path without wildcards would have cleared
    // ContextFlag in ScanPath.
    if (run.ContextFlag && !anyRootPresent)
        return true; // nothing given, nothing chosen
    return run.NoWindow || run.QuitRequested;
}

bool QuitAfterScan(const TCommandLineRun& run, uint16_t rootFlags, bool anyRootScanning)
{
    if (anyRootScanning)
        return false;
    if (run.NoWindow || run.QuitRequested)
        return true;
    // Once no root is scanning, the program quits if any output flag is set. Flags equal to
    // ppCompare alone, or no flags, keep it running.
    return rootFlags != 0 && rootFlags != TPostProcessInformation::ppCompare;
}

bool HasSearchSwitch(const QStringList& arguments)
{
    // "-search:start" matches. "/SEARCHX" does not, because SwitchOf requires membership in a
    // list.
    for (const QString& a : arguments)
        if (SwitchOf(a).startsWith(QLatin1String("/SEARCH")))
            return true;
    return false;
}

TSearchCommandLine InterpretSearchCommandLine(const QStringList& arguments,
                                              const std::function<bool(const QString&)>& pathExists)
{
    TSearchCommandLine run;
    bool start = false;
    bool internet = false;
    // Only the search's own switches count here, for instance when deciding whether a /SAVE value
    // is missing.
    auto isSwitch = [](const QString& argument) { return SearchSwitches().contains(SwitchForm(argument)); };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const QString sw = SwitchForm(argument);
        if (SearchSwitches().contains(sw)) {
            if (sw == QLatin1String("/SEARCH:START"))
                start = true;
            else if (sw == QLatin1String("/SEARCH:INTERNET"))
                internet = true;
            else if (sw == QLatin1String("/NOGUI"))
                run.NoWindow = true;
            else if (sw == QLatin1String("/RESTRICTED"))
                run.Restricted = true;
            else if (sw == QLatin1String("/FILTER")) {
                // The patterns up to the next switch or path.
                run.Filter = true;
                // Patterns are collected until an empty argument or one starting with '/' or '-'.
                // So "/FILTER *.tmp /home/x" takes "*.tmp" and leaves the path.
                while (i + 1 < arguments.size() && !arguments[i + 1].isEmpty() && !arguments[i + 1].startsWith(QLatin1Char('/'))
                       && !arguments[i + 1].startsWith(QLatin1Char('-')))
                    run.FilterPatterns.append(arguments[++i]);
                if (run.FilterPatterns.isEmpty())
                    run.Errors.append(QStringLiteral("Missing value for /FILTER"));
            } else if (sw == QLatin1String("/SAVE") || sw == QLatin1String("/MOVETO") || sw == QLatin1String("/MOVETOZIP")) {
                if (i + 1 >= arguments.size() || arguments[i + 1].trimmed().isEmpty() || isSwitch(arguments[i + 1])) {
                    run.Errors.append(QStringLiteral("Missing value for %1").arg(sw));
                    continue;
                }
                const QString value = arguments[++i];
                // A later /SAVE replaces the results file. /MOVETO and /MOVETOZIP share one
                // target, and the last one given decides both the target and the ZIP choice.
                if (sw == QLatin1String("/SAVE")) {
                    run.ResultsFile = value;
                } else {
                    run.MoveTarget = value;
                    run.MoveToZip = sw == QLatin1String("/MOVETOZIP");
                }
            }
            continue;
        }
        if (argument.trimmed().isEmpty()) {
            run.Errors.append(QStringLiteral("An empty path was given"));
        } else if (ValueSwitches().contains(sw) || PlainSwitches().contains(sw)) {
            run.Errors.append(QStringLiteral("%1 is no switch of the file search").arg(argument));
        } else if (argument.endsWith(QLatin1String("xml"), Qt::CaseInsensitive)
                   && !(argument.startsWith(QLatin1Char('-')) && !pathExists(argument))) {
            run.OptionsFiles.append(argument);
        } else if (pathExists(argument) || (argument.startsWith(QLatin1Char('/')) && argument.count(QLatin1Char('/')) >= 2)) {
            run.Paths.append(argument);
        } else if (argument.startsWith(QLatin1Char('/')) || argument.startsWith(QLatin1Char('-'))) {
            run.Errors.append(QStringLiteral("Unknown switch %1").arg(argument));
        } else {
            run.Paths.append(argument);
        }
    }
    // Internet takes precedence over Start. Without either, the mode is Wait.
    run.Mode = internet ? TSearchCommandLine::Internet : start ? TSearchCommandLine::Start : TSearchCommandLine::Wait;
    return run;
}

QString CommandLineHelp()
{
    // The text is fixed. A switch added to the lists above, or given new handling, needs its line
    // here changed to match.
    return QStringLiteral(
        "Usage: dromlet [switches] [paths]\n"
        "\n"
        "Scans the given folders and shows where the disk space went. Switches are\n"
        "case-insensitive and may start with /, - or --. Output switches apply to the\n"
        "paths that follow them.\n"
        "\n"
        "Outputs (written when the scan of each later path has finished):\n"
        "  /XML file             XML report (stamp style A with /DATE)\n"
        "  /NCDU file            ncdu export, which \"ncdu -f file\" opens (stamp style A)\n"
        "  /KEEPFILES            the scans of later paths keep every file they list for\n"
        "                        /NCDU, which then need not list the folders again\n"
        "                        (faster; memory grows with the number of files)\n"
        "  /SAVE file            text report; .csv writes CSV (stamp style B)\n"
        "  /HTML file            HTML report (stamp style B)\n"
        "  /EXCEL file           spreadsheet report (stamp style A)\n"
        "  /PIECHART file, /CHART file, /BARCHART file\n"
        "                        chart image (.png, .bmp, .jpg) (stamp style B)\n"
        "  /EXTENSIONSLIST file  extension list; turns GroupExtensions on (style A)\n"
        "  /USERSLIST file       owner list; turns GroupUsers on (style A)\n"
        "  /PRINT, /PRINT1       print the report (first level only with /PRINT1)\n"
        "  /EMAIL address        send the report by e-mail\n"
        "  /FILELIST             list of files of all roots to the clipboard\n"
        "                        (and to standard output without a display)\n"
        "  /COMPARE file         compare with a stored XML report\n"
        "\n"
        "Control:\n"
        "  /NOGUI                no window; ends by itself when the work is done\n"
        "  /DATE                 stamp later output names with the date and time\n"
        "  /EXPAND n | nMB       open n tree levels, or all folders over n MB\n"
        "  /TITLE text           title of the roots of later paths\n"
        "  /FILTER patterns      count only matching files (e.g. \"*.iso *.img\")\n"
        "  /EXCLUDE patterns     leave matching files and folders out\n"
        "  /OPEN file            load an XML report or an ncdu export (also compressed\n"
        "                        with zstd or gzip) instead of scanning\n"
        "  /LISTSEPARATOR c      separator of lists and CSV files\n"
        "  /RESTRICTED           restricted mode (folders from $KELVANE only)\n"
        "  /CONTEXT folder       scan a folder from the file manager's menu\n"
        "  /SETADMINFLAG file    accepted for compatibility; does nothing\n"
        "  /NONE                 placeholder, ignored\n"
        "  /<Option> [value]     set an option for this run only, e.g.\n"
        "                        /MaximumThreads 4, /GroupUsers, /Media2\\IncludeHeader false\n"
        "  --help, --version\n"
        "\n"
        "File search (instead of a scan):\n"
        "  /SEARCH:Start         search the given folders at once and check every result\n"
        "  /SEARCH:Internet      search browser caches only and delete what is found\n"
        "  /SEARCH               open the search (without a window: use /SEARCH:Start)\n"
        "  /SAVE file            save the checked results (.csv writes CSV)\n"
        "  /MOVETO folder        move the checked results below folder (\"Trash\": to the\n"
        "                        trash; a .zip name: into that archive)\n"
        "  /MOVETOZIP file       move the checked results into a ZIP archive\n"
        "  /FILTER patterns      temporary files by these patterns only\n"
        "  options.xml           criteria from a saved search-options file\n"
        "  The criteria are the search's settings (\"FileSearch\" in the settings file).\n"
        "\n"
        "An argument that names an existing file or folder is a path; \"/name\" that\n"
        "names an option is an override; any other argument with a second \"/\" is a\n"
        "path.\n"
        "\n"
        "Exit status: 0 when every root was scanned (every path searched) and every\n"
        "output written (every file moved), 1 when a root, an output or a file failed,\n"
        "2 for a command-line error.\n");
}

} // namespace kelvane
