/*
 * Joins one event mark into a single line of labelled values; depths are inserted as the text
 * given, so a placeholder such as --.-- passes through, while the numbers get two decimals.
 */
#include "navigation/EventRecord.h"

#include "foundation/DecimalText.h"

namespace nvs {

std::string EventRecordText(int number, const std::string& dateTime, double easting, double northing,
                            const std::string& depthHigh, const std::string& depthLow, double heading) {
    return "\r\nEvent No:" + std::to_string(number) + ",Date & Time:" + dateTime + ",Easting:" + FixedText(easting, 2) +
           ",Northing:" + FixedText(northing, 2) + ",True Depth:" + depthHigh + ",True Depth:" + depthLow +
           ",Heading:" + FixedText(heading, 2);
}

}  // namespace nvs
