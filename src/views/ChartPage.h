#pragma once
#include <QColor>
#include <QWidget>
#include <functional>

class QChart;
class QChartView;
class QScrollBar;

namespace kelvane {

class TFolderData;
class TGlobalOptions;

// The "Chart" page: the current folder as a pie or as bars paged by a
// scroll bar, with the chart menu's switches (legend, grids, patterns, zoom,
// colouring by click) and the wheel turning the pie. Drawn only while the
// page is the one shown.
class TChartPage : public QWidget {
    Q_OBJECT
public:
    // folder: the folder to draw (null for none), asked at every rebuild.
    TChartPage(TGlobalOptions& options, std::function<TFolderData*()> folder, bool restricted, QWidget* parent);

    QChartView* View() const { return FView; }
    enum ESwitch { Legend, Patterns, VerticalGrid, HorizontalGrid };

    bool IsPie() const { return FPie; }
    void SetPie(bool pie);
    void SetSwitch(ESwitch which, bool on);
    // The next click on a slice or bar paints it in this colour.
    void PaintNextClick(const QColor& colour) { FPaint = colour; }
    void Zoom(int stepPercent);
    void Rebuild();

signals:
    // A slice or bar of a subfolder was double-clicked.
    void ChildChosen(kelvane::TFolderData* child);
    void Message(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsShown() const;
    void ShowBars(int first);
    void ApplyLooks(QChart* chart);

    TGlobalOptions& FOptions;
    std::function<TFolderData*()> FFolder;
    const bool FRestricted;
    QChartView* FView;
    QScrollBar* FScroll;
    bool FPie = true;
    bool FSwitches[4] = {true, false, true, true}; // by ESwitch
    int FZoom = 100;
    QColor FPaint; // valid while the next click colours a slice or bar
    int FBars = 0;
    int FBarsPerPage = 10;
    bool FShowsOther = true; // false for one rebuild after "Other" was double-clicked
};

} // namespace kelvane
