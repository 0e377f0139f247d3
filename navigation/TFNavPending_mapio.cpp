/*
 * Both bodies are empty, so the string and flag go unread.
 */
#include "navigation/TFNav.h"

void TFNav::SetCurrentProjectFile(const std::string&) {}
void TFNav::CloneCanvasToHelm(bool) {}
