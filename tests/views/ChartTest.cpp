/*
 * Tests how charts are built and drawn from folder trees made in memory. Each test gets a fresh
 * TRoots with one report root at "/" that has 500 MB free, and AddChildren hangs folders of given
 * sizes under it, adding their totals to the root. The tests check BuildMainChart's items,
 * colours, merging, paging and units, the formats of saved images, and the laid-out Qt charts for
 * where texts fall, how shapes are outlined and whether names show literally. TLaidOut renders a
 * chart once in a scene of its own so that its labels, axes and legend exist as text items that
 * can be read and measured. main installs global options for the whole run and removes them before
 * they go out of scope.
 */
#include "app/GlobalOptions.h"
#include "scan/FolderData.h"
#include "scan/Root.h"
#include "scan/Roots.h"
#include "views/AggregateListModel.h"
#include "views/ChartData.h"
#include "views/MainChart.h"
#include "views/PageCharts.h"
#include "scan/FileAggregates.h"

#include <QApplication>
#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

using namespace kelvane;
using namespace kelvane::viewtypes;

// The charts and their data on trees built in memory (no disk, no scan).
class ChartTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A large image in a colour no chart uses, there to be found by a
        // name that is taken for markup.
        QImage planted(300, 300, QImage::Format_RGB32);
        planted.fill(PlantedColour);
        QVERIFY(planted.save(FPlanted.filePath("planted.png")));
        // The planted picture is named by a relative path in namesShowLiterally, so making its
        // folder the working folder is what would let an img tag in a name find it.
        QVERIFY(QDir::setCurrent(FPlanted.path()));
    }

    void init()
    {
        FRoots = std::make_unique<TRoots>();
        FRoot = FRoots->AddRoot(TRoot::CreateForReport(*FRoots, "/"));
        // 500LL << 20 is 524288000 bytes, which becomes the 500.0 MB free-space slice that
        // freeSpaceSliceOnlyForADriveRootPieInByteViews expects.
        FRoot->FreeBytes = 500LL << 20;
    }
    // Resetting the roots also frees FRoot, which stays invalid until the next init sets it again.
    void cleanup() { FRoots.reset(); }

    void fewSubfoldersNoOther()
    {
        // Fourteen folders from 100 MB down to 6 MB, 580 MB in all, are all expected as items of
        // their own with no merge threshold. The colour index follows the position.
        AddChildren({100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 9, 8, 7, 6});
        TChartSettings settings;
        settings.ShowFreeSpace = false;
        const TMainChartData chart = BuildMainChart(*FRoot->RootFolder, settings);
        QCOMPARE(chart.Items.size(), size_t(14));
        QCOMPARE(chart.OtherBelowPercent, 0.0);
        QCOMPARE(chart.Items[0].Label, QString("folder00"));
        // Values are charted in MB: the 100 MB folder shows as 100.0.
        QCOMPARE(chart.Items[0].Value, 100.0); // MB
        QCOMPARE(chart.Items[13].ColourIndex, 13);
    }

    void manySubfoldersMergeTheSmallOnesIntoOther()
    {
        AddChildren({500, 300, 100, 50, 40, 30, 20, 10, 5, 4, 3, 2, 1, 1, 1});
        TChartSettings settings;
        settings.ShowFreeSpace = false;
        const TMainChartData chart = BuildMainChart(*FRoot->RootFolder, settings);
        QCOMPARE(chart.OtherBelowPercent, 2.0);
        // 1067 MB in all: the nine folders under 21.34 MB (2 %) are merged.
        QCOMPARE(chart.Items.size(), size_t(7));
        QVERIFY(chart.Items.back().IsOther);
        QCOMPARE(chart.Items.back().Label, QString("Other"));
        // Six folders, from 500 MB down to 30 MB, stay as items. The nine merged ones add up to
        // 20+10+5+4+3+2+1+1+1 = 47 MB, which becomes Other's value.
        QCOMPARE(chart.Items.back().Value, 47.0);
        settings.ShowOther = false; // double-clicking "Other"
        // With Other turned off, all fifteen folders are listed.
        QCOMPARE(BuildMainChart(*FRoot->RootFolder, settings).Items.size(), size_t(15));
    }

    // "Other" never shares its colour with a slice shown beside it, also
    // when the palette comes round again.
    void otherHasAColourOfItsOwn()
    {
        std::vector<int> sizes = {400, 300, 200, 100};
        // After 400, 300, 200 and 100 come 32 folders of 1 MB: 1032 MB in all, so each 1 MB folder
        // is under 2 %, and the chart is expected to have four items plus Other.
        sizes.resize(36, 1); // the last one, number 35, has colour 3 again
        AddChildren(sizes);
        TChartSettings settings;
        settings.ShowFreeSpace = false;
        const TMainChartData chart = BuildMainChart(*FRoot->RootFolder, settings);
        QCOMPARE(chart.Items.size(), size_t(5));
        QVERIFY(chart.Items.back().IsOther);
        // The colour of each item shown beside Other is compared with Other's, through the palette
        // and not just by index.
        for (size_t i = 0; i + 1 < chart.Items.size(); ++i)
            QVERIFY(ChartPaletteColour(chart.Items[i].ColourIndex) != ChartPaletteColour(chart.Items.back().ColourIndex));
    }

    void freeSpaceSliceOnlyForADriveRootPieInByteViews()
    {
        // Two folders of 100 MB and 50 MB plus the 500 MB free give three pie items. Bars and the
        // file-count view each leave the free slice out.
        AddChildren({100, 50});
        TChartSettings settings;
        const TMainChartData pie = BuildMainChart(*FRoot->RootFolder, settings);
        QCOMPARE(pie.Items.size(), size_t(3));
        QVERIFY(pie.Items.back().IsFreeSpace);
        QCOMPARE(pie.Items.back().Value, 500.0);
        settings.Pie = false;
        QCOMPARE(BuildMainChart(*FRoot->RootFolder, settings).Items.size(), size_t(2));
        settings.Pie = true;
        settings.ViewType = vt_files;
        QCOMPARE(BuildMainChart(*FRoot->RootFolder, settings).Items.size(), size_t(2));
        settings.ViewType = vt_size;
        // A child's chart is titled with its full path below the root.
        QCOMPARE(BuildMainChart(*FRoot->RootFolder->Children()[0], settings).Title, QString("/folder00"));
    }

    void barsPagingLabelsAndUnits()
    {
        AddChildren({3, 2, 1}, "a-very-long-folder-name-that-goes-on-and-on-");
        TChartSettings settings;
        settings.Pie = false;
        settings.Unit = Mixed;
        settings.ChartHeight = 600;
        TMainChartData chart = BuildMainChart(*FRoot->RootFolder, settings);
        // 600 / 20 - 8 = 22 bars per page. With three folders there is no paging.
        QCOMPARE(chart.BarsPerPage, 22); // 600 / 20 - 8
        QVERIFY(!chart.Paging);
        QCOMPARE(chart.Suffix, QString(" MB")); // mixed units are charted in MB
        // The long prefix plus "00" runs past 32 characters, so the label is expected to be cut to
        // 32.
        QCOMPARE(chart.Items[0].Label.size(), 32);
        // The wasted-space series appears in the byte view and is absent in the file-count view,
        // as checked further down.
        QVERIFY(chart.WastedSeries);
        settings.ChartHeight = 300;
        // At half the height, 10 bars per page are expected.
        QCOMPARE(BuildMainChart(*FRoot->RootFolder, settings).BarsPerPage, 10);
        settings.ViewType = vt_files;
        chart = BuildMainChart(*FRoot->RootFolder, settings);
        QCOMPARE(chart.Suffix, QString(" Files"));
        QVERIFY(!chart.WastedSeries);
    }

    void imageSizesAndFormats()
    {
        AddChildren({5, 4, 3, 2, 1});
        TChartSettings settings;
        settings.Pie = false;
        settings.ShowFreeSpace = false;
        TMainChartData chart = BuildMainChart(*FRoot->RootFolder, settings);
        // Asking for 300x200 with five items gives 800x800; with the item list grown to 50 (items
        // default-constructed), the image gets taller but not wider.
        QCOMPARE(ChartImageSize(chart, {300, 200}), QSize(800, 800));
        chart.Items.resize(50);
        QCOMPARE(ChartImageSize(chart, {300, 200}), QSize(800, 1100));
        QTemporaryDir dir;
        chart = BuildMainChart(*FRoot->RootFolder, settings);
        // The ".PNG" name checks that the extension is matched without regard to case.
        for (const char* name : {"c.bmp", "c.PNG", "c.jpeg", "c.gif"}) {
            QCOMPARE(SaveChartImage(chart, dir.filePath(name), {}, false), QString());
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray head = file.read(4);
            // The first bytes expected are "BM" for a bitmap, 0x89 followed by "PNG" for PNG, and
            // 0xFF 0xD8 (the start of a JPEG) for the rest.
            const QByteArray expected = QByteArray(name).endsWith("bmp") ? "BM" : QByteArray(name).endsWith("PNG") ? "\x89PNG" : "\xFF\xD8";
            QVERIFY2(head.startsWith(expected), name); // JPEG for anything but bitmaps and PNG
        }
    }

    void fileAgeBarsAndHistoryAxis()
    {
        TFileAggregates ages;
        // There are seven age classes; sizes follow the counts in MB, so the class with 9 files
        // holds 9 MB.
        ages.Ages.Counts = {5, 0, 1, 0, 0, 0, 9};
        ages.Ages.Sizes = {5 << 20, 0, 1 << 20, 0, 0, 0, 9 << 20};
        FRoot->RootFolder->SetOwnAggregates(std::make_unique<TFileAggregates>(ages));
        std::unique_ptr<QChart> chart(CreateFileAgeChart(*FRoot->RootFolder, vt_files, Mega));
        auto* axis = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        QVERIFY(axis);
        auto* series = qobject_cast<QAbstractBarSeries*>(chart->series().value(0));
        // Each age class has its own bar set, with its value at its own category index, so set 6
        // holds the 9 files at position 6.
        QCOMPARE(series->barSets().value(6)->at(6), 9.0); // file counts in the file-count view
        QCOMPARE(series->barSets().value(0)->color(), QColor(0x40, 0xD0, 0x00));

        // No entries at all: the axis still spans something.
        std::unique_ptr<QChart> history(CreateHistoryChart(*FRoot, Mega, false));
        auto* values = qobject_cast<QValueAxis*>(history->axes(Qt::Vertical).value(0));
        QVERIFY(values && values->max() > values->min());
    }

    // Every age class shows its whole name under its bar, also where the
    // bars are narrow, and no name covers another.
    void fileAgeClassNamesShowWhole()
    {
        // In a wide and a narrow chart, texts whose top lies below 70 % of the height are taken as
        // the class names under the bars. The aggregates here are the root's fresh ones.
        for (const QSize size : {QSize(900, 500), QSize(480, 360)}) {
            TLaidOut chart(CreateFileAgeChart(*FRoot->RootFolder, vt_size, Mega), size);
            QStringList texts;
            QList<QRectF> places;
            for (QGraphicsTextItem* item : chart.TextItems())
                if (item->sceneBoundingRect().top() > size.height() * 0.7) { // under the bars
                    texts.append(TLaidOut::Read(item));
                    places.append(item->mapRectToScene(item->boundingRect()));
                }
            // Exactly seven such texts are expected: no class name may be missing or split into
            // two items.
            QCOMPARE(texts.size(), 7);
            for (const char* name : {"1 Day", "1 Day - 1 Week", "1 Week - 1 Month", "1 Month - 6 Months", "6 Months - 1 Year",
                                     "1 Year - 2 Years", ">2 Years"})
                QVERIFY2(texts.contains(name), qPrintable(QString(name) + " in " + texts.join('|')));
            for (int i = 0; i < places.size(); ++i)
                for (int j = i + 1; j < places.size(); ++j)
                    QVERIFY2(!places[i].intersects(places[j]), qPrintable(texts[i] + " covers " + texts[j]));
        }
    }

    // A white (or black) slice or bar keeps a visible edge on the white
    // background.
    void slicesAndBarsAreOutlined()
    {
        // Colour 4 of the palette is white.
        AddChildren({50, 40, 30, 20, 10, 5});
        TChartSettings settings;
        settings.ShowFreeSpace = false;
        TFileAggregates aggregates;
        // Six extensions of 1 MB each give the extensions model six rows, enough for several bars.
        for (const char* extension : {".so", ".h", ".py", ".txt", ".a", ".c"})
            aggregates.Extensions.GetSizeData(QString(extension)).Size = 1 << 20;
        FRoot->RootFolder->SetOwnAggregates(std::make_unique<TFileAggregates>(aggregates));
        TGlobalOptions options;
        TAggregateListModel extensions(true, options);
        extensions.SetFolder(FRoot->RootFolder.get());
        QCOMPARE(extensions.rowCount(), 6);

        const TMainChartData pie = BuildMainChart(*FRoot->RootFolder, settings);
        settings.Pie = false;
        const TMainChartData bars = BuildMainChart(*FRoot->RootFolder, settings);
        const std::pair<const char*, QChart*> charts[] = {
            {"pie", CreateMainChart(pie, false)},
            {"bars", CreateMainChart(bars, false)},
            {"extensions", CreateAggregateChart(extensions, true, Mega)},
            {"file ages", CreateFileAgeChart(*FRoot->RootFolder, vt_size, Mega)},
        };
        QStringList faults;
        for (const auto& [name, chart] : charts) {
            // The charts were created as raw pointers; each one is owned here for the length of
            // its turn in the loop.
            std::unique_ptr<QChart> owner(chart);
            // Drawn, in a colour seen on white, darker than the fill (unless
            // that is dark already).
            auto check = [&, name = name](const QPen& pen, const QColor& fill) {
                if (pen.style() == Qt::NoPen || pen.color().alpha() < 255 || pen.color().lightness() > 200
                    || (pen.color().lightness() >= fill.lightness() && fill.lightness() >= 40))
                    faults.append(QString("%1: %2 outlined %3").arg(name, fill.name(), pen.color().name()));
            };
            int shapes = 0;
            for (QAbstractSeries* series : chart->series()) {
                if (auto* slices = qobject_cast<QPieSeries*>(series))
                    for (QPieSlice* slice : slices->slices()) {
                        check(slice->pen(), slice->color());
                        ++shapes;
                    }
                if (auto* sets = qobject_cast<QAbstractBarSeries*>(series))
                    for (QBarSet* set : sets->barSets()) {
                        check(set->pen(), set->color());
                        ++shapes;
                    }
            }
            // At least two shapes are required, so a chart that draws nothing cannot pass with no
            // faults.
            QVERIFY2(shapes >= 2, name);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The legend beside the pie has the room for whole names; labels of
    // small neighbouring slices never cover each other, and one is cut short
    // only where it reaches out of the chart.
    void pieLegendNamesWholeAndLabelsApart()
    {
        // Large slices, then a run of small ones side by side.
        AddChildren({300, 200, 100, 50, 30, 20, 15, 12, 12, 11, 10, 10}, "a-longer-folder-name-");
        TChartSettings settings;
        settings.ShowFreeSpace = false;
        const TMainChartData data = BuildMainChart(*FRoot->RootFolder, settings);
        for (const QSize size : {QSize(640, 420), QSize(1100, 700)}) {
            TLaidOut chart(CreateMainChart(data, false), size);
            auto* pie = qobject_cast<QPieSeries*>(chart.Chart->series().value(0));
            QStringList names;
            // Slice labels may carry markup, so they are turned into plain text before being
            // compared with what was drawn.
            for (const QPieSlice* slice : pie->slices())
                names.append(QTextDocumentFragment::fromHtml(slice->label()).toPlainText());
            QStringList legend, labels;
            QList<QRectF> places;
            for (QGraphicsTextItem* item : chart.TextItems()) {
                // Texts inside the legend are legend entries. Every other text except the title is
                // a slice label, and its place is kept for the overlap check.
                if (chart.Chart->legend()->isAncestorOf(item)) {
                    legend.append(item->toPlainText());
                } else if (item->toPlainText() != QTextDocumentFragment::fromHtml(chart.Chart->title()).toPlainText()) {
                    labels.append(item->toPlainText());
                    places.append(item->sceneBoundingRect());
                }
            }
            legend.sort();
            names.sort();
            // After sorting, the legend must hold exactly the slice names, so no legend entry may
            // be cut.
            QCOMPARE(legend, names);
            for (const QString& label : labels) {
                const bool cut = label.endsWith("...");
                // A label is either a whole name or, ending in "...", the start of some name once
                // those three dots are removed.
                QVERIFY2(names.contains(label) || (cut && std::any_of(names.begin(), names.end(), [&](const QString& name) {
                                                        return name.startsWith(label.chopped(3));
                                                    })),
                         qPrintable(label));
                // Cut labels are allowed only in the narrower 640-wide chart.
                QVERIFY2(!cut || size.width() < 1000, qPrintable("cut short with room to spare: " + label));
            }
            for (int i = 0; i < places.size(); ++i)
                for (int j = i + 1; j < places.size(); ++j)
                    QVERIFY2(!places[i].intersects(places[j]), qPrintable(labels[i] + " covers " + labels[j]));
            if (size.width() > 1000) // room for the largest slices' labels
                QVERIFY2(labels.size() >= 4, qPrintable(labels.join('|')));
        }
    }

    // Names from the disk are shown as they are, never as markup: no bold
    // text, no local image drawn into a saved chart.
    void namesShowLiterally_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("image") << QString("<img src=\"planted.png\">"); // in the working folder
        QTest::newRow("bold") << QString("<b>x</b>");
        QTest::newRow("entities") << QString("a &amp; b &lt;c&gt;");
        QTest::newRow("line break") << QString("x<br>y");
        QTest::newRow("unclosed") << QString("<i>slanted & <u");
    }
    void namesShowLiterally()
    {
        QFETCH(QString, name);
        TMainChartData data;
        data.Title = "/data/" + name;
        data.Suffix = " MB";
        // Values 3 and 1 give the name 3/4 of the total, the "75.0 %" looked for below.
        for (const auto& [label, value] : {std::pair(name, 3.0), std::pair(QString("rest"), 1.0)}) {
            TChartItem item;
            item.Label = label;
            item.Value = value;
            item.ColourIndex = int(data.Items.size());
            data.Items.push_back(item);
        }
        for (const bool pie : {true, false}) {
            data.Pie = pie;
            const QString file = FPlanted.filePath("chart.png");
            // An empty text means the image was saved.
            QCOMPARE(SaveChartImage(data, file, {}, false), QString());
            const QImage image(file);
            QVERIFY(!image.isNull());
            // Any pixel exactly matching the planted colour means the img tag in the name was
            // drawn as an image.
            int planted = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    planted += image.pixelColor(x, y) == PlantedColour;
            QVERIFY2(planted == 0, "a local image was drawn into the chart");

            TLaidOut chart(CreateMainChart(data, false), {1200, 800});
            const QStringList texts = chart.Texts();
            QVERIFY2(texts.contains(data.Title), qPrintable(texts.join('|')));
            if (pie) // the slice's label and the legend
                QVERIFY2(texts.count(name + " 75.0 %") == 2, qPrintable(texts.join('|')));
            else // the category axis
                QVERIFY2(texts.contains(name), qPrintable(texts.join('|')));
        }

        // Owner names label the bars of the users page.
        TFileAggregates aggregates;
        // One user of 1 MB, whose name must come back unchanged from the model and appear on the
        // users chart.
        aggregates.Users.GetSizeData(name).Size = 1 << 20;
        FRoot->RootFolder->SetOwnAggregates(std::make_unique<TFileAggregates>(aggregates));
        TGlobalOptions options;
        TAggregateListModel users(false, options);
        users.SetFolder(FRoot->RootFolder.get());
        QCOMPARE(users.NameAt(0), name);
        TLaidOut chart(CreateAggregateChart(users, false, Mega), {600, 300});
        QVERIFY2(chart.Texts().contains(name), qPrintable(chart.Texts().join('|')));
    }

private:
    static inline const QColor PlantedColour{17, 201, 133};

    // A chart laid out in a scene of its own, as saved images are drawn.
    struct TLaidOut {
        // addItem hands the chart to the scene, which deletes its items when it is destroyed, so
        // Chart is not freed separately. Rendering once into a throwaway image lays out the
        // labels, axes and legend as text items.
        TLaidOut(QChart* chart, QSize size)
            : Chart(chart)
        {
            Scene.addItem(chart);
            chart->setGeometry(QRectF(QPointF(0, 0), size));
            // The scene rect matches the chart's geometry, so the render fills the image exactly.
            Scene.setSceneRect(chart->geometry());
            QImage image(size, QImage::Format_RGB32);
            QPainter painter(&image);
            Scene.render(&painter);
        }
        // The texts drawn: titles, labels, categories and legend entries.
        QList<QGraphicsTextItem*> TextItems() const
        {
            QList<QGraphicsTextItem*> texts;
            // items() lists every item in the scene, nested ones included; only visible texts that
            // are not empty are kept.
            for (QGraphicsItem* item : Scene.items())
                if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item); text && text->isVisible() && !text->toPlainText().isEmpty())
                    texts.append(text);
            return texts;
        }
        QStringList Texts() const
        {
            QStringList texts;
            for (const QGraphicsTextItem* item : TextItems())
                texts.append(Read(item));
            return texts;
        }
        // As read: a line break reads as a space.
        static QString Read(const QGraphicsTextItem* item)
        {
            QString text = item->toPlainText();
            // Both kinds of line break become spaces, and simplified collapses runs of them, so a
            // label wrapped over lines compares equal to its name on one line.
            text.replace(QChar::LineSeparator, ' ').replace('\n', ' ');
            return text.simplified();
        }
        QGraphicsScene Scene;
        QChart* Chart;
    };

    QTemporaryDir FPlanted;

    // Children are named prefix plus a two-digit index ("folder00", "folder01", ...). Each has mb
    // << 20 bytes, 4096 more allocated, 4096 wasted and as many files as megabytes. Their totals
    // are added to the root here because nothing else sums them.
    void AddChildren(const std::vector<int>& megabytes, const std::string& prefix = "folder")
    {
        int i = 0;
        for (int mb : megabytes) {
            char name[16];
            std::snprintf(name, sizeof name, "%02d", i++);
            auto* child = new TFolderData(FRoot->RootFolder.get(), false, prefix + name, FRoot);
            child->SizeData().Size = int64_t(mb) << 20;
            child->SizeData().Allocated = child->SizeData().Size + 4096;
            child->SizeData().Wasted = 4096;
            child->SizeData().Files = mb;
            FRoot->RootFolder->SizeData().Add(child->SizeData());
            FRoot->RootFolder->AppendChild(child);
        }
    }

    std::unique_ptr<TRoots> FRoots;
    TRoot* FRoot = nullptr;
};

int main(int argc, char** argv)
{
    // A QApplication rather than a core application, because the charts are graphics widgets that
    // need the GUI.
    QApplication app(argc, argv);
    TGlobalOptions options;
    // The options are installed before any test runs and cleared before they go out of scope.
    SetGlobalOptions(&options);
    ChartTest test;
    const int status = QTest::qExec(&test, argc, argv);
    SetGlobalOptions(nullptr);
    return status;
}

#include "ChartTest.moc"
