#pragma once
// Where the program keeps its files on Linux.
//  - settings folder: $XDG_CONFIG_HOME/Norvik/NVS/ (~/.config when unset or empty)
//  - cache folder:    $XDG_CACHE_HOME/Norvik/NVS/  (~/.cache when unset or empty)
//  - data root:       $NVS_DATA_ROOT, else $HOME/NVP (the survey data tree)
// The folders are created on first use. Paths end with '/'.
#include <QString>

namespace nvs {

QString SettingsFolder();
QString CacheFolder();
QString DataRoot();
// The folder that holds the program's executable (language files are read from there too).
QString ProgramFolder();

}  // namespace nvs
