#include "foundation/Startup.h"

#include <QApplication>
#include <QWidget>
#include <exception>

#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "platform/Application.h"
#include "platform/BackgroundWrites.h"
#include "platform/VisualStyles.h"
#include "platform/WholeFile.h"

namespace nvs {

StartupSettings ReadStartupSettings() {
    SettingsFile& settings = SettingsFile::Main();
    // A write cut short by a crash or a power cut left its temporary file beside the settings.
    RemoveLeftTemporaries(settings.Path());
    settings.Reload();
    const IniFile& ini = settings.Ini();
    StartupSettings s;
    s.themeStyle = QString::fromStdString(ini.ReadString("APPLICATION", "ThemeStyle", "Light"));
    int fontSize = 40;
    if (!IniFile::ParseInteger(ini.ReadString("OVERLAY_SETTINGS", "FontSize", "40"), fontSize)) fontSize = 40;
    s.overlayFontSize = fontSize;
    s.overlayDepthColor = static_cast<unsigned>(ini.ReadInteger("OVERLAY_SETTINGS", "DepthColor", 8388608));
    s.overlaySpeedColor = static_cast<unsigned>(ini.ReadInteger("OVERLAY_SETTINGS", "SpeedColor", 0));
    OverlayFontSize = s.overlayFontSize;
    OverlayDepthColor = s.overlayDepthColor;
    OverlaySpeedColor = s.overlaySpeedColor;
    return s;
}

void DestroyWindows(const std::vector<WindowCreator>& windows) {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        QWidget* w = it->current();
        it->assign(nullptr);
        delete w;
    }
}

// What the windows saved reaches the disk before the program ends, and a write that failed is
// still told: its outcome is delivered here, while the application is there to deliver it.
void FinishWrites() {
    BackgroundWrites::Get().Finish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

int RunStartup(QApplication& app, const std::vector<WindowCreator>& windows, StartupMode mode) {
    try {
        const StartupSettings settings = ReadStartupSettings();
        // Exact comparison: only the proper spelling means "no style"; any other spelling
        // goes to the style table, which reports what it does not know.
        if (settings.themeStyle != QLatin1String(kDefaultStyleName))
            ApplyVisualStyle(settings.themeStyle);
        else
            ApplyDefaultLook();
        QApplication::setApplicationName(QStringLiteral("Norvik VS"));
        // The main window's close ends the program even while tool windows are open.
        app.setQuitOnLastWindowClosed(false);

        for (const WindowCreator& creator : windows) {
            QWidget* form = creator.construct();
            form->setObjectName(QString::fromStdString(creator.name));
            creator.assign(form);
            try {
                creator.formCreate(form);
            } catch (...) {
                creator.assign(nullptr);
                delete form;
                throw;
            }
            if (creator.visibleAtStart) form->show();
        }
    } catch (...) {
        ShowException(std::current_exception());
        DestroyWindows(windows);
        FinishWrites();
        return 1;
    }
    if (mode == StartupMode::CreateOnly) return 0;

    int code = 0;
    try {
        if (!windows.empty()) {
            QWidget* main = windows.front().current();
            if (main != nullptr) {
                QObject::connect(main, &QObject::destroyed, &app, &QCoreApplication::quit);
                main->show();
            }
        }
        code = app.exec();
    } catch (...) {
        ShowException(std::current_exception());
        code = 1;
    }
    DestroyWindows(windows);
    FinishWrites();
    return code;
}

}  // namespace nvs

