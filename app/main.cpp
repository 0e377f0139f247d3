// Norvik VS: start-up. The shared values are fixed from the date of this moment, the
// application object is made with its process settings, then the windows are created in
// their order and the event loop runs until the main window closes.
#include "app/WindowTable.h"
#include "foundation/SharedGlobals.h"
#include "foundation/Startup.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
    nvs::PrepareProcess();
    nvs::InitSharedDefaults();
    nvs::NvsApplication app(argc, argv);
    nvs::AfterApplicationCreated();
    return nvs::RunStartup(app, nvs::ProgramWindows(), nvs::StartupMode::RunEventLoop);
}
