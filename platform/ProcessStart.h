#pragma once
// Starting other programs: detached, so they outlive this process (a restarted instance of
// the program, an external support tool).
#include <QString>
#include <QStringList>

namespace nvs {

// Starts the program with the arguments in its own session. False with a reason in *error
// when it could not be started (missing, not executable).
bool StartProgramDetached(const QString& program, const QStringList& arguments, QString* error = nullptr);

}  // namespace nvs
