// File > Export: the map as KML, as KMZ (the same KML packed as doc.kml) or as an R12 DXF
// drawing. Coordinates go back to WGS-84 through the projection the map is drawn in. The
// overwrite question is asked about the name that is finally written.
#include <QFileInfo>

#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "gnss/EventLog.h"
#include "navigation/KmlWriter.h"
#include "navigation/TFNav.h"
#include "platform/FileDialog.h"
#include "platform/MessageSink.h"
#include "platform/ShowInFolder.h"
#include "platform/WholeFile.h"
#include "platform/ZipArchive.h"

namespace {

// The kind defaults to a warning, which suits the refusals below; failed writes pass Error and the
// closing summary passes Information.
void Show(const std::string& text, nvs::MessageKind kind = nvs::MessageKind::Warning) {
    nvs::MessageSink::Show(QString::fromStdString(text), kind);
}

}  // namespace

// The name and format are settled first, then the overwrite answer, then the projection check for
// KML and KMZ, so a refusal at any of these steps returns before a file is written.
void TFNav::Export1Click() {
    if (fcad == nullptr) return;
    const nvs::FileDialogAnswer answer = nvs::FileDialog::Save(
        this, QStringLiteral("Dialog Save"),
        {QStringLiteral("Google Earth KML (*.kml)"), QStringLiteral("Google Earth KMZ (*.kmz)"),
         QStringLiteral("AutoCAD R12 DXF (*.dxf)"), QStringLiteral("All Files (*)")});
    if (answer.Cancelled()) return;
    std::string path = answer.path.toStdString();
    std::string ext = QFileInfo(answer.path).suffix().toStdString();
    // Only the copy used for comparing is lowered, and only A to Z: "Map.KML" is handled as .kml
    // but written under the name as typed.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!ext.empty()) ext = "." + ext;
    // A typed suffix wins over the chosen filter. Without one, the filter's 1-based position
    // supplies it: "survey" with filter 2 becomes "survey.kmz". With All Files nothing is added,
    // and the empty suffix is refused below.
    if (ext.empty()) {
        static const char* const byFilter[] = {"", ".kml", ".kmz", ".dxf"};
        if (answer.filterIndex >= 1 && answer.filterIndex <= 3) {
            ext = byFilter[answer.filterIndex];
            path += ext;
        }
    }
    if (ext != ".kml" && ext != ".kmz" && ext != ".dxf") {
        Show("The map can be exported as .kml, .kmz or .dxf only; nothing was written for " + path);
        return;
    }
    const QString finalPath = QString::fromStdString(path);
    if (QFileInfo::exists(finalPath) &&
        nvs::MessageSink::Show(finalPath + QStringLiteral(" already exists.\nDo you want to replace it?"),
                               nvs::MessageKind::Confirmation) != nvs::MessageAnswer::Yes)
        return;

    // DXF leaves before the projection check, so this method asks for no datum settings for it.
    // Success is only logged, with no message and no folder opened.
    if (ext == ".dxf") {
        if (!fcad->ExportDXF(path)) {
            Show("Failed to write the DXF file: " + path, nvs::MessageKind::Error);
            return;
        }
        nvs::AppendEventLog("Exported DXF: " + path, nvs::EventsLogPath());
        return;
    }

    const nvs::GridProjector& projector = MapProjection();
    const nvs::GeodeticTexts& t = projector.Texts();
    const std::string& meridian = t.useLambert ? t.lccCentralMeridian : t.centralMeridian;
    // The parameters are kept as texts, so an empty one means not configured. The projector's own
    // reason is added only when both are filled in, as the general advice would not explain that
    // case.
    if (t.semiMajorAxis.empty() || meridian.empty() || !projector.Usable()) {
        std::string text = "Please configure datum parameters in GPS Settings before exporting to KML/KMZ.";
        if (!t.semiMajorAxis.empty() && !meridian.empty()) text += "\n" + projector.Reason();
        Show(text);
        return;
    }
    const nvs::KmlWriter::Result kml = nvs::KmlWriter::Build(
        *fcad, QFileInfo(finalPath).fileName().toStdString(),
        [&projector](double e, double n, double& lat, double& lon) {
            // False tells the builder that this point has no geographic position; lat and lon are
            // then left untouched.
            const auto geo = projector.Inverse(e, n);
            if (!geo) return false;
            lat = geo->first;
            lon = geo->second;
            return true;
        },
        // Transverse Mercator conversions are pure; the Lambert routines keep module-wide state.
        nvs::FixEasting, nvs::FixNorthing, !t.useLambert);

    std::string error;
    bool written = false;
    if (ext == ".kml") {
        written = nvs::WriteWholeFile(path, kml.text, &error);
    } else {
        std::string archive;
        // The archive is packed in memory first, and a packing failure skips the file write, so an
        // existing file stays as it was.
        written = nvs::ZipArchive::Write({{"doc.kml", kml.text}}, 1, archive, error) &&
                  nvs::WriteWholeFile(path, archive, &error);
    }
    if (!written) {
        Show("Failed to write " + path + ": " + error, nvs::MessageKind::Error);
        return;
    }
    std::string summary = "Exported: " + std::to_string(kml.tracks) + " tracks, " + std::to_string(kml.depthPoints) +
                          " depth points to " + path;
    // Logged before the skipped count is appended, so that count appears only in the message.
    nvs::AppendEventLog(summary, nvs::EventsLogPath());
    if (kml.skipped > 0)
        summary += "\n" + std::to_string(kml.skipped) +
                   " shapes lie outside the projection's reach and were left out.";
    Show(summary, nvs::MessageKind::Information);
    nvs::ShowInFolder::Show(finalPath);
}
