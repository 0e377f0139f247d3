#pragma once
// Helpers shared by the map file tests: temp paths as UTF-8, running the independent peers
// (/usr/bin/python3 with ezdxf, GDAL's ogrinfo) and a fingerprint of a canvas's drawing.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>

#include "canvas/CanvasModel.h"
#include "canvas/DrawingFile.h"
#include "canvas/DrawingText.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace nvs::test {

struct PeerResult {
    int exitCode = -1;
    QString out;
    QString err;
};

inline PeerResult RunPeer(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    const ProcessResult p = RunProcess(program, args, {}, timeoutMs);
    return {p.exitCode, QString::fromUtf8(p.out), QString::fromUtf8(p.err)};
}

inline PeerResult RunPython(const QString& script, const QStringList& args = {}) {
    return RunPeer("/usr/bin/python3", QStringList{"-c", script} + args);
}

inline std::string U8(const QString& s) { return s.toUtf8().toStdString(); }

// Everything the drawing file keeps of a canvas, as text: equal fingerprints, equal drawings.
inline std::string Fingerprint(const CanvasModel& c) {
    return DrawingText::Format(DrawingFile::Capture(c, false), "fixed");
}

}  // namespace nvs::test
