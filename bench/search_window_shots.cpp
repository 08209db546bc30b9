// Takes the search window's screenshots for the documentation: searches the
// tree given, then grabs the criteria, the biggest files, the duplicate
// groups and the move dialog into the folder given. Run under Xvfb with a
// settings folder of its own (XDG_CONFIG_HOME).
#include "app/GlobalOptions.h"
#include "search/FileSearchOptions.h"
#include "views/MoveToDialog.h"
#include "views/SearchForm.h"
#include "views/SearchResultModel.h"

#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

using namespace kelvane;

namespace {

// A 300 ms local event loop first lets layout, painting and queued model updates settle before the
// widget is rendered. A failed save is reported, and the remaining shots still run.
void Grab(QWidget& widget, const QString& file)
{
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    if (!widget.grab().save(file))
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QSettings objects made with their defaults use these two names to locate the settings file,
    // so the names are set before any form is made.
    QApplication::setOrganizationName("Brask Software");
    QApplication::setApplicationName("Kelvane Professional");
    if (argc < 3) {
        std::fputs("usage: search_window_shots TREE OUTPUT-FOLDER\n", stderr);
        return 2;
    }
    const QString tree = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    TGlobalOptions options;
    SetGlobalOptions(&options);
    {
        TSearchForm form(options);
        form.resize(1180, 760);
        form.show();
        // The criteria: biggest files from 1 MiB, oldest by last change, duplicates by content
        // from 10 KiB, and no exclusion of recently changed files.
        TFileSearchOptions criteria;
        criteria.BiggestMinSize = 1024 * 1024;
        criteria.OldestDateToCheck = TFileSearchOptions::dtLastChange;
        criteria.DuplicatesActive = true;
        criteria.DuplicatesMinSize = 10 * 1024;
        criteria.DuplicatesCompareType = int(TDuplicatesCompareType::Content);
        criteria.ExcludeChangedPastHours = 0;
        criteria.ScanPaths = {tree};
        form.OptionsToControls(criteria);
        form.ShowPage(-1);
        Grab(form, out + "/search-criteria.png");

        // SearchEnded is connected before StartSearch, so the end of the search is not missed. If
        // the search cannot start, the program exits with 1.
        QEventLoop searching;
        QObject::connect(&form, &TSearchForm::SearchEnded, &searching, &QEventLoop::quit);
        if (!form.StartSearch())
            return 1;
        searching.exec();

        form.ShowPage(0);
        QTreeView* biggest = form.List(0);
        // Both the header's arrow and the model's order are set, so the picture shows an arrow
        // that matches the descending size order.
        biggest->header()->setSortIndicator(2, Qt::DescendingOrder);
        form.Model(0)->sort(2, Qt::DescendingOrder);
        // Checks the first four rows, or fewer when the search found fewer.
        for (int row = 0; row < 4 && row < form.Model(0)->rowCount(); ++row)
            form.Model(0)->setData(form.Model(0)->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        // Makes the second row current, so a highlighted row shows beside the checked ones.
        biggest->setCurrentIndex(form.Model(0)->index(1, 0));
        Grab(form, out + "/search-biggest.png");

        form.ShowPage(4);
        // Groups are expanded so their members appear; the second member (row 1 under group 0) of
        // the first group is checked.
        form.List(4)->expandAll();
        TSearchResultModel* duplicates = form.Model(4);
        if (duplicates->rowCount() > 0)
            duplicates->setData(duplicates->index(1, 0, duplicates->index(0, 0)), Qt::Checked, Qt::CheckStateRole);
        Grab(form, out + "/search-duplicates.png");

        // The dialog is shown with the form's search settings and the form as its parent. It is
        // rejected and the form closed before the block ends, so both are gone before
        // SetGlobalOptions(nullptr).
        TMoveToDialog dialog(form.SearchSettings(), &form);
        dialog.SetAction(TMoveAction::MoveToFolder);
        dialog.show();
        Grab(dialog, out + "/search-move-dialog.png");
        dialog.reject();
        form.close();
    }
    SetGlobalOptions(nullptr);
    return 0;
}
