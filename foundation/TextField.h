#pragma once
// An edit that takes words, not a number (a server name, a pattern, a password, a key): it
// is marked as such where it is made, so whatever walks a window's edits tells it from a
// number field that has lost its rule (NumberField::Of). An edit that is neither is a fault.
class QWidget;

namespace nvs {

// Marks the edit (a QLineEdit, or the editor a table makes for a cell) as a text field.
void MarkAsText(QWidget* edit);
bool IsMarkedText(const QWidget* edit);

}  // namespace nvs
