/*
 * Tests the squarified layout, which splits a rectangle among a list of sizes, the nested
 * TTreemapLayout, and the cushion painting of a finished layout. Squarify is checked for areas in
 * proportion to the sizes, staying inside the bounds, no overlap, a worked example, and its
 * handling of zero, negative, NaN and empty input. TTreemapLayout::Build starts from a root item
 * with a size and a data value and asks a callback for the children of items large enough to open;
 * a callback returning false abandons the layout. Each built item keeps its parent's index, which
 * the tests use to check nesting, hit testing with ItemAt and item counts.
 */
#include "ViewTestMain.h"
#include "views/TreemapCushions.h"
#include "views/TreemapLayout.h"

#include <QtTest>
#include <cmath>
#include <limits>
#include <numeric>

using namespace kelvane;

// addColumn and QFETCH need std::vector<double> registered as a metatype to carry it as test data.
Q_DECLARE_METATYPE(std::vector<double>)

// The squarified layout and the nested treemap, on sizes given here.
class TreemapLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // Every positive size gets its share of the rectangle's area, inside
    // the rectangle, without overlapping another.
    void areasAreProportionalToSizes_data()
    {
        QTest::addColumn<std::vector<double>>("sizes");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("equal") << std::vector<double>{5, 5, 5, 5} << 200.0 << 100.0;
        QTest::newRow("falling") << std::vector<double>{6, 6, 4, 3, 2, 2, 1} << 600.0 << 400.0;
        QTest::newRow("unsorted") << std::vector<double>{1, 9, 3, 27, 2, 81} << 123.0 << 457.0;
        // A size of 1e12 leaves each 1 an area near 7e-7 of the 700,000 square units.
        QTest::newRow("one giant, many tiny") << std::vector<double>{1e12, 1, 1, 1, 1} << 1000.0 << 700.0;
        // The strip is 7 wide and 900 high, far from square.
        QTest::newRow("tall strip") << std::vector<double>{3, 1, 4, 1, 5, 9, 2, 6} << 7.0 << 900.0;
    }
    void areasAreProportionalToSizes()
    {
        QFETCH(std::vector<double>, sizes);
        QFETCH(double, width);
        QFETCH(double, height);
        // The bounds start at 10, 20, so the rectangles must be placed from that offset, not from
        // the origin.
        const TTreemapRect bounds{10, 20, width, height};
        const auto rects = Squarify(sizes, bounds);
        QCOMPARE(rects.size(), sizes.size());
        const double total = std::accumulate(sizes.begin(), sizes.end(), 0.0);
        for (size_t i = 0; i < sizes.size(); ++i) {
            const TTreemapRect& r = rects[i];
            // For the equal row, each 5 of 20 should get 200 × 100 / 4 = 5,000.
            const double expected = sizes[i] / total * width * height;
            // The tolerance scales with the area: 2e-5 for 200 by 100.
            QVERIFY2(std::abs(r.Area() - expected) <= 1e-9 * width * height, qPrintable(QString("item %1: %2 for %3").arg(i).arg(r.Area()).arg(expected)));
            QVERIFY(r.Left >= bounds.Left - 1e-9 && r.Top >= bounds.Top - 1e-9);
            QVERIFY(r.Right() <= bounds.Right() + 1e-9 && r.Bottom() <= bounds.Bottom() + 1e-9);
            for (size_t j = 0; j < i; ++j) {
                const TTreemapRect& o = rects[j];
                const double overlapX = std::min(r.Right(), o.Right()) - std::max(r.Left, o.Left);
                const double overlapY = std::min(r.Bottom(), o.Bottom()) - std::max(r.Top, o.Top);
                // Two rectangles overlap only if both the shared width and the shared height are
                // positive; sharing an edge gives 0 and passes.
                QVERIFY2(overlapX <= 1e-9 || overlapY <= 1e-9, qPrintable(QString("items %1 and %2 overlap").arg(j).arg(i)));
            }
        }
    }

    // The example of the squarified layout worked by hand: 6, 6, 4, 3, 2,
    // 2, 1 in a 6 by 4 rectangle.
    void workedExample()
    {
        const std::vector<double> sizes{6, 6, 4, 3, 2, 2, 1};
        // The sizes add up to 24, the area of 6 by 4, so each area equals its size: the 6s take a
        // column 3 wide, 4 and 3 a row 7/3 high across the 3 by 4 left over, and 2, 2 and 1 fill
        // the last 3 by 5/3 strip at widths 1.2, 1.2 and 0.6.
        const auto rects = Squarify(sizes, TTreemapRect{0, 0, 6, 4});
        const TTreemapRect expected[] = {
            {0, 0, 3, 2},                      // the 6s: a column along the shorter side
            {0, 2, 3, 2},                      //
            {3, 0, 12.0 / 7, 7.0 / 3},         // 4 and 3: a row along the top of what is left
            {3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3}, //
            {3, 7.0 / 3, 1.2, 5.0 / 3},        // a second 2 beside the first would be worse
            {4.2, 7.0 / 3, 1.2, 5.0 / 3},      //
            {5.4, 7.0 / 3, 0.6, 5.0 / 3},      // the 1 takes the rest
        };
        for (size_t i = 0; i < sizes.size(); ++i) {
            QVERIFY2(qAbs(rects[i].Left - expected[i].Left) < 1e-9 && qAbs(rects[i].Top - expected[i].Top) < 1e-9
                         && qAbs(rects[i].Width - expected[i].Width) < 1e-9 && qAbs(rects[i].Height - expected[i].Height) < 1e-9,
                     qPrintable(QString("item %1: %2,%3 %4x%5").arg(i).arg(rects[i].Left).arg(rects[i].Top).arg(rects[i].Width).arg(rects[i].Height)));
        }
    }

    void equalSizesMakeSquares()
    {
        const std::vector<double> sixteen(16, 1.0);
        // Sixteen units in 160,000 give 10,000 each, a 100 by 100 square in a four by four grid.
        for (const TTreemapRect& r : Squarify(sixteen, TTreemapRect{0, 0, 400, 400})) {
            QVERIFY(qAbs(r.Width - 100) < 1e-9);
            QVERIFY(qAbs(r.Height - 100) < 1e-9);
        }
        // Where no grid of squares fits, none is far from one.
        const std::vector<double> hundred(100, 1.0);
        // A hundred units in 600,000 give 6,000 each; ratio is the longer side over the shorter.
        for (const TTreemapRect& r : Squarify(hundred, TTreemapRect{0, 0, 1000, 600})) {
            const double ratio = std::max(r.Width / r.Height, r.Height / r.Width);
            QVERIFY2(ratio < 1.5, qPrintable(QString::number(ratio)));
        }
    }

    void sizesOfZeroOrLessGetNoArea()
    {
        const std::vector<double> sizes{0, 5, -3, 5, std::numeric_limits<double>::quiet_NaN(), 0};
        const auto rects = Squarify(sizes, TTreemapRect{0, 0, 10, 10});
        // Zero, negative and NaN sizes get no area, and the two 5s split the 100 between them.
        for (size_t i : {0u, 2u, 4u, 5u})
            QCOMPARE(rects[i].Area(), 0.0);
        QCOMPARE(rects[1].Area(), 50.0);
        QCOMPARE(rects[3].Area(), 50.0);
        // With nothing positive every rectangle is empty, no input gives no rectangles, and a
        // rectangle of width 0 has nothing to share.
        for (const TTreemapRect& r : Squarify(std::vector<double>{0, 0}, TTreemapRect{0, 0, 10, 10}))
            QCOMPARE(r.Area(), 0.0);
        QVERIFY(Squarify({}, TTreemapRect{0, 0, 10, 10}).empty());
        for (const TTreemapRect& r : Squarify(std::vector<double>{1, 2}, TTreemapRect{0, 0, 0, 10}))
            QCOMPARE(r.Area(), 0.0);
    }

    void singleItemFillsTheBounds()
    {
        // A lone item takes the bounds exactly, offset included.
        const auto rects = Squarify(std::vector<double>{7}, TTreemapRect{3, 4, 50, 20});
        QCOMPARE(rects.size(), size_t(1));
        QCOMPARE(rects[0].Left, 3.0);
        QCOMPARE(rects[0].Top, 4.0);
        QCOMPARE(rects[0].Width, 50.0);
        QCOMPARE(rects[0].Height, 20.0);
    }

    // A chain of 10,000 folders, each holding the next and a file: laid
    // out without recursion, every item inside its parent, and the point
    // in the innermost folder found at the bottom of the chain.
    void deepNesting()
    {
        constexpr int Depth = 10000;
        TTreemapLayout layout;
        // The root has size 20,000 and level 0; each folder level hands its size less 1 to the
        // next level and 1 to a file, stopping at level 10,000 or at a file.
        const bool built = layout.Build({double(Depth) * 2, 0}, TTreemapRect{0, 0, 800, 600}, 0,
                                        [](const TTreemapLayout::TItem& item, std::vector<TTreemapLayout::TChild>& children) {
                                            if (item.Data < 0 || item.Data >= Depth)
                                                return true;
                                            // Data: a folder's level; files are -1.
                                            children.push_back({item.Size - 1, item.Data + 1});
                                            children.push_back({1, -1});
                                            return true;
                                        });
        QVERIFY(built);
        // The root plus one folder and one file for each of the 10,000 levels: 20,001 items.
        QCOMPARE(layout.Items().size(), size_t(2 * Depth + 1));
        int innermost = -1;
        for (size_t i = 0; i < layout.Items().size(); ++i) {
            const auto& item = layout.Items()[i];
            if (item.Data == Depth)
                innermost = int(i);
            // The root has no parent, so only the other items are checked against theirs.
            if (item.Parent < 0)
                continue;
            const TTreemapRect& parent = layout.Items()[size_t(item.Parent)].Rect;
            QVERIFY(item.Rect.Left >= parent.Left - 1e-9 && item.Rect.Right() <= parent.Right() + 1e-9);
            QVERIFY(item.Rect.Top >= parent.Top - 1e-9 && item.Rect.Bottom() <= parent.Bottom() + 1e-9);
        }
        QVERIFY(innermost > 0);
        const TTreemapRect& deepest = layout.Items()[size_t(innermost)].Rect;
        // The innermost folder, of size 10,000, is hit at its centre, and IsWithin confirms that
        // it lies under item 0, the root.
        const int found = layout.ItemAt(deepest.Left + deepest.Width / 2, deepest.Top + deepest.Height / 2);
        QCOMPARE(found, innermost);
        QVERIFY(layout.IsWithin(found, 0));
        // A point left of the bounds hits nothing.
        QCOMPARE(layout.ItemAt(-1, 5), -1);
    }

    // 2,000 folders of 100 files each, of sizes 1 to 100 bytes: every file
    // gets its share of the whole area.
    void twoHundredThousandFiles()
    {
        constexpr int Folders = 2000;
        constexpr int FilesPerFolder = 100;
        // 1 + 2 + … + 100 = 5,050 bytes a folder, 10,100,000 in all.
        const double folderSize = FilesPerFolder * (FilesPerFolder + 1) / 2.0;
        const double total = Folders * folderSize;
        const TTreemapRect bounds{0, 0, 1600, 1000};
        TTreemapLayout layout;
        // Data: folders 0 and up, files -1 - their size.
        QVERIFY(layout.Build({total, Folders}, bounds, 0, [&](const TTreemapLayout::TItem& item, std::vector<TTreemapLayout::TChild>& children) {
            // The root's Data is Folders, set apart from folders 0 to 1999; files carry -2 to
            // -101, so -1 minus Data gives back their size.
            if (item.Data == Folders)
                for (int f = 0; f < Folders; ++f)
                    children.push_back({folderSize, f});
            else if (item.Data >= 0)
                for (int size = 1; size <= FilesPerFolder; ++size)
                    children.push_back({double(size), -1 - size});
            return true;
        }));
        // One root, 2,000 folders and 200,000 files.
        QCOMPARE(layout.Items().size(), size_t(1 + Folders + Folders * FilesPerFolder));
        double covered = 0;
        for (const auto& item : layout.Items()) {
            // Data of -1 or more marks the root or a folder, so only files are summed.
            if (item.Data >= -1)
                continue;
            const double expected = double(-1 - item.Data) / total * bounds.Area();
            // A 100-byte file should get 100 / 10,100,000 of 1,600,000, about 15.84.
            QVERIFY(qAbs(item.Rect.Area() - expected) < 1e-6);
            covered += item.Rect.Area();
        }
        // Together the files cover the whole 1,600,000.
        QVERIFY(qAbs(covered - bounds.Area()) < 1e-3);
    }

    void smallItemsAreNotOpened()
    {
        TTreemapLayout layout;
        int asked = 0;
        // The root's 100 in a 10 by 10 rectangle makes each area equal its size; with 4 as the
        // third argument of Build, the 10 × 1 child is too small to be asked for children.
        layout.Build({100, 0}, TTreemapRect{0, 0, 10, 10}, 4, [&](const TTreemapLayout::TItem& item, std::vector<TTreemapLayout::TChild>& children) {
            ++asked;
            if (item.Data == 0) {
                children.push_back({90, 1}); // 10 × 9 pixels: opened
                children.push_back({10, 2}); // 10 × 1: stays whole
            }
            return true;
        });
        QCOMPARE(asked, 2);
    }

    // The cushions paint every pixel of the picture once, in the item's
    // colour made lighter or darker, and the light comes from the upper left.
    void cushionsCoverThePictureLitFromTheUpperLeft()
    {
        TTreemapLayout layout;
        layout.Build({1000, 0}, TTreemapRect{0, 0, 301, 199}, 2, [](const TTreemapLayout::TItem& item, std::vector<TTreemapLayout::TChild>& children) {
            if (item.Data < 3) // three levels of 1, 2, 3 ... 7
                for (int size = 1; size <= 7; ++size)
                    children.push_back({double(size), item.Data + 1});
            return true;
        });
        // Fully opened, the three levels would give 1 + 7 + 49 + 343 = 400 items; more than 300
        // shows most of them were opened.
        QVERIFY(layout.Items().size() > 300);
        // One colour for every item, with red above green above blue; the per-pixel check expects
        // that order kept under the shading and no pixel left white.
        const std::vector<QRgb> colours(layout.Items().size(), qRgb(200, 100, 50));
        QImage image(301, 199, QImage::Format_RGB32);
        DrawTreemapCushions(layout, colours, image);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                QVERIFY2(pixel != qRgb(255, 255, 255) && qRed(pixel) > qGreen(pixel) && qGreen(pixel) > qBlue(pixel),
                         qPrintable(QString("%1,%2: %3").arg(x).arg(y).arg(pixel, 8, 16)));
            }

        TTreemapLayout single;
        // A single item with no children, painted white, to read the shading of one cushion.
        single.Build({1, 0}, TTreemapRect{0, 0, 200, 100}, 2, [](const auto&, auto&) { return true; });
        QImage one(200, 100, QImage::Format_RGB32);
        DrawTreemapCushions(single, std::vector<QRgb>{qRgb(255, 255, 255)}, one);
        // The upper left quarter point is brighter than the lower right one.
        QVERIFY(qRed(one.pixel(50, 25)) > qRed(one.pixel(150, 75)));
        QVERIFY(qRed(one.pixel(100, 50)) > qRed(one.pixel(50, 25))); // brightest in the middle
        // Near the top left corner is brighter than near the bottom right one.
        QVERIFY(qRed(one.pixel(1, 1)) > qRed(one.pixel(198, 98)));
    }

    void sourceCanAbandonTheLayout()
    {
        TTreemapLayout layout;
        // The callback refuses at once, and Build reports this by returning false.
        QVERIFY(!layout.Build({1, 0}, TTreemapRect{0, 0, 10, 10}, 0, [](const auto&, auto&) { return false; }));
    }
};

int main(int argc, char** argv)
{
    return RunViewTests<TreemapLayoutTest>(argc, argv);
}

#include "TreemapLayoutTest.moc"
