#pragma once
// Theme selection: the visual style of the whole program. A click on a name previews that
// style at once on every window, and the main map takes the style's panel colour (the
// palette's Window role); "Save && Exit" stores the name for the next start, "Cancel" goes
// back to the style that was in force when the window was shown.
// Hidden until a menu, tool button or another window shows it. Convention: platform/FormBase.h.
#include <QString>
#include <QWidget>

#include "platform/FormBase.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class TfTheme : public nvs::FormBase<QWidget> {
    Q_OBJECT
public:
    explicit TfTheme(QWidget* parent = nullptr);
    void FormCreate();

    // The names offered: the toolkit's plain look first, then the program's named styles.
    static QStringList ThemeNames();
    // The name of the style in force ("Windows" for the toolkit's plain look).
    static QString ActiveThemeName();

    void lbThemeListClick();
    void bSaveExitClick();
    void bCancelClick();

    QGroupBox* gThemes = nullptr;
    QListWidget* lbThemeList = nullptr;
    QLabel* lInfo = nullptr;
    QPushButton* bSaveExit = nullptr;
    QPushButton* bCancel = nullptr;

protected:
    void FormShow() override;

private:
    // Applies a style by name and gives the main map the style's panel colour.
    static void ApplyTheme(const QString& name);
};

// The style in force when the theme window was last shown; "Cancel" returns to it.
extern QString OriginalStyleName;
extern TfTheme* fTheme;
