#pragma once
// Profile graph editor of the averaged sound-velocity list: plots SV against depth, lets the
// surveyor drag a point sideways to change its SV, lasso spikes and delete them, and edit the
// same rows as a table. Shown modally by the sound-velocity window's "Graph" button, which
// hands it the averaged lines (LoadRows) and takes them back (StoreRows) after "Save && Close".
// Convention: platform/FormBase.h.
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "platform/FormBase.h"

class QLabel;
class QPushButton;
class QSplitter;
class QTableWidget;
class QWidget;
class TfSVP;

struct SvpGraphRow {
    int depth = 0;
    double SV = 0;
    int hits = 1;
    bool selected = false;
};

class TfSVPGraph : public nvs::FormBase<QDialog> {
    Q_OBJECT
public:
    using Lines = std::vector<std::string>;

    explicit TfSVPGraph(QWidget* parent = nullptr);
    ~TfSVPGraph() override;
    void FormCreate();

    // The sound-velocity window edits its averaged list through this window from now on.
    void AttachTo(TfSVP* window);

    void LoadRows(const Lines& lines);
    void StoreRows(Lines& lines) const;
    // Loads the lines, shows the window modally and returns the edited lines after
    // "Save && Close" with a change; nothing after "Cancel" or the close box.
    std::optional<Lines> Edit(const Lines& lines);

    void AutoRange();
    void FillGrid();
    // Reads the table back into the rows. A table row whose depth or SV is not a number
    // keeps every row as it was: the row is named in a message, its cell is made current and
    // false is returned.
    bool GridToRows();
    int HitTest(int x, int y) const;
    void MarkLassoSelection();
    bool PointInLasso(int x, int y) const;

    int SvToX(double sv) const;
    int DepthToY(double depth) const;
    double XToSv(int x) const;
    double YToDepth(int y) const;

    // Handlers.
    void PaintBox1Paint();
    void PaintBox1MouseDown(Qt::MouseButton button, int x, int y);
    void PaintBox1MouseMove(int x, int y);
    void PaintBox1MouseUp(Qt::MouseButton button, int x, int y);
    void FormMouseWheel(const QPoint& globalPos, int delta);
    void PaintBox1DblClick();
    void bDeleteSelectedClick();
    void bAddRowClick();
    void bDeleteRowClick();
    void StringGrid1Click();
    void bSaveAndCloseClick();
    void bCancelClick();

    std::vector<SvpGraphRow> Rows;
    std::vector<QPoint> Lasso;
    bool LassoActive = false;
    bool Dragging = false;
    int DragIndex = -1;
    double SvMin = 1300, SvMax = 1600, DepthMin = 0, DepthMax = 100;
    bool Modified = false;

    // The widest view a zoom out may reach, so the grid stays a bounded number of lines.
    static constexpr double kMaxSvSpan = 1000;
    static constexpr double kMaxDepthSpan = 12000;

    QWidget* PaintBox1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* PanelGrid = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* bAddRow = nullptr;
    QPushButton* bDeleteRow = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* bDeleteSelected = nullptr;
    QPushButton* bSaveAndClose = nullptr;
    QPushButton* bCancel = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Repaint();
    int W() const;
    int H() const;
};

extern TfSVPGraph* fSVPGraph;
