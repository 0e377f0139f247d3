#pragma once
// The record an event mark appends to the day's Events log (no trailing line end; the next
// record starts with its own):
//   "\r\nEvent No:7,Date & Time:2024-05-17 143005123,Easting:501234.50,Northing:4512345.25,
//    True Depth:12.34,True Depth:--.--,Heading:87.40"
// The two depths are the realtime panel's texts as shown, high frequency first.
// Plain C++, no Qt.
#include <string>

namespace nvs {

std::string EventRecordText(int number, const std::string& dateTime, double easting, double northing,
                            const std::string& depthHigh, const std::string& depthLow, double heading);

}  // namespace nvs
