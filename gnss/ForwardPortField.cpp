/*
 * Keeps a refused stored text as a dynamic property on the edit itself, so no separate record has
 * to follow the widget's lifetime. An unset property reads as empty text, which lets the field's
 * value in force through.
 */
#include "gnss/ForwardPortField.h"

#include <QLineEdit>
#include <QVariant>

#include "foundation/NumberField.h"

namespace nvs {

namespace {
constexpr const char* kRefusedStoredPort = "refusedStoredPort";
}

void KeepRefusedStored(QLineEdit* edit, const QString& refused) { edit->setProperty(kRefusedStoredPort, refused); }

QString InForceOrRefusedStored(const QLineEdit* edit) {
    const QString refused = edit->property(kRefusedStoredPort).toString();
    return refused.isEmpty() ? NumberField::Of(edit)->InForceText() : refused;
}

void KeepRefusedStoredPort(QLineEdit* udpPortEdit, const QString& refused) { KeepRefusedStored(udpPortEdit, refused); }

QString ForwardUdpPortText(const QLineEdit* udpPortEdit) { return InForceOrRefusedStored(udpPortEdit); }

}  // namespace nvs
