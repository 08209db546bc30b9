/*
 * Page widget for the extension or owner statistics. It holds a toolbar, a sortable list over
 * TAggregateListModel, and a chart below it in a vertical splitter. The chart is rebuilt on every
 * model reset, so it follows both SetFolder and re-sorting. The toolbar actions, and for
 * extensions a double click, emit LimitChosen with a row's key, or with an empty key to show all.
 */
#include "AggregatePage.h"

#include "AggregateListModel.h"
#include "PageCharts.h"
#include "PercentBarDelegate.h"
#include "app/GlobalOptions.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace kelvane {

TAggregatePage::TAggregatePage(bool extensions, const TGlobalOptions& options, QWidget* parent)
    : QWidget(parent)
    , FExtensions(extensions)
    , FOptions(options)
    , FList(new QTreeView(this))
    , FModel(new TAggregateListModel(extensions, options, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QToolBar(this);
    layout->addWidget(tools);
    FList->setObjectName(extensions ? QStringLiteral("ExtensionList") : QStringLiteral("OwnerList"));
    FList->setRootIsDecorated(false);
    FList->setUniformRowHeights(true);
    FList->setModel(FModel);
    FList->setItemDelegate(new TPercentBarDelegate(FList));
    FList->setSortingEnabled(true);
    // This asks the model to sort by size, largest first, which is also the model's own starting
    // order.
    FList->sortByColumn(1, Qt::DescendingOrder);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(FList);
    FChart = new QChartView(split);
    FChart->setRenderHint(QPainter::Antialiasing);
    FChart->setObjectName(extensions ? QStringLiteral("ExtensionsChart") : QStringLiteral("UsersChart"));
    split->addWidget(FChart);
    split->setSizes({250, 250});
    layout->addWidget(split, 1);
    // The chart follows the list's rows and order.
    connect(FModel, &QAbstractItemModel::modelReset, this, &TAggregatePage::RebuildChart);
    QAction* showChart = tools->addAction(extensions ? tr("Show Chart") : tr("Show Chart for Users"));
    showChart->setCheckable(true);
    showChart->setChecked(true);
    connect(showChart, &QAction::toggled, this, [this](bool on) {
        FChart->setVisible(on);
        // Turning the chart back on rebuilds it, since model resets while it was hidden were
        // skipped.
        RebuildChart();
    });
    QAction* limit = tools->addAction(extensions ? tr("&Limit Tree to this Extension") : tr("&Limit to this User"), this,
                                      [this] { emit LimitChosen(FModel->KeyAt(FList->currentIndex().row())); });
    limit->setToolTip(extensions ? tr("Show the folder sizes for the selected extension only") : tr("Show the folder sizes for the selected user only"));
    tools->addAction(extensions ? tr("&Show All Extensions") : tr("&Show All Users"), this, [this] { emit LimitChosen(QString()); });
    tools->addAction(tr("&Save List..."), this, &TAggregatePage::SaveListRequested);
    if (extensions)
        connect(FList, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) { emit LimitChosen(FModel->KeyAt(index.row())); });
}

void TAggregatePage::SetFolder(const TFolderData* folder)
{
    FModel->SetFolder(folder);
}

void TAggregatePage::RebuildChart()
{
    // The rebuild is skipped while the chart cannot be seen; the toggle above rebuilds it when it
    // is shown again.
    if (!FChart->isVisible() && !FChart->isVisibleTo(FChart->window()))
        return;
    QChart* old = FChart->chart();
    FChart->setChart(CreateAggregateChart(*FModel, FExtensions, FOptions.SizeUnit));
    // QChartView gives up the previous chart without deleting it, so it is deleted here after the
    // new chart is set.
    delete old;
}

} // namespace kelvane
