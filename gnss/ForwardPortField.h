#pragma once
// The settings window's forwarding UDP port field and a stored port it refused. Forwarding is
// opened with a refused stored port (and so stays closed, said by the opening) until the user
// finishes a port of their own, rather than sending to a port nobody chose.
#include <QString>

class QLineEdit;

namespace nvs {

// The same for any forwarding field (the serial baud rate): the refused stored text, kept until
// the user finishes a value of their own, else the value in force.
void KeepRefusedStored(QLineEdit* edit, const QString& refused);
QString InForceOrRefusedStored(const QLineEdit* edit);

// Records the stored port text the field refused; an empty text clears it.
void KeepRefusedStoredPort(QLineEdit* udpPortEdit, const QString& refused);
// The port as forwarding is opened with it: the refused stored one, else the value in force.
QString ForwardUdpPortText(const QLineEdit* udpPortEdit);

}  // namespace nvs
