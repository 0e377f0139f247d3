#include "foundation/FormPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "foundation/SettingsFile.h"

namespace nvs {

void SaveFormPlacement(QWidget* form) {
    if (form == nullptr) return;
    const std::string section = form->objectName().toStdString();
    const Qt::WindowStates states = form->windowState();
    const int state = states.testFlag(Qt::WindowMaximized) ? 2 : states.testFlag(Qt::WindowMinimized) ? 1 : 0;
    const QRect frame = form->frameGeometry();
    SettingsBatch batch;
    IniFile& ini = batch.Ini();
    ini.WriteInteger(section, "WindowState", state);
    ini.WriteInteger(section, "Left", frame.left());
    ini.WriteInteger(section, "Top", frame.top());
    ini.WriteInteger(section, "Width", frame.width());
    ini.WriteInteger(section, "Height", frame.height());
    batch.Commit();
}

void RestoreFormPlacement(QWidget* form, bool withSize) {
    if (form == nullptr) return;
    const std::string section = form->objectName().toStdString();
    const IniFile& ini = SettingsFile::Main().Ini();
    if (ini.ReadInteger(section, "WindowState", 0) == 2) {
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
        return;
    }
    int left = ini.ReadInteger(section, "Left", 0);
    int top = ini.ReadInteger(section, "Top", 0);
    const QRect frame = form->frameGeometry();
    // The frame may be wider than the client area; sizes are stored for the frame.
    const int frameExtraW = frame.width() - form->width();
    const int frameExtraH = frame.height() - form->height();
    int width = frame.width();
    int height = frame.height();
    if (withSize) {
        width = ini.ReadInteger(section, "Width", width);
        height = ini.ReadInteger(section, "Height", height);
    }
    // A corner on any screen stays where it was (a second monitor is a real place); one on
    // no screen is put back on the primary screen, each coordinate on its own.
    bool onScreen = false;
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().contains(QPoint(left, top))) onScreen = true;
    if (!onScreen) {
        QRect primary(0, 0, 1024, 768);
        if (QScreen* p = QGuiApplication::primaryScreen()) primary = p->geometry();
        if (left < primary.left() || left > primary.right()) left = primary.left();
        if (top < primary.top() || top > primary.bottom()) top = primary.top();
    }
    form->move(left, top);
    if (withSize && width > frameExtraW && height > frameExtraH)
        form->resize(width - frameExtraW, height - frameExtraH);
}

}  // namespace nvs
