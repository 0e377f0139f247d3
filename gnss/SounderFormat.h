#pragma once
// The echo-sounder sentence formats, in the order the settings window lists them. This one
// table is what the settings window offers and fills its pattern field from, what the depth
// reader reads lines with, and what decides whether a pattern fits its format.
//
//   name              marker(s)         values, in pattern order  default pattern        sample line
//   "Norvik SMT"      "SMT"             high depth, battery       "%*8s,%lf,%lf"         $SMT0001,12.34,87.5
//   "NMEA DPT"        "DPT"             high depth                "%*6s,%lf"             $SDDPT,7.25,0.5*62
//   "NMEA DBT"        "DBT"             high depth                "%*6s,%*lf,%*1s,%lf"   $SDDBT,27.4,f,8.35,M,4.5,F*08
//   "Norvik XDR HI"   "XDHI"            high depth                "%*8s,%lf"             $PNXDHI_,5.5,$PNXDLO_,6.25
//   "Norvik XDR LO"   "XDHI", "XDLO"    low depth                 "%*8s,%*lf,%*8s,%lf"   (the same line)
//   "Norvik XDR H/L"  "XDHI", "XDLO"    high depth, low depth     "%*8s,%lf,%*8s,%lf"    (the same line)
//   "ODC HI"          ",B,"             high depth                "%*42s,%lf"            $ODC,0001,2024-05-17,...,B,12.75
//   "OTHER"           (none)            high depth                "" (the user's)        (none)
//
// A pattern fits its format when it reads the format's values from the format's sample line:
// the right numbers, not merely as many. DBT's pattern has one number as DPT's has, but read
// from a DPT line it finds none, and "%*8s,%*lf,%*8s,%lf" read as XDR HI finds the low depth.
// Plain C++, no Qt.
#include <string_view>
#include <vector>

#include "platform/ScanPattern.h"

namespace nvs {

enum class SounderValue { HighDepth, LowDepth, Battery };

struct SounderFormat {
    std::string_view name;
    std::vector<std::string_view> markers;  // each must stand in a line of the format
    std::vector<SounderValue> values;       // what each assigned number of the pattern fills
    int required;                           // numbers a line must give
    std::string_view defaultPattern;
    bool lowFrequencyRow;                   // the realtime panel shows its low-frequency depth
    std::string_view sampleLine;            // a line as such a sounder sends it ("" for OTHER)
    std::vector<double> sampleValues;       // what the sample line holds, in values' order

    // The numbers of one line read with a compiled pattern, each in its slot.
    struct Reading {
        int count = -1;  // ScanPattern's count (-1: the line ended first)
        double high = 0.0, low = 0.0, battery = 0.0;
    };
    Reading Read(const ScanPattern& pattern, std::string_view line) const;
    // True when the pattern is one the reader accepts, assigns the format's number of values
    // and, read with it, the sample line gives exactly the sample's values. A format without a
    // sample line (OTHER) takes any such pattern.
    bool Fits(std::string_view pattern) const;
    // The depth a line of the format is logged by: its high-frequency depth, or the
    // low-frequency one of a format that reads no other. Unknown names log by the high one.
    static SounderValue LoggedDepth(std::string_view name);

    static const std::vector<SounderFormat>& All();
    static const SounderFormat* Find(std::string_view name);  // exact, case-sensitive
};

}  // namespace nvs
