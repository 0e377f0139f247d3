#include "navigation/StatusPanelLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace nvs {

namespace {
// A panel narrower than this never gives up width ("EN", "MAP: OFF" stay whole); a wider one
// gives up width down to it, the same amount as every other wide panel.
constexpr int kLeastWidth = 72;
}  // namespace

StatusPanelLabel::StatusPanelLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumWidth(std::min(kLeastWidth, preferredWidth_));
    setMaximumWidth(preferredWidth_);
}

void StatusPanelLabel::SetPreferredWidth(int width) {
    preferredWidth_ = std::max(1, width);
    setMinimumWidth(std::min(kLeastWidth, preferredWidth_));
    setMaximumWidth(preferredWidth_);
    updateGeometry();
}

QSize StatusPanelLabel::sizeHint() const { return {preferredWidth_, QLabel::sizeHint().height()}; }

QSize StatusPanelLabel::minimumSizeHint() const {
    return {std::min(kLeastWidth, preferredWidth_), QLabel::minimumSizeHint().height()};
}

QString StatusPanelLabel::ShownText() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, contentsRect().width() - 2 * margin()));
}

void StatusPanelLabel::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, static_cast<int>(alignment()) | Qt::TextSingleLine, option.palette,
                          isEnabled(), ShownText(), foregroundRole());
}

}  // namespace nvs
