#pragma once
// One panel of the main window's status bar. It asks for the width its text wants, but the
// status bar may give it less when the panels together are wider than the window: the text
// is then elided within the panel ("…" at its end) instead of running into the next panel.
// text() keeps the whole text.
#include <QLabel>

namespace nvs {

class StatusPanelLabel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanelLabel(QWidget* parent = nullptr);

    // The width the panel asks for; the status bar gives it at most this much.
    void SetPreferredWidth(int width);
    int PreferredWidth() const { return preferredWidth_; }
    // The text as the panel draws it at its present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int preferredWidth_ = 100;
};

}  // namespace nvs
