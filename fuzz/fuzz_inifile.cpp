// Settings files of any bytes: parsing, every reader, a write and re-parsing the written
// text must neither crash nor lose the written value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    nvs::IniFile ini;
    ini.LoadFromBytes(bytes);
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            (void)ini.ReadString(section, key, "");
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadBool(section, key, false);
            (void)ini.ReadFloat(section, key, 0.0);
        }
    }
    ini.WriteInteger("FNav", "Left", 12);
    nvs::IniFile again;
    again.LoadFromBytes(ini.ToText());
    if (again.ReadInteger("FNav", "Left", -1) != 12) __builtin_trap();
    return 0;
}
