#pragma once
// The texts a widget draws when it paints, as its painter hands them to the paint engine:
// each with its place and pen colour. A test reads what is on the screen by this, not by the
// variable a text was made from.
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

namespace nvs::test {

struct DrawnTextItem {
    QString text;
    QPointF at;  // the baseline's start, in the widget's pixels
    QColor colour;
};

class DrawnText : public QPaintDevice {
public:
    // Paints widget once (its paintEvent, as on screen) and keeps every text it drew.
    static std::vector<DrawnTextItem> Of(QWidget* widget) {
        DrawnText device(widget);
        widget->render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return device.engine_.items;
    }
    // The drawn texts that begin with prefix.
    static std::vector<QString> StartingWith(QWidget* widget, const QString& prefix) {
        std::vector<QString> out;
        for (const DrawnTextItem& item : Of(widget))
            if (item.text.startsWith(prefix)) out.push_back(item.text);
        return out;
    }

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // The widget's own metrics, so that fonts are sized and texts placed as on its screen.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return widget_->width();
        case PdmHeight: return widget_->height();
        case PdmWidthMM: return widget_->widthMM();
        case PdmHeightMM: return widget_->heightMM();
        case PdmNumColors: return widget_->colorCount();
        case PdmDepth: return widget_->depth();
        case PdmDpiX: return widget_->logicalDpiX();
        case PdmDpiY: return widget_->logicalDpiY();
        case PdmPhysicalDpiX: return widget_->physicalDpiX();
        case PdmPhysicalDpiY: return widget_->physicalDpiY();
        case PdmDevicePixelRatio: return static_cast<int>(widget_->devicePixelRatio());
        case PdmDevicePixelRatioScaled: return static_cast<int>(widget_->devicePixelRatio() * devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override {
            if (state.state() & QPaintEngine::DirtyPen) pen_ = state.pen();
            if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            items.push_back({item.text(), transform_.map(p), pen_.color()});
        }
        Type type() const override { return QPaintEngine::User; }
        std::vector<DrawnTextItem> items;

    private:
        QPen pen_;
        QTransform transform_;
    };

    explicit DrawnText(QWidget* widget) : widget_(widget) {}
    QWidget* widget_;
    mutable Engine engine_;
};

}  // namespace nvs::test
