/*
 * Turns one survey row into the text of its CSV line and its XYZ line, and supplies the matching
 * header lines. Text is appended to the caller's string, so one buffer can collect several pieces
 * and nothing here opens or writes a file. Each CSV column keeps its comma even when its value is
 * absent, which holds later values under their headings. The date text comes from the same helper
 * for the row and for DateTimeText, so the two cannot differ.
 */
#include "navigation/SurveyRow.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "foundation/DecimalText.h"

namespace nvs {

namespace {

// Digits are collected lowest first and then copied out in reverse. Width is a minimum: 7 at width
// 3 gives "007", while a longer number is not cut. A negative value is written as zero.
void AppendDigits(std::string& out, int value, int width) {
    char buf[12];
    int n = 0;
    unsigned v = static_cast<unsigned>(value < 0 ? 0 : value);
    do {
        buf[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 11);
    for (int i = n; i < width; ++i) out += '0';
    while (n) out += buf[--n];
}

void AppendDateTime(std::string& out, const SurveyTime& t) {
    AppendDigits(out, t.year, 4);
    out += '-';
    AppendDigits(out, t.month, 2);
    out += '-';
    AppendDigits(out, t.day, 2);
    // The date-and-time text leaves out a time of exactly zero.
    if (t.hour == 0 && t.minute == 0 && t.second == 0 && t.millisecond == 0) return;
    // The time has no separators, so fixed widths are what keep it readable: 09:05:07.042 becomes
    // "090507042".
    out += ' ';
    AppendDigits(out, t.hour, 2);
    AppendDigits(out, t.minute, 2);
    AppendDigits(out, t.second, 2);
    AppendDigits(out, t.millisecond, 3);
}

// A number that is not finite (a value no instrument gave) is written as nothing.
void AppendNumber(std::string& out, double value, int decimals) {
    if (std::isfinite(value)) AppendFixedText(out, value, decimals);
}

}  // namespace

SurveyTime SurveyTime::Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    SurveyTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    // Taken from the same clock reading as the seconds, so both describe one instant.
    t.millisecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

std::string SurveyRow::DateTimeText(const SurveyTime& t) {
    std::string out;
    AppendDateTime(out, t);
    return out;
}

const std::string& SurveyRow::CsvHeader() {
    // The 18 names must stay in the order in which AppendCsv writes its values.
    static const std::string header =
        "Date,Lat,Lon,Easting,Northing,Elevation (Hi),Elevation (Lo),True Depth (Hi),"
        "True Depth (Lo),Raw Depth (Hi),Raw Depth (Lo),Message Format,Sound Velocity,"
        "Transducer Draft,GPS, RTK Antenna Height,Manual Tide,RTK Tide\r\n";
    return header;
}

const std::string& SurveyRow::XyzHeader() {
    static const std::string header = "Easting,Northing,Elevation\r\n";
    return header;
}

void SurveyRow::AppendCsv(std::string& out) const {
    AppendDateTime(out, time);
    out += ',';
    if (hasPosition) {
        AppendNumber(out, latitude, 10);
        out += ',';
        AppendNumber(out, longitude, 10);
    } else {
        out += kNoPosition;
        out += ',';
        out += kNoPosition;
    }
    if (hasPosition && hasGrid) {
        out += ',';
        AppendNumber(out, easting, 2);
        out += ',';
        AppendNumber(out, northing, 2);
    } else {
        out += ',';
        out += kNoPosition;
        out += ',';
        out += kNoPosition;
    }
    // With a manual tide of 1.20 and a true depth of 12.50 the elevation is -11.30. A depth that
    // is not finite empties its elevation column too.
    for (double v : {manualTide - trueDepthHigh, manualTide - trueDepthLow, trueDepthHigh, trueDepthLow}) {
        out += ',';
        AppendNumber(out, v, 2);
    }
    out += ',';
    if (std::isfinite(rawDepthHigh)) out += GeneralText(rawDepthHigh);
    out += ',';
    if (std::isfinite(rawDepthLow)) out += GeneralText(rawDepthLow);
    out += ',';
    out += formatName;
    out += ',';
    AppendNumber(out, soundVelocity, 2);
    out += ',';
    AppendNumber(out, transducerDraft, 2);
    out += ',';
    // Without a position the stored fixQuality is ignored and 0 is written.
    out += std::to_string(hasPosition ? fixQuality : 0);
    // The antenna height and the RTK tide come from the fix: a row without one has neither,
    // while the manual tide (typed, and the tide the elevations were reduced by) stays.
    out += ',';
    if (hasPosition && hasRtk) AppendNumber(out, rtkAntennaHeight, 2);
    else out += kNoPosition;
    out += ',';
    AppendNumber(out, manualTide, 2);
    out += ',';
    if (hasPosition && hasRtk) AppendNumber(out, rtkTide, 2);
    else out += kNoPosition;
    out += "\r\n";
}

// No flag is tested here, so HasPlace() has to be checked first; otherwise a row without a grid
// position would write whatever easting and northing it holds, 0.00 by default.
void SurveyRow::AppendXyz(std::string& out) const {
    AppendNumber(out, easting, 2);
    out += ',';
    AppendNumber(out, northing, 2);
    out += ',';
    AppendNumber(out, manualTide - trueDepthHigh, 2);
    out += "\r\n";
}

}  // namespace nvs
