#pragma once
// The program's named visual styles. Each name maps to a Qt widget style, a palette and a
// style sheet; "Light" is the default one. Names compare without regard to case (ASCII).
// "Windows" names the toolkit's own look, as the plain style beside the named ones.
#include <QString>
#include <QStringList>

namespace nvs {

// The name that means "apply no style": compared exactly (same letters, same case) by start-up.
inline constexpr const char* kDefaultStyleName = "Norvik VS - Default";
// The plain toolkit look.
inline constexpr const char* kSystemStyleName = "Windows";

// The 35 style names in their fixed order.
QStringList VisualStyleNames();
// True when a style of that name exists (ASCII case-insensitive).
bool VisualStyleExists(const QString& name);
// Applies the named style to the whole application. An unknown name (an empty one included)
// shows the error box "Style '<name>' not found" through the message sink, puts back the
// default look and returns false.
bool ApplyVisualStyle(const QString& name);
// Puts back the toolkit's own look (no palette, no style sheet).
void ApplyDefaultLook();
// The proper name of the style in force, empty for the toolkit's own look.
QString CurrentVisualStyle();

}  // namespace nvs
