// Applying the port pages to the two receivers, and the list of ports that open.
#include "gnss/TFGPS.h"

// The receiver component and the serial port unit are not part of the program yet: nothing
// can be applied and no port is listed.
bool TFGPS::GPSSetClick() { return ApplyPortFields(false); }
bool TFGPS::SensorSetClick() { return ApplyPortFields(true); }
bool TFGPS::ApplyPortFields(bool) { return false; }
QStringList TFGPS::ListComPorts() const { return {}; }
