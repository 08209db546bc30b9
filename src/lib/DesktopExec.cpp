/*
 * Writes and reads the Exec values of desktop entries. DesktopExecArgument quotes an argument that
 * is empty or holds a reserved character and doubles every "%", and DesktopExecLine joins such
 * arguments with single spaces. SplitDesktopExecWords undoes the quoting and backslash escapes,
 * and SplitDesktopExec also turns "%%" back into "%", reading what DesktopExecLine wrote.
 */
#include "DesktopExec.h"

namespace kelvane {

QString DesktopExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    // An empty argument is quoted so that it stays an empty word ("") rather than vanishing
    // between two spaces.
    bool quote = argument.isEmpty();
    for (QChar c : argument)
        quote = quote || reserved.contains(c);
    QString escaped = argument;
    // "%" is itself reserved, so "50%" comes out as "\"50%%\"".
    escaped.replace(QLatin1Char('%'), QLatin1String("%%"));
    if (!quote)
        return escaped;
    QString quoted;
    for (QChar c : escaped) {
        // Only these four characters take a backslash inside quotes.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString DesktopExecLine(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& a : arguments)
        parts.append(DesktopExecArgument(a));
    return parts.join(QLatin1Char(' '));
}

QStringList SplitDesktopExecWords(const QString& exec)
{
    QStringList result;
    QString current;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            // A backslash takes the next character literally; a backslash that ends the value is
            // kept as it is.
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                current += exec[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                current += c;
        } else if (c == QLatin1Char('"')) {
            // A quote starts a word, so "" gives an empty word, and quoted text joins the unquoted
            // text around it: ab"c d" gives "abc d".
            quoted = inWord = true;
        } else if (c == QLatin1Char(' ')) {
            // Only a space separates words; a tab stays inside a word.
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

QStringList SplitDesktopExec(const QString& exec)
{
    QStringList result = SplitDesktopExecWords(exec);
    for (QString& a : result)
        a.replace(QLatin1String("%%"), QLatin1String("%"));
    return result;
}

} // namespace kelvane
