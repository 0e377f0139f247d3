#include "gnss/ForwardPortField.h"

#include <QLineEdit>
#include <QVariant>

#include "foundation/NumberField.h"

namespace nvs {

namespace {
constexpr const char* kRefusedStoredPort = "refusedStoredPort";
}

void KeepRefusedStoredPort(QLineEdit* udpPortEdit, const QString& refused) {
    udpPortEdit->setProperty(kRefusedStoredPort, refused);
}

QString ForwardUdpPortText(const QLineEdit* udpPortEdit) {
    const QString refused = udpPortEdit->property(kRefusedStoredPort).toString();
    return refused.isEmpty() ? NumberField::Of(udpPortEdit)->InForceText() : refused;
}

}  // namespace nvs
