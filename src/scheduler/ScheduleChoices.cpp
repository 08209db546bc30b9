/*
 * Turns the scheduler dialog's choices into the program's command line and checks them. Pieces
 * fixes the order and form of each switch once. Arguments and ParameterText only render that list,
 * as separate words or as one text with values quoted. ParameterTextOf renders a stored argument
 * list the same way without the choices, and SplitParameterText reads such a text back into words.
 */
#include "ScheduleChoices.h"

namespace kelvane {
namespace {

// A piece of the command line: the switch and, unless it stands alone, its value.
struct TPiece {
    QString Switch;
    QString Value;
    bool HasValue = false;
    // Set false only for the /EXPAND value, which ParameterText writes without quotation marks.
    bool Quoted = true;
};

std::vector<TPiece> Pieces(const TScheduleChoices& c)
{
    std::vector<TPiece> pieces;
    auto flag = [&](const TScheduleChoices::TFileChoice& choice, const char* name) {
        if (choice.Ticked)
            pieces.push_back({QLatin1String(name), {}, false, true});
    };
    auto valued = [&](const TScheduleChoices::TFileChoice& choice, const char* name) {
        // A ticked choice whose text is only blanks adds nothing, not even its switch;
        // ValidationMessage reports that case.
        if (choice.Ticked && !choice.Text.trimmed().isEmpty())
            pieces.push_back({QLatin1String(name), choice.Text.trimmed(), true, true});
    };
    flag(c.Archive, "/ARCHIVEBITFILESONLY");
    valued(c.Compare, "/COMPARE");
    flag(c.Date, "/DATE");
    valued(c.Exclude, "/EXCLUDE");
    if (c.Expand) {
        // The size in MB wins over the level count: ExpandMB "50" gives /EXPAND 50MB. With neither
        // filled in, /EXPAND is left out even though Expand is ticked.
        if (!c.ExpandMB.trimmed().isEmpty())
            pieces.push_back({QStringLiteral("/EXPAND"), c.ExpandMB.trimmed() + QStringLiteral("MB"), true, false});
        else if (!c.ExpandLevels.trimmed().isEmpty())
            pieces.push_back({QStringLiteral("/EXPAND"), c.ExpandLevels.trimmed(), true, false});
    }
    if (c.Search) {
        pieces.push_back({c.SearchKind == TScheduleChoices::skStart ? QStringLiteral("/SEARCH:Start") : QStringLiteral("/SEARCH:Internet"), {}, false});
        // The target for found files is only passed along with a search.
        valued(c.MoveTo, "/MOVETO");
    }
    valued(c.Filter, "/FILTER");
    valued(c.BarChart, "/BARCHART");
    valued(c.PieChart, "/PIECHART");
    valued(c.Excel, "/EXCEL");
    valued(c.ExtensionList, "/EXTENSIONSLIST");
    valued(c.Html, "/HTML");
    if (c.Print)
        pieces.push_back({c.PrintAllPages ? QStringLiteral("/PRINT") : QStringLiteral("/PRINT1"), {}, false});
    valued(c.Text, "/SAVE");
    valued(c.Title, "/TITLE");
    valued(c.UsersList, "/USERSLIST");
    valued(c.Xml, "/XML");
    // The path is a bare value: Arguments adds it as one word and ParameterText quotes it.
    if (!c.Path.trimmed().isEmpty())
        pieces.push_back({{}, c.Path.trimmed(), true, true});
    return pieces;
}

} // namespace

QStringList TScheduleChoices::Arguments() const
{
    QStringList arguments;
    for (const TPiece& p : Pieces(*this)) {
        if (!p.Switch.isEmpty())
            arguments.append(p.Switch);
        if (p.HasValue)
            arguments.append(p.Value);
    }
    return arguments;
}

QString TScheduleChoices::ParameterText() const
{
    QString text;
    for (const TPiece& p : Pieces(*this)) {
        if (!p.Switch.isEmpty())
            text += QLatin1Char(' ') + p.Switch;
        if (p.HasValue)
            text += p.Quoted ? QStringLiteral(" \"%1\"").arg(p.Value) : QLatin1Char(' ') + p.Value;
    }
    return text;
}

QString TScheduleChoices::ValidationMessage(bool triggerChosen) const
{
    auto empty = [](const TFileChoice& c) { return c.Ticked && c.Text.trimmed().isEmpty(); };
    // A search needs no path. The checks then follow in dialog order and the first failure is
    // returned, so a missing export file is reported before a missing trigger.
    if (Path.trimmed().isEmpty() && !Search)
        return QStringLiteral("No path to scan specified!");
    const std::pair<const TFileChoice*, const char*> exports[] = {
        {&Excel, "the Excel file"}, {&Html, "the HTML file"}, {&Text, "the TXT file"}, {&Xml, "the XML file"},
        {&BarChart, "the bar chart"}, {&PieChart, "the pie chart"}, {&ExtensionList, "the statistics on file types"},
        {&UsersList, "the statistics on usernames"}};
    for (const auto& [choice, what] : exports)
        if (empty(*choice))
            return QStringLiteral("No path and filename found to export %1!").arg(QLatin1String(what));
    if (empty(Title))
        return QStringLiteral("No title for the report found!");
    if (Print && !PrintChoiceMade)
        return QStringLiteral("No print option found!");
    if (empty(Compare))
        return QStringLiteral("No saved XML report specified!");
    if (empty(Exclude))
        return QStringLiteral("No pattern to exclude found!");
    if (empty(Filter))
        return QStringLiteral("No pattern to filter found!");
    if (!triggerChosen)
        return QStringLiteral("No time scheduling selected!");
    // Reached only when every ticked text is filled in and a trigger is chosen. A path alone, with
    // no switch at all, is still refused.
    const bool anything = Excel.Ticked || Html.Ticked || Text.Ticked || Xml.Ticked || BarChart.Ticked || PieChart.Ticked
        || ExtensionList.Ticked || UsersList.Ticked || Title.Ticked || Print || Date.Ticked || Archive.Ticked
        || Compare.Ticked || Exclude.Ticked || Expand || Filter.Ticked || Search;
    if (!anything)
        return QStringLiteral("No settings to export or options selected!");
    return {};
}

QString ParameterTextOf(const QStringList& arguments)
{
    static const QStringList switches{"/ARCHIVEBITFILESONLY", "/COMPARE", "/DATE", "/EXCLUDE", "/EXPAND", "/SEARCH:Start",
        "/SEARCH:Internet", "/MOVETO", "/FILTER", "/BARCHART", "/PIECHART", "/EXCEL", "/EXTENSIONSLIST", "/HTML", "/PRINT",
        "/PRINT1", "/SAVE", "/TITLE", "/USERSLIST", "/XML"};
    QString text;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // A value after /EXPAND stays bare, as ParameterText writes it; every other word that is
        // not a switch, the path included, is quoted.
        const bool plain = switches.contains(arguments[i]) || (i > 0 && arguments[i - 1] == QLatin1String("/EXPAND"));
        text += plain ? QLatin1Char(' ') + arguments[i] : QStringLiteral(" \"%1\"").arg(arguments[i]);
    }
    return text;
}

QStringList SplitParameterText(const QString& text)
{
    QStringList result;
    QString current;
    bool inWord = false, quoted = false;
    for (QChar c : text) {
        // Quotation marks toggle the quoted state and are dropped, and blanks inside quotes stay
        // in the word. "" yields an empty word because it marks a word as begun, and ' /TITLE "My
        // scan" /DATE' gives /TITLE, My scan and /DATE.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (c.isSpace() && !quoted) {
            if (inWord)
                result.append(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord)
        result.append(current);
    return result;
}

} // namespace kelvane
