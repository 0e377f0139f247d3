/*
 * Keeps the process's links in a function-local static, built empty by the first call, so they can
 * be filled from any start-up code.
 */
#include "gnss/SettingsWindowLinks.h"

namespace nvs {

SettingsWindowLinks& MainWindowLinks() {
    static SettingsWindowLinks links;
    return links;
}

}  // namespace nvs
