#include "MainChart.h"

#include "BgrColor.h"
#include "lib/platform/OutputFile.h"
#include "lib/platform/Paths.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QDir>
#include <QFileInfo>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QImageWriter>
#include <QFontMetricsF>
#include <QLegend>
#include <QLegendMarker>
#include <QLinearGradient>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QSet>
#include <QTextDocument>
#include <QValueAxis>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace kelvane {

namespace {

// Qt Charts keeps this gap between the pie's rim and a label's arm.
constexpr double LabelArmGap = 5;
// Slices below this share never get a label of their own.
constexpr double LabelledShare = 0.01;
// A label cut shorter than this would say too little.
constexpr double MinimumCutLabelWidth = 90;

// A point at a distance from the centre in a pie's direction (degrees
// clockwise from twelve o'clock).
QPointF Towards(double angle, double length)
{
    const double radians = qDegreesToRadians(angle);
    return {std::sin(radians) * length, -std::cos(radians) * length};
}

// The size of a slice's label as Qt Charts lays it out.
QSizeF LabelSize(const QPieSlice& slice)
{
    QTextDocument text;
    text.setDocumentMargin(1);
    text.setDefaultFont(slice.labelFont());
    text.setHtml(slice.label());
    return {text.idealWidth() + 2, text.size().height()};
}

// Where Qt Charts draws a slice's outside label: the arm leaves the rim at
// the middle of the slice, and the label sits on the arm's end, to its right
// on the right half of the pie and to its left on the left half.
QRectF LabelRect(const QPieSlice& slice, QSizeF size, QPointF centre, double radius)
{
    double angle = std::fmod(slice.startAngle() + slice.angleSpan() / 2, 360.0);
    if (angle < 0)
        angle += 360.0;
    // Arms never point straight down.
    if (angle > 170 && angle < 180)
        angle = 170;
    else if (angle > 180 && angle < 190)
        angle = 190;
    const QPointF armStart = centre + Towards(angle, radius + LabelArmGap);
    const QPointF armEnd = armStart + Towards(angle, radius * slice.labelArmLengthFactor());
    const double left = angle < 180 ? armEnd.x() : armEnd.x() - size.width();
    return {QPointF(left, armEnd.y() - size.height()), size};
}

// The font of a legend beside the chart, from its normal font down to a
// smaller one, for its names to fit into a height one below the other.
void FitLegendFont(QLegend* legend, QFont font, double height)
{
    qsizetype rows = 0;
    for (const QLegendMarker* marker : legend->markers())
        rows += marker->isVisible();
    const double smallest = std::min(font.pointSizeF(), 6.5);
    // Each name takes a line and the marker's margins; the legend keeps a
    // margin of its own.
    while (font.pointSizeF() > smallest && rows * (QFontMetricsF(font).height() + 8) > height - 16)
        font.setPointSizeF(std::max(smallest, font.pointSizeF() - 0.5));
    if (legend->font() != font)
        legend->setFont(font);
}

QChart* CreatePie(const TMainChartData& data, QChart* chart)
{
    auto* pie = new QPieSeries(chart);
    double total = 0;
    for (const TChartItem& item : data.Items)
        total += item.Value;
    for (const TChartItem& item : data.Items) {
        const double percent = total > 0 ? item.Value * 100.0 / total : 0.0;
        QPieSlice* slice = pie->append(QStringLiteral("%1 %2 %").arg(ChartText(item.Label)).arg(percent, 0, 'f', 1), qMax(0.0, item.Value));
        slice->setColor(BgrColor(item.IsFreeSpace ? FreeSpaceColour : ChartPaletteColour(item.ColourIndex)));
        OutlineSlice(slice);
    }
    pie->setPieSize(0.7);
    chart->addSeries(pie);
    // Names are listed beside the pie, one a line, where they have the room
    // a row below it would not give them.
    chart->legend()->setAlignment(Qt::AlignRight);
    // Labels are placed once the pie's size is known, and again whenever it
    // changes or the pie turns. The legend is as tall as the plot area: its
    // font gets smaller where the names would not fit one below the other.
    QObject::connect(chart, &QChart::plotAreaChanged, pie, [chart, pie, font = chart->legend()->font()](const QRectF& area) {
        FitLegendFont(chart->legend(), font, area.height());
        PlacePieLabels(pie, area.size());
    });
    if (!pie->slices().isEmpty())
        QObject::connect(pie->slices().first(), &QPieSlice::startAngleChanged, pie, [chart, pie] { PlacePieLabels(pie, chart->plotArea().size()); });
    // The "Other" slice stands for many entries: the legend names the real ones.
    const QList<QLegendMarker*> markers = chart->legend()->markers(pie);
    for (int i = 0; i < markers.size() && i < int(data.Items.size()); ++i)
        if (data.Items[size_t(i)].IsOther)
            markers[i]->setVisible(false);
    return chart;
}

QChart* CreateBars(const TMainChartData& data, QChart* chart)
{
    auto* size = new QBarSet(QStringLiteral("Size"));
    size->setColor(QColor(192, 192, 192));
    OutlineBars(size);
    auto* wasted = new QBarSet(QStringLiteral("Wasted Space"));
    wasted->setColor(BgrColor(0x0080FF));
    OutlineBars(wasted);
    // Categories run from the bottom up: the first item is appended last so
    // that it is drawn at the top.
    QStringList labels;
    for (auto it = data.Items.rbegin(); it != data.Items.rend(); ++it) {
        // Labels must be unique for the category axis.
        QString label = ChartText(it->Label);
        while (labels.contains(label))
            label += QLatin1Char(' ');
        labels.append(label);
        *size << it->Value;
        *wasted << it->Wasted;
    }
    auto* series = new QHorizontalStackedBarSeries(chart);
    series->append(size);
    if (data.WastedSeries)
        series->append(wasted);
    else
        delete wasted;
    series->setBarWidth(0.8);
    chart->addSeries(series);
    auto* names = new QBarCategoryAxis(chart);
    names->append(labels);
    names->setTruncateLabels(false);
    chart->addAxis(names, Qt::AlignLeft);
    series->attachAxis(names);
    auto* values = new QValueAxis(chart);
    values->setLabelFormat(QStringLiteral("%.") + QString::number(data.Decimals) + QStringLiteral("f") + data.Suffix);
    chart->addAxis(values, Qt::AlignBottom);
    series->attachAxis(values);
    return chart;
}

} // namespace

QString ChartText(const QString& plain)
{
    return plain.toHtmlEscaped();
}

QPen ChartOutline(const QColor& fill)
{
    QPen pen(fill.darker(170));
    pen.setWidthF(1.0);
    return pen;
}

void OutlineSlice(QPieSlice* slice)
{
    slice->setPen(ChartOutline(slice->color()));
    QObject::connect(slice, &QPieSlice::colorChanged, slice, [slice] { slice->setPen(ChartOutline(slice->color())); });
}

void OutlineBars(QBarSet* set)
{
    set->setPen(ChartOutline(set->color()));
    QObject::connect(set, &QBarSet::colorChanged, set, [set] { set->setPen(ChartOutline(set->color())); });
}

void PlacePieLabels(QPieSeries* pie, const QSizeF& area)
{
    const QList<QPieSlice*> slices = pie->slices();
    if (slices.isEmpty() || area.isEmpty())
        return;
    QList<QPieSlice*> order;
    std::vector<QSizeF> sizes;
    for (QPieSlice* slice : slices)
        if (slice->percentage() >= LabelledShare)
            order.append(slice);
    std::stable_sort(order.begin(), order.end(), [](const QPieSlice* a, const QPieSlice* b) { return a->value() > b->value(); });
    for (const QPieSlice* slice : order)
        sizes.push_back(LabelSize(*slice));
    // As Qt Charts places the pie in its plot area.
    const QRectF bounds(QPointF(0, 0), area);
    const QPointF centre(area.width() * pie->horizontalPosition(), area.height() * pie->verticalPosition());
    // The labels shown around a pie of a size, none covering another. Qt
    // Charts cuts a label short at the plot area's sides: a cut one is
    // shown only when asked for, and only while enough of it is left.
    auto place = [&](double pieSize, bool cutShort) {
        const double radius = std::min(area.width(), area.height()) / 2 * pieSize;
        std::vector<QRectF> shown;
        std::vector<bool> visible(size_t(order.size()), false);
        for (qsizetype i = 0; i < order.size(); ++i) {
            // A little room between neighbours.
            QRectF label = LabelRect(*order[i], sizes[size_t(i)], centre, radius).adjusted(-2, -1, 2, 1);
            if (!bounds.contains(label)) {
                label.setLeft(std::max(label.left(), bounds.left()));
                label.setRight(std::min(label.right(), bounds.right()));
                if (!cutShort || label.width() < MinimumCutLabelWidth || label.top() < bounds.top() || label.bottom() > bounds.bottom())
                    continue;
            }
            if (std::none_of(shown.begin(), shown.end(), [&](const QRectF& other) { return other.intersects(label); })) {
                shown.push_back(label);
                visible[size_t(i)] = true;
            }
        }
        return visible;
    };
    // The largest pie that shows the most whole labels.
    double best = 0;
    qsizetype mostWhole = -1;
    for (const double pieSize : {0.7, 0.62, 0.55, 0.48}) {
        const std::vector<bool> visible = place(pieSize, false);
        if (const qsizetype whole = std::count(visible.begin(), visible.end(), true); whole > mostWhole) {
            best = pieSize;
            mostWhole = whole;
        }
    }
    const std::vector<bool> bestVisible = place(best, true);
    pie->setPieSize(best);
    QSet<const QPieSlice*> labelled;
    for (qsizetype i = 0; i < order.size(); ++i)
        if (bestVisible[size_t(i)])
            labelled.insert(order[i]);
    for (QPieSlice* slice : slices)
        slice->setLabelVisible(labelled.contains(slice));
}

QChart* CreateMainChart(const TMainChartData& data, bool gradient)
{
    auto* chart = new QChart;
    chart->setTitle(ChartText(data.Title));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(5, 30, 20, 5));
    chart->setAnimationOptions(QChart::NoAnimation);
    if (gradient) {
        QLinearGradient background(0, 1, 0, 0); // bottom to top
        background.setCoordinateMode(QGradient::ObjectBoundingMode);
        background.setColorAt(0, BgrColor(0xE6E6E6));
        background.setColorAt(1, BgrColor(0xFF8080));
        chart->setBackgroundBrush(background);
    }
    return data.Pie ? CreatePie(data, chart) : CreateBars(data, chart);
}

void ConnectChartItems(QChart* chart, const TMainChartData& data, std::function<void(int)> onItem)
{
    const int count = int(data.Items.size());
    for (QAbstractSeries* series : chart->series()) {
        if (auto* pie = qobject_cast<QPieSeries*>(series)) {
            const QList<QPieSlice*> slices = pie->slices();
            for (int i = 0; i < slices.size(); ++i)
                QObject::connect(slices[i], &QPieSlice::doubleClicked, chart, [onItem, i] { onItem(i); });
        } else if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            // Bars were appended last item first.
            QObject::connect(bars, &QAbstractBarSeries::doubleClicked, chart, [onItem, count](int index) { onItem(count - 1 - index); });
        }
    }
}

QSize ChartImageSize(const TMainChartData& data, QSize shown)
{
    const int width = qMax(shown.width(), 800);
    const int height = data.Pie ? qMax(shown.height(), 800) : qMax(22 * int(data.Items.size()), 800);
    return {width, height};
}

QString SaveChartImage(const TMainChartData& data, const QString& fileName, QSize shown, bool gradient)
{
    const QSize size = ChartImageSize(data, shown);
    // Drawn through a scene of its own: no window is needed.
    QGraphicsScene scene;
    QChart* chart = CreateMainChart(data, gradient);
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    }
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const QByteArray format = suffix == QLatin1String("bmp") ? "BMP" : suffix == QLatin1String("png") ? "PNG" : "JPEG";
    ForceDirectories(ExtractFileDir(QFileInfo(fileName).absoluteFilePath()));
    const std::unique_ptr<QFileDevice> file = OpenOutputFile(fileName, false);
    if (!file->isOpen())
        return QStringLiteral("An error occurred while opening the file: %1\r\n%2").arg(fileName, file->errorString());
    QImageWriter writer(file.get(), format);
    if (format == "JPEG")
        writer.setQuality(80);
    if (!writer.write(image))
        return QStringLiteral("An error occurred while writing to the file: %1\r\n%2").arg(fileName, writer.errorString());
    if (!FinishOutputFile(*file))
        return QStringLiteral("An error occurred while writing to the file: %1\r\n%2").arg(fileName, file->errorString());
    return {};
}

} // namespace kelvane
