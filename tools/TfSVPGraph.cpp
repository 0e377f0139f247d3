/*
 * Edits a sound-velocity profile as a graph and a table that share one list, Rows. Edit parses
 * text lines into Rows, runs the dialog modally and writes Rows back as text. Graph actions change
 * Rows first and then refill the table, while adding, deleting or saving in the table goes through
 * GridToRows, which rebuilds Rows from the cells. Row i of the table stands for Rows[i], so code
 * that changes the number or order of rows must bring both into step. Painting and hit testing
 * share the same value-to-pixel functions, which depend on the visible ranges and the widget size.
 */
#include "tools/TfSVPGraph.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "foundation/FormPlacement.h"
#include "platform/MessageSink.h"
#include "tools/TfSVP.h"
#include "foundation/NumberCellDelegate.h"
#include "tools/SoundVelocityProfile.h"

TfSVPGraph* fSVPGraph = nullptr;

namespace {

// Pixel margins around the plot. The left one leaves room for the depth labels drawn at x = 5, the
// bottom one for the SV labels at h - 35 and the axis title at h - 18. The conversions in both
// directions use these same values, so a change here moves the drawing and the mouse reading
// together.
constexpr int kLeft = 60, kRight = 20, kTop = 20, kBottom = 40;

// Windows colour values are 0x00BBGGRR.
QColor Bgr(unsigned v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }

QString Fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }

// Accepts a whole decimal number with blanks around it. Text such as "12.5", an empty string or a
// number too large for int gives nullopt instead of a partial value.
std::optional<int> ParseInt(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Reads with the C locale, so the decimal sign is a point whatever the system language, matching
// what Fixed writes. The isfinite test refuses "inf" and "nan", which would otherwise spoil the
// range arithmetic.
std::optional<double> ParseDouble(const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// "%d,%lf,%d" as far as it reads: depth and SV are needed, hits is optional.
bool ParseAveragedLine(const std::string& line, SvpGraphRow& row) {
    const QStringList parts = QString::fromStdString(line).split(QLatin1Char(','));
    if (parts.size() < 2) return false;
    // The scan reads a leading whole number, then the comma, then a number; blanks before a
    // number are skipped as the scanf family does.
    const QString d = parts[0].trimmed();
    // Example: "10,1500.25,3" gives depth 10, SV 1500.25 and 3 hits, and "10,1500.25" gives 1 hit.
    // A blank between the depth and its comma, as in "10 ,1500", refuses the line. The row is
    // written only after both needed numbers have been read, so a refused line leaves it
    // untouched.
    const auto depth = ParseInt(d);
    const auto sv = ParseDouble(parts[1]);
    if (!depth || !sv || d.isEmpty() || parts[0].endsWith(QLatin1Char(' '))) return false;
    row.depth = *depth;
    row.SV = *sv;
    row.hits = 1;
    if (parts.size() >= 3)
        if (const auto hits = ParseInt(parts[2])) row.hits = *hits;
    row.selected = false;
    return true;
}

}  // namespace

// On top like the other tool windows, so that it is not hidden under them.
TfSVPGraph::TfSVPGraph(QWidget* parent) : nvs::FormBase<QDialog>(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fSVPGraph"));
    setWindowTitle(QStringLiteral("SVP Profile Graph - Drag Points or Lasso Select"));
    resize(900, 550);
    // Centred on the screen where that leaves the main window's controls in sight.
    nvs::SetFirstPlacement(this, nvs::FirstPlacement::Centred);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(5);
    PaintBox1 = new QWidget(Splitter1);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    // Without tracking, Qt sends moves only while a button is held, and the hover cursor and the
    // SV/depth readout would stand still.
    PaintBox1->setMouseTracking(true);
    // Qt need not clear the background first, because PaintBox1Paint fills the whole rectangle
    // with white itself.
    PaintBox1->setAttribute(Qt::WA_OpaquePaintEvent);
    // PaintBox1 is a plain QWidget, so its drawing and mouse handling reach this class through
    // eventFilter.
    PaintBox1->installEventFilter(this);
    PanelGrid = new QWidget(Splitter1);
    PanelGrid->setObjectName(QStringLiteral("PanelGrid"));
    auto* gridColumn = new QVBoxLayout(PanelGrid);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->setSpacing(0);
    StringGrid1 = new QTableWidget(0, 3, PanelGrid);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    {
        // A cell takes what its column means: a whole metre within the deepest profile, a sound
        // velocity within the range a column may hold, a whole count of hits. A refused value
        // never reaches the cell, so never the rows that are handed back as the profile.
        using Column = nvs::NumberCellDelegate::Column;
        using Profile = nvs::SoundVelocityProfile;
        // The columns are listed in table order: 0 depth, 1 SV, 2 hits. The view does not take
        // ownership of a delegate, so the table is passed as its parent to have it deleted along
        // with the table.
        StringGrid1->setItemDelegate(new nvs::NumberCellDelegate(
            {Column{QStringLiteral("Depth"), QStringLiteral("m"), 0, double(Profile::kMaxDepthLimit), true, false},
             Column{QStringLiteral("SV"), QStringLiteral("m/s"), Profile::kColumnLowLimit, Profile::kColumnHighLimit,
                    false, false},
             Column{QStringLiteral("Hits"), QString(), 0, 1000000, true, false}},
            StringGrid1));
    }
    gridColumn->addWidget(StringGrid1, 1);
    bAddRow = new QPushButton(QStringLiteral("Add Row"), PanelGrid);
    bAddRow->setObjectName(QStringLiteral("bAddRow"));
    bAddRow->setFixedHeight(40);
    gridColumn->addWidget(bAddRow);
    bDeleteRow = new QPushButton(QStringLiteral("Delete Row"), PanelGrid);
    bDeleteRow->setObjectName(QStringLiteral("bDeleteRow"));
    bDeleteRow->setFixedHeight(40);
    gridColumn->addWidget(bDeleteRow);
    Splitter1->addWidget(PaintBox1);
    Splitter1->addWidget(PanelGrid);
    // The indexes follow the order of the addWidget calls: 0 is the graph, 1 the table panel.
    // Extra window width goes to the graph, and the table keeps its own.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    // The 900 px window less a 195 px table and the 5 px handle leaves 700 px for the graph.
    Splitter1->setSizes({900 - 195 - 5, 195});
    column->addWidget(Splitter1, 1);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // 50 px high as designed, taller when a look makes its buttons taller.
    Panel1->setMinimumHeight(50);
    Panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* bottom = new QHBoxLayout(Panel1);
    Label1 = new QLabel(QStringLiteral("Drag points to edit SV, or draw lasso to select spikes"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The label's text changes as the pointer moves; its width is set once, for the widest
    // text it shows, so the window neither jumps with the pointer nor cuts the text.
    Label1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    {
        const QFontMetrics metrics(Label1->font());
        const int widest = std::max(metrics.horizontalAdvance(Label1->text()),
                                    metrics.horizontalAdvance(QStringLiteral("SV: 8888.8 m/s  Depth: 8888.8 m  (Drag point to edit SV)")));
        Label1->setMinimumWidth(widest + 2 * Label1->margin() + 2 * Label1->frameWidth());
    }
    bDeleteSelected = new QPushButton(QStringLiteral("Delete Selected (0)"), Panel1);
    bDeleteSelected->setObjectName(QStringLiteral("bDeleteSelected"));
    bDeleteSelected->setEnabled(false);
    // A doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    bSaveAndClose = new QPushButton(QStringLiteral("Save && Close"), Panel1);
    bSaveAndClose->setObjectName(QStringLiteral("bSaveAndClose"));
    bCancel = new QPushButton(QStringLiteral("Cancel"), Panel1);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bottom->addWidget(Label1, 1);
    bottom->addWidget(bDeleteSelected);
    bottom->addWidget(bSaveAndClose);
    bottom->addWidget(bCancel);
    column->addWidget(Panel1);

    connect(bDeleteSelected, &QPushButton::clicked, this, &TfSVPGraph::bDeleteSelectedClick);
    connect(bAddRow, &QPushButton::clicked, this, &TfSVPGraph::bAddRowClick);
    connect(bDeleteRow, &QPushButton::clicked, this, &TfSVPGraph::bDeleteRowClick);
    // The cell coordinates are dropped because StringGrid1Click asks the table for its current
    // row.
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this](int, int) { StringGrid1Click(); });
    connect(bSaveAndClose, &QPushButton::clicked, this, &TfSVPGraph::bSaveAndCloseClick);
    connect(bCancel, &QPushButton::clicked, this, &TfSVPGraph::bCancelClick);
}

TfSVPGraph::~TfSVPGraph() {
    // Withdraws the callback given by AttachTo, so the sound-velocity window does not go on
    // calling an editor that is gone.
    if (fSVP != nullptr) fSVP->SetGraphEditor(nullptr);
    // The global is cleared only if it still points at this object, so destroying one instance
    // does not lose another.
    if (fSVPGraph == this) fSVPGraph = nullptr;
}

void TfSVPGraph::FormCreate() {
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Depth (m)"), QStringLiteral("SV (m/s)"), QStringLiteral("Hits")});
    for (int c = 0; c < 3; ++c) StringGrid1->setColumnWidth(c, 60);
    // Attaches only if the sound-velocity window already exists; otherwise AttachTo has to be
    // called once it does.
    if (fSVP != nullptr) AttachTo(fSVP);
}

void TfSVPGraph::AttachTo(TfSVP* window) {
    if (window == nullptr) return;
    // The callback may outlive this dialog. QPointer turns null when the dialog is destroyed, and
    // the callback then answers nullopt, the same as a cancelled edit.
    QPointer<TfSVPGraph> self(this);
    window->SetGraphEditor([self](const Lines& lines) -> std::optional<Lines> {
        if (self.isNull()) return std::nullopt;
        return self->Edit(lines);
    });
}

void TfSVPGraph::FormShow() { nvs::RestorePlaceAndSize(this); }

std::optional<TfSVPGraph::Lines> TfSVPGraph::Edit(const Lines& lines) {
    LoadRows(lines);
    // exec blocks until accept or reject. Nullopt tells the caller to keep its own list, which
    // differs from returning an empty list.
    if (exec() != QDialog::Accepted || !Modified) return std::nullopt;
    Lines out;
    StoreRows(out);
    return out;
}

int TfSVPGraph::W() const { return PaintBox1->width(); }
int TfSVPGraph::H() const { return PaintBox1->height(); }

// update only schedules a paint, and Qt merges several requests into one, so handlers may call
// this on each mouse move.
void TfSVPGraph::Repaint() { PaintBox1->update(); }

void TfSVPGraph::LoadRows(const Lines& lines) {
    Rows.clear();
    SvMin = 1600;
    SvMax = 1300;
    DepthMin = 10000;
    DepthMax = 0;
    for (const std::string& line : lines) {
        SvpGraphRow row;
        // A line that cannot be read gets no row, so it is neither plotted nor written back by
        // StoreRows.
        if (!ParseAveragedLine(line, row)) continue;
        Rows.push_back(row);
        SvMin = std::min(SvMin, row.SV);
        SvMax = std::max(SvMax, row.SV);
        DepthMin = std::min(DepthMin, double(row.depth));
        DepthMax = std::max(DepthMax, double(row.depth));
    }
    AutoRange();
    FillGrid();
    Repaint();
}

// Writes the form ParseAveragedLine reads, for example "10,1500.25,3". SV is rounded to two
// decimals, and the selection mark is not stored.
void TfSVPGraph::StoreRows(Lines& lines) const {
    lines.clear();
    for (const SvpGraphRow& row : Rows)
        lines.push_back(std::to_string(row.depth) + "," + Fixed(row.SV, 2).toStdString() + "," +
                        std::to_string(row.hits));
}

// Fits the view to the rows and drops any zoom. With no rows the ranges stay as they are.
void TfSVPGraph::AutoRange() {
    if (Rows.empty()) return;
    int dmin = Rows.front().depth, dmax = Rows.front().depth;
    double smin = Rows.front().SV, smax = Rows.front().SV;
    for (const SvpGraphRow& r : Rows) {
        dmin = std::min(dmin, r.depth);
        dmax = std::max(dmax, r.depth);
        smin = std::min(smin, r.SV);
        smax = std::max(smax, r.SV);
    }
    DepthMin = std::min(10000.0, double(dmin));
    DepthMax = std::max(0.0, double(dmax));
    const double lo = std::min(1600.0, smin), hi = std::max(1300.0, smax);
    // The span is at least 10 m/s, so equal velocities still give a usable axis. Rows from 1480 to
    // 1500 have a span of 20 and a margin of 1 on each side, giving 1479 to 1501; a single SV of
    // 1500 gives 1499.5 to 1500.5. Depth gets no margin, so a single depth leaves DepthMin equal
    // to DepthMax, which DepthToY allows for.
    const double span = std::max(10.0, hi - lo);
    SvMin = lo - 0.05 * span;
    SvMax = hi + 0.05 * span;
}

void TfSVPGraph::FillGrid() {
    StringGrid1->setRowCount(static_cast<int>(Rows.size()));
    for (int i = 0; i < static_cast<int>(Rows.size()); ++i) {
        const SvpGraphRow& r = Rows[size_t(i)];
        // The table owns the items it is given and deletes the one replaced, so refilling the same
        // cells does not leak.
        StringGrid1->setItem(i, 0, new QTableWidgetItem(QString::number(r.depth)));
        StringGrid1->setItem(i, 1, new QTableWidgetItem(Fixed(r.SV, 2)));
        StringGrid1->setItem(i, 2, new QTableWidgetItem(QString::number(r.hits)));
    }
}

bool TfSVPGraph::GridToRows() {
    // The rows are collected apart and moved into Rows only once every table row has been read, so
    // a refusal halfway changes nothing. Being new, they carry no selection marks.
    std::vector<SvpGraphRow> rows;
    for (int i = 0; i < StringGrid1->rowCount(); ++i) {
        const auto text = [this, i](int c) {
            const QTableWidgetItem* item = StringGrid1->item(i, c);
            return item ? item->text() : QString();
        };
        const auto depth = ParseInt(text(0));
        const auto sv = ParseDouble(text(1));
        // Depth and SV are the needed cells. Their texts go into the message in one arg call, so a
        // typed "%3" in the depth cell is not taken for a place marker.
        if (!depth || !sv) {
            // A mistyped cell must not cost its row: nothing is taken until it is corrected.
            nvs::MessageSink::Show(QStringLiteral("Row %1: depth \"%2\" and SV \"%3\" must both be numbers. "
                                                  "Please correct the row.")
                                       .arg(i + 1)
                                       .arg(text(0).left(40), text(1).left(40)),
                                   nvs::MessageKind::Warning);
            // The first bad cell becomes current: column 0 if the depth failed, otherwise column
            // 1.
            StringGrid1->setCurrentCell(i, depth ? 1 : 0);
            return false;
        }
        SvpGraphRow row;
        row.depth = *depth;
        row.SV = *sv;
        // Unreadable or empty hits do not refuse the row; they count as 1.
        row.hits = ParseInt(text(2)).value_or(1);
        rows.push_back(row);
    }
    Rows = std::move(rows);
    AutoRange();
    Modified = true;
    return true;
}

// Maps SvMin to the left axis and SvMax to the right edge of the plot. With a 700 px widget the
// plot is 620 px wide, so 1490 in a range of 1479 to 1501 lands at 60 + 620 * 11 / 22 = 370. An
// empty range would divide by zero, so it maps to the axis.
int TfSVPGraph::SvToX(double sv) const {
    if (SvMax == SvMin) return kLeft;
    return kLeft + static_cast<int>(std::trunc((W() - kLeft - kRight) * (sv - SvMin) / (SvMax - SvMin)));
}

// Depth grows downwards, as screen y does, so DepthMin is at the top. With 500 px of height, 50 m
// in a range of 0 to 100 lands at 20 + 440 * 50 / 100 = 240.
int TfSVPGraph::DepthToY(double d) const {
    if (DepthMax == DepthMin) return kTop;
    return kTop + static_cast<int>(std::trunc((H() - kTop - kBottom) * (d - DepthMin) / (DepthMax - DepthMin)));
}

// The inverse of SvToX, apart from the truncation to whole pixels. The guard covers a widget
// exactly as wide as both margins, 80 px, where the division would be by zero. Positions outside
// the plot give values outside the visible range.
double TfSVPGraph::XToSv(int x) const {
    if (W() == kLeft + kRight) return SvMin;
    return SvMin + (SvMax - SvMin) * (x - kLeft) / double(W() - kLeft - kRight);
}

double TfSVPGraph::YToDepth(int y) const {
    if (H() == kTop + kBottom) return DepthMin;
    return DepthMin + (DepthMax - DepthMin) * (y - kTop) / double(H() - kTop - kBottom);
}

int TfSVPGraph::HitTest(int x, int y) const {
    for (int i = 0; i < static_cast<int>(Rows.size()); ++i) {
        const SvpGraphRow& r = Rows[size_t(i)];
        // A point is hit within a square reaching 7 px to each side, wider than the 8 px dot, so
        // it is easier to grab. Where points overlap, the one earliest in Rows wins.
        if (std::abs(SvToX(r.SV) - x) <= 7 && std::abs(DepthToY(r.depth) - y) <= 7) return i;
    }
    return -1;
}

// Counts how many lasso edges a ray going right from the point crosses; an odd count means inside.
// The last point is joined to the first, so the lasso need not be closed by hand. For the square
// (0,0), (10,0), (10,10), (0,10) and the point (5,5), only the edge at x = 10 lies to the right,
// so the count is 1.
bool TfSVPGraph::PointInLasso(int x, int y) const {
    if (Lasso.size() < 3) return false;
    int count = 0;
    size_t j = Lasso.size() - 1;
    for (size_t i = 0; i < Lasso.size(); ++i) {
        const long long xi = Lasso[i].x(), yi = Lasso[i].y(), xj = Lasso[j].x(), yj = Lasso[j].y();
        // An edge counts only if its ends lie on different sides of y. This skips horizontal
        // edges, so yj - yi below is never zero, and a ray through a shared corner does not count
        // that corner twice.
        if ((y < yi) != (y < yj)) {
            const long long xc = xi + (y - yi) * (xj - xi) / (yj - yi);
            if (x < xc) ++count;
        }
        j = i;
    }
    return count % 2 == 1;
}

void TfSVPGraph::MarkLassoSelection() {
    // The test runs in pixels, where the lasso was drawn. Each row is set anew, so a new lasso
    // replaces the earlier marks.
    for (SvpGraphRow& r : Rows) r.selected = PointInLasso(SvToX(r.SV), DepthToY(r.depth));
}

void TfSVPGraph::PaintBox1Paint() {
    QPainter p(PaintBox1);
    const int w = W(), h = H();
    p.fillRect(PaintBox1->rect(), Qt::white);

    // Grid.
    QPen dotted(Bgr(0xC0C0C0), 1, Qt::DotLine);
    p.setPen(dotted);
    const QFontMetrics fm(p.font());
    const auto label = [&p, &fm](int x, int y, const QString& text) {
        p.drawText(QRect(x, y, fm.horizontalAdvance(text) + 2, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
    };
    // Starts at the multiple of 10 at or below SvMin, so the lines stay on round values when the
    // view is zoomed. For 1479 that is 1470, which falls left of the axis and is skipped.
    for (double a = std::floor(SvMin / 10) * 10; a <= SvMax; a += 10) {
        const int x = SvToX(a);
        if (x - kLeft < 0 || x > w - kRight) continue;
        p.drawLine(x, kTop, x, h - kBottom);
        label(x - 15, h - 35, Fixed(a, 0));
    }
    const double range = DepthMax - DepthMin;
    // Wider depth ranges get coarser lines: 800 m uses a step of 100, 300 m a step of 50 and 120 m
    // a step of 10.
    const double step = range > 500 ? 100 : range > 200 ? 50 : 10;
    for (double d = std::floor(DepthMin / step) * step; d <= DepthMax; d += step) {
        const int y = DepthToY(d);
        if (y - kTop < 0 || y > h - kBottom) continue;
        p.drawLine(kLeft, y, w - kRight, y);
        label(5, y - 6, Fixed(d, 0) + QStringLiteral("m"));
    }
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    p.drawLine(kLeft, kTop, kLeft, h - kBottom);
    p.drawLine(kLeft, h - kBottom, w - kRight, h - kBottom);
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    label(w / 2 - 30, h - 18, QStringLiteral("SV (m/s)"));

    // Profile.
    if (!Rows.empty()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Bgr(0xFF0000), 1, Qt::SolidLine));
        QPolygon line;
        for (const SvpGraphRow& r : Rows) line << QPoint(SvToX(r.SV), DepthToY(r.depth));
        p.drawPolyline(line);
        for (int i = 0; i < static_cast<int>(Rows.size()); ++i) {
            const SvpGraphRow& r = Rows[size_t(i)];
            const int x = SvToX(r.SV), y = DepthToY(r.depth);
            // Through Bgr, 0xFF0000 is blue, 0x0000FF red and 0x00FF00 green. A selected point is
            // red even while it is dragged; an unselected one turns green during the drag.
            unsigned fill = 0xFF0000, outline = 0x800000;
            if (r.selected) {
                fill = 0x0000FF;
                outline = 0x000080;
            } else if (i == DragIndex) {
                fill = 0x00FF00;
                outline = 0x008000;
            }
            p.setPen(QPen(Bgr(outline), 1));
            p.setBrush(Bgr(fill));
            p.drawEllipse(QRect(x - 4, y - 4, 8, 8));
        }
        // Without this reset the lasso polygon would be filled with the last point's colour.
        p.setBrush(Qt::NoBrush);
    }

    // Lasso.
    if (Lasso.size() >= 2) {
        p.setPen(QPen(Bgr(0x0000FF), 1, Qt::DashLine));
        QPolygon poly;
        for (const QPoint& pt : Lasso) poly << pt;
        if (LassoActive) p.drawPolygon(poly);
        else p.drawPolyline(poly);
    }
}

void TfSVPGraph::PaintBox1MouseDown(Qt::MouseButton button, int x, int y) {
    if (button != Qt::LeftButton) return;
    const int i = HitTest(x, y);
    if (i >= 0) {
        Dragging = true;
        DragIndex = i;
        PaintBox1->setCursor(Qt::SizeAllCursor);
    } else {
        // A press on empty ground drops the previous outline and starts a new one with this point,
        // so Lasso.back() in the move handler has a point to compare with.
        Lasso.assign(1, QPoint(x, y));
        LassoActive = true;
    }
    Repaint();
}

void TfSVPGraph::PaintBox1MouseMove(int x, int y) {
    if (Dragging && DragIndex >= 0 && DragIndex < static_cast<int>(Rows.size())) {
        const double sv = XToSv(x);
        // Only SV follows the pointer; the depth stays. Beyond 1300 to 1700 m/s the move is
        // ignored and the point keeps its last accepted value.
        if (sv >= 1300 && sv <= 1700) {
            Rows[size_t(DragIndex)].SV = sv;
            FillGrid();
            Modified = true;
            Repaint();
        }
    } else if (LassoActive) {
        const QPoint& last = Lasso.back();
        // Points closer than 4 px in both directions are left out, which keeps the outline short.
        // The reference to the last point is not used after emplace_back, which may move the
        // vector's storage.
        if (std::abs(x - last.x()) > 3 || std::abs(y - last.y()) > 3) {
            Lasso.emplace_back(x, y);
            Repaint();
        }
    } else {
        PaintBox1->setCursor(HitTest(x, y) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    Label1->setText(QStringLiteral("SV: %1 m/s  Depth: %2 m  (Drag point to edit SV)")
                        .arg(Fixed(XToSv(x), 1), Fixed(YToDepth(y), 1)));
}

void TfSVPGraph::PaintBox1MouseUp(Qt::MouseButton button, int x, int y) {
    (void)x;
    (void)y;
    if (button != Qt::LeftButton) return;
    if (Dragging) {
        Dragging = false;
        DragIndex = -1;
        PaintBox1->setCursor(Qt::ArrowCursor);
        // The range is refitted only on release. Doing it during the drag would shift the scale
        // under the pointer and make the point run away from it.
        AutoRange();
        Repaint();
    } else if (LassoActive) {
        LassoActive = false;
        // Fewer than three points enclose no area, as after a plain click, so the earlier
        // selection and the button stay as they were.
        if (Lasso.size() >= 3) {
            MarkLassoSelection();
            const auto n = std::count_if(Rows.begin(), Rows.end(), [](const SvpGraphRow& r) { return r.selected; });
            bDeleteSelected->setText(QStringLiteral("Delete Selected (%1)").arg(n));
            bDeleteSelected->setEnabled(n > 0);
        }
        Repaint();
    }
}

void TfSVPGraph::FormMouseWheel(const QPoint& globalPos, int delta) {
    // Wheel turns arrive both from the graph and from the window itself, so the position comes in
    // screen coordinates and is converted here.
    const QPoint at = PaintBox1->mapFromGlobal(globalPos);
    const double sv0 = XToSv(at.x()), d0 = YToDepth(at.y());
    const double factor = delta > 0 ? 0.9 : 1.1;
    const auto zoom = [factor](double& lo, double& hi, double about, double minSpan, double maxSpan) {
        const double span = hi - lo;
        if (span == 0) return;
        // t is the pointer's share of the range and stays the same, so the value under the pointer
        // does not move. For 1400 to 1500 with the pointer at 1450 and factor 0.9, t is 0.5 and
        // the new span 90, giving 1405 to 1495. A zero span has no such share and is left alone
        // above.
        const double t = (about - lo) / span;
        const double next = std::min(maxSpan, std::max(minSpan, factor * span));
        lo = about - next * t;
        hi = about + next * (1 - t);
    };
    // Both spans stay at 5 or more. The upper limits bound the number of grid lines that the paint
    // loops draw.
    zoom(SvMin, SvMax, sv0, 5, kMaxSvSpan);
    zoom(DepthMin, DepthMax, d0, 5, kMaxDepthSpan);
    Repaint();
}

void TfSVPGraph::PaintBox1DblClick() {
    AutoRange();
    Repaint();
}

void TfSVPGraph::bDeleteSelectedClick() {
    // remove_if moves the kept rows to the front in their order, and erase cuts off the rest.
    Rows.erase(std::remove_if(Rows.begin(), Rows.end(), [](const SvpGraphRow& r) { return r.selected; }), Rows.end());
    Modified = true;
    Lasso.clear();
    bDeleteSelected->setText(QStringLiteral("Delete Selected (0)"));
    bDeleteSelected->setEnabled(false);
    // Row numbers have shifted, so the table is refilled to keep its row i equal to Rows[i].
    FillGrid();
    AutoRange();
    Repaint();
}

void TfSVPGraph::bAddRowClick() {
    const int row = StringGrid1->rowCount();
    StringGrid1->setRowCount(row + 1);
    // The new row continues from the last one: after 120 m at 1502.5 it offers 121 m at 1502.50.
    // An empty list starts at 0 m and 1500 m/s.
    const int depth = Rows.empty() ? 0 : Rows.back().depth + 1;
    const double sv = Rows.empty() ? 1500.0 : Rows.back().SV;
    StringGrid1->setItem(row, 0, new QTableWidgetItem(QString::number(depth)));
    StringGrid1->setItem(row, 1, new QTableWidgetItem(Fixed(sv, 2)));
    StringGrid1->setItem(row, 2, new QTableWidgetItem(QStringLiteral("0")));
    // The row was added to the table alone; this call brings it into Rows and refits the view.
    GridToRows();
    Repaint();
}

void TfSVPGraph::bDeleteRowClick() {
    const int r = StringGrid1->currentRow();
    // currentRow is -1 when no cell is current.
    if (r < 0 || r >= StringGrid1->rowCount()) return;
    // The last data row stays: the table never becomes empty.
    if (StringGrid1->rowCount() <= 1) return;
    StringGrid1->removeRow(r);
    GridToRows();
    Repaint();
}

void TfSVPGraph::StringGrid1Click() {
    const int r = StringGrid1->currentRow();
    // The check is against Rows rather than the table, which can hold more rows after GridToRows
    // has refused a cell.
    if (r < 0 || r >= static_cast<int>(Rows.size())) return;
    for (SvpGraphRow& row : Rows) row.selected = false;
    Rows[size_t(r)].selected = true;
    Repaint();
}

void TfSVPGraph::bSaveAndCloseClick() {
    // Cell edits reach Rows here at the latest. If a cell is refused, the dialog stays open with
    // that cell current.
    if (!GridToRows()) return;
    accept();
}

void TfSVPGraph::bCancelClick() { reject(); }

bool TfSVPGraph::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PaintBox1) {
        switch (event->type()) {
            // Painting on PaintBox1 is allowed here because its paint event is being delivered.
            // Returning true keeps the widget's own handler from running, as for the other events
            // handled here.
            case QEvent::Paint: PaintBox1Paint(); return true;
            case QEvent::MouseButtonPress: {
                auto* m = static_cast<QMouseEvent*>(event);
                PaintBox1MouseDown(m->button(), m->position().toPoint().x(), m->position().toPoint().y());
                return true;
            }
            case QEvent::MouseMove: {
                auto* m = static_cast<QMouseEvent*>(event);
                PaintBox1MouseMove(m->position().toPoint().x(), m->position().toPoint().y());
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(event);
                PaintBox1MouseUp(m->button(), m->position().toPoint().x(), m->position().toPoint().y());
                return true;
            }
            // Qt sends this in place of the second press, so a double click starts no second drag
            // or lasso, and the release that follows finds neither active.
            case QEvent::MouseButtonDblClick: {
                auto* m = static_cast<QMouseEvent*>(event);
                if (m->button() == Qt::LeftButton) PaintBox1DblClick();
                return true;
            }
            case QEvent::Wheel: {
                auto* wheel = static_cast<QWheelEvent*>(event);
                FormMouseWheel(wheel->globalPosition().toPoint(), wheel->angleDelta().y());
                return true;
            }
            default: break;
        }
    }
    return nvs::FormBase<QDialog>::eventFilter(watched, event);
}

// Zooms as well for wheel turns over the rest of the window that no child widget has accepted.
void TfSVPGraph::wheelEvent(QWheelEvent* event) {
    FormMouseWheel(event->globalPosition().toPoint(), event->angleDelta().y());
    event->accept();
}

void TfSVPGraph::resizeEvent(QResizeEvent* event) {
    nvs::FormBase<QDialog>::resizeEvent(event);
    // Pixel positions are computed from the current size at each paint, so a resize needs only a
    // repaint. An outline already drawn keeps its old pixels.
    Repaint();
}
