/*
 * Checks the path first, then launches, so each of the two failures gets its own message.
 */
#include "platform/ProcessStart.h"

#include <QFileInfo>
#include <QProcess>

namespace nvs {

bool StartProgramDetached(const QString& program, const QStringList& arguments, QString* error) {
    const QFileInfo info(program);
    // QFileInfo resolves a bare name against the current directory, not PATH.
    if (!info.isFile() || !info.isExecutable()) {
        if (error) *error = QStringLiteral("%1 does not exist or is not a program.").arg(program);
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The detached program keeps running when the local QProcess is destroyed on return.
    if (!process.startDetached()) {
        if (error) *error = QStringLiteral("%1 could not be started: %2").arg(program, process.errorString());
        return false;
    }
    return true;
}

}  // namespace nvs
