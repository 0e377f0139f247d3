/*
 * Supplies the start-up list that main passes to RunStartup once the application object exists.
 * Each entry ties a window's name to its instance pointer and to a flag that says whether the
 * window appears at once.
 */
#include "app/WindowTable.h"

#include "gnss/TFGPS.h"
#include "gnss/TfRTCMParsing.h"
#include "gnss/TfrmNTRIPSettings.h"
#include "navigation/TFNav.h"
#include "tools/TFMsg.h"
#include "tools/TFShape.h"
#include "tools/TNavset.h"
#include "tools/TOffsets.h"
#include "tools/TfJoystick.h"
#include "tools/TfLatency.h"
#include "tools/TfRealtime.h"
#include "tools/TfRunline1.h"
#include "tools/TfSVP.h"
#include "tools/TfSVPGraph.h"
#include "tools/TfTheme.h"
#include "tools/TfWaterfal.h"
#include "tools/TformAbout.h"

namespace nvs {

// Builds a new vector on every call and returns it by value, so the caller owns its list. The
// entries run in creation order, so moving a line changes which windows already exist when a later
// one is made.
std::vector<WindowCreator> ProgramWindows() {
    // Only Navset and fJoystick pass true here.
    return {
        MakeWindowCreator("FNav", FNav, false),  // shown when the event loop starts
        MakeWindowCreator("Navset", Navset, true),
        MakeWindowCreator("FShape", FShape, false),
        MakeWindowCreator("FGPS", FGPS, false),
        MakeWindowCreator("fRealtime", fRealtime, false),
        MakeWindowCreator("FMsg", FMsg, false),
        MakeWindowCreator("Offsets", Offsets, false),
        MakeWindowCreator("formAbout", formAbout, false),
        MakeWindowCreator("fSVP", fSVP, false),
        MakeWindowCreator("fRunline1", fRunline1, false),
        MakeWindowCreator("fLatency", fLatency, false),
        MakeWindowCreator("fWaterfal", fWaterfal, false),
        MakeWindowCreator("fTheme", fTheme, false),
        MakeWindowCreator("fJoystick", fJoystick, true),
        MakeWindowCreator("fSVPGraph", fSVPGraph, false),
        MakeWindowCreator("frmNTRIPSettings", frmNTRIPSettings, false),
        MakeWindowCreator("fRTCMParsing", fRTCMParsing, false),
    };
}

}  // namespace nvs
