#pragma once
#include <QString>
#include <QStringList>

namespace kelvane {

// What a scheduled run of the program does: the choices of the scheduler
// dialog, each a tick and its text. The command line is built from them in
// a fixed order, the path to scan last.
struct TScheduleChoices {
    struct TFileChoice {
        bool Ticked = false;
        QString Text;
    };
    enum TSearchKind { skStart, skInternet };
    enum TMoveKind { mkZip, mkFolder, mkTrash };

    TFileChoice Archive;   // no text
    TFileChoice Compare;   // the saved XML report
    TFileChoice Date;      // no text
    TFileChoice Exclude;   // patterns
    bool Expand = false;
    QString ExpandLevels;  // digits
    QString ExpandMB;      // digits; wins over the levels
    bool Search = false;
    TSearchKind SearchKind = skStart;
    TFileChoice MoveTo;    // the target of the found files
    TMoveKind MoveKind = mkZip;
    TFileChoice Filter;    // patterns
    TFileChoice BarChart, PieChart, Excel, ExtensionList, Html;
    bool Print = false;
    bool PrintAllPages = true;
    bool PrintChoiceMade = true; // one of the two print choices is selected
    TFileChoice Text, Title, UsersList, Xml;
    QString Path;

    // The program's arguments, in the fixed order.
    QStringList Arguments() const;
    // The same as one text: each piece a blank and the switch, values in
    // double quotation marks; it begins with a blank.
    QString ParameterText() const;
    // The first rule the choices break, as the warning to show; empty when
    // a task may be made of them. triggerChosen: a time was chosen.
    QString ValidationMessage(bool triggerChosen = true) const;
};

// The parameter text of a task's arguments, as ParameterText writes it.
QString ParameterTextOf(const QStringList& arguments);

// The arguments of a parameter text: words, or texts in double quotation
// marks (an edited task's options are read back this way).
QStringList SplitParameterText(const QString& text);

} // namespace kelvane
