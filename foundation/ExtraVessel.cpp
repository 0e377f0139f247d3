/*
 * Loads and stores the settings of the extra boats, one ini section per boat. Reading takes the
 * number of boats from a shared section and builds a record for each; writing handles a single
 * boat under the number its caller gives. Both get the section name from the same function, so the
 * two sides stay matched.
 */
#include "foundation/ExtraVessel.h"

#include <algorithm>

namespace nvs {

std::string ExtraVesselSection(int boatNumber) { return "GPS" + std::to_string(boatNumber); }

bool ReadExtraVesselEnabled(const IniFile& ini, const std::string& section) {
    return ini.ReadBool(section, "Enabled", false);
}

std::vector<ExtraVessel> ReadExtraVessels(const IniFile& ini) {
    std::vector<ExtraVessel> list;
    // A count of 3 reads boats 2, 3 and 4, so list index 0 is boat 2. With a count of 0 or less
    // the loop does not run.
    const int count = std::min(ini.ReadInteger("MULTI_VESSEL", "Count", 0), kMaxExtraVessels);
    for (int n = 2; n < count + 2; ++n) {
        const std::string s = ExtraVesselSection(n);
        ExtraVessel v;
        v.Enabled = ReadExtraVesselEnabled(ini, s);
        v.Name = ini.ReadString(s, "Name", "Vessel " + std::to_string(n));
        v.Color = static_cast<unsigned>(ini.ReadInteger(s, "Color", 255));
        // Color must be read before this line, as it serves as the default here.
        v.TrackColor = static_cast<unsigned>(ini.ReadInteger(s, "TrackColor", static_cast<int>(v.Color)));
        v.PenWidth = ini.ReadInteger(s, "PenWidth", 2);
        v.Port = ini.ReadString(s, "Port", "");
        v.BaudRate = ini.ReadString(s, "BaudRate", "9600");
        v.BArrow = ini.ReadFloat(s, "BArrow", 100.0);
        v.LArrow = ini.ReadFloat(s, "LArrow", 10.0);
        v.Radious = ini.ReadFloat(s, "Radious", 10.0);
        v.Interval = ini.ReadFloat(s, "Interval", 10.0);
        v.Amount = ini.ReadInteger(s, "Amount", 2);
        v.RunlineSpacing = ini.ReadFloat(s, "RunlineSpacing", 10.0);
        list.push_back(std::move(v));
    }
    return list;
}

// Only settings are written, not the live state. The Count key is left alone too: ReadExtraVessels
// finds this boat only if Count reaches its number.
void WriteExtraVessel(IniFile& ini, int boatNumber, const ExtraVessel& v) {
    const std::string s = ExtraVesselSection(boatNumber);
    ini.WriteBool(s, "Enabled", v.Enabled);
    ini.WriteString(s, "Name", v.Name);
    // Colours are unsigned in the record but go through the ini file as int; the reader casts them
    // back.
    ini.WriteInteger(s, "Color", static_cast<int>(v.Color));
    ini.WriteInteger(s, "TrackColor", static_cast<int>(v.TrackColor));
    ini.WriteInteger(s, "PenWidth", v.PenWidth);
    ini.WriteString(s, "Port", v.Port);
    ini.WriteString(s, "BaudRate", v.BaudRate);
    ini.WriteFloat(s, "BArrow", v.BArrow);
    ini.WriteFloat(s, "LArrow", v.LArrow);
    ini.WriteFloat(s, "Radious", v.Radious);
    ini.WriteFloat(s, "Interval", v.Interval);
    ini.WriteInteger(s, "Amount", v.Amount);
    ini.WriteFloat(s, "RunlineSpacing", v.RunlineSpacing);
}

}  // namespace nvs
