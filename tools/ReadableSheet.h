#pragma once
// Texts on a face of the window's own colour (a white sheet, a coloured frame) that no look
// changes: each label, group title and check-box caption on such a face is given black or
// white, whichever reads on it, on the text itself. A look's text colour would otherwise
// reach it, and a look with a style sheet hands every control the look's colours directly.
class QWidget;

namespace nvs {

// Call once the window's controls are made; controls made later are not covered.
void KeepTextsReadable(QWidget* window);

}  // namespace nvs
