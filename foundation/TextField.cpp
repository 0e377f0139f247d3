/*
 * Keeps the mark as a dynamic property on the widget itself, so it lives exactly as long as the
 * widget.
 */
#include "foundation/TextField.h"

#include <QVariant>
#include <QWidget>

namespace nvs {

namespace {
constexpr const char* kTextProperty = "nvsText";
}

void MarkAsText(QWidget* edit) {
    if (edit != nullptr) edit->setProperty(kTextProperty, true);
}

bool IsMarkedText(const QWidget* edit) { return edit != nullptr && edit->property(kTextProperty).toBool(); }

}  // namespace nvs
