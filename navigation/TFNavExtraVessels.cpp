// The extra boats while realtime runs: their sentences echoed, logged and turned into
// positions and coordinate rows (navigation/ExtraVesselRoad), their silence or loss reported,
// and on every map tick their symbols, names and tracks drawn on layers of their own.
#include <QPlainTextEdit>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "canvas/NorvikCanvas.h"
#include "foundation/SharedGlobals.h"
#include "gnss/NorvikSerialGPS.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "platform/TickCount.h"

namespace {

// Index of the sending receiver in the main window's list; -1 when it is none of them.
int IndexOf(const std::vector<TNorvikSerialGPS*>& list, const QObject* sender) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] != nullptr && list[i] == sender) return static_cast<int>(i);
    return -1;
}

std::string BoatLabel(const nvs::ExtraVessel& v, size_t index) {
    return v.Name.empty() ? "V" + std::to_string(index + 2) : v.Name;
}

}  // namespace

TNorvikSerialGPS* TFNav::CreateExtraReceiver() {
    auto* r = new TNorvikSerialGPS(this);
    r->setObjectName(QStringLiteral("ExtraGPS%1").arg(ExtraGPS.size() + 2));
    r->OnPosition3DChange = [this](QObject* s, double la, double lo, double al) { ExtraGPSPosition3DChange(s, la, lo, al); };
    r->OnNewCommand = [this](QObject* s, const std::string& l) { ExtraGPSNewCommand(s, l); };
    // A boat that goes quiet or is unplugged is reported by name; the others run on.
    r->OnIdle = [this](QObject* s) { ExtraGPSIdle(s); };
    r->OnDisconnect = [this](QObject* s, int p) { ExtraGPSDisconnect(s, p); };
    return r;
}

void TFNav::ExtraGPSNewCommand(QObject* Sender, const std::string& line) {
    const int found = IndexOf(ExtraGPS, Sender);
    if (found < 0 || static_cast<size_t>(found) >= nvs::ExtraVessels.size()) return;
    const size_t i = static_cast<size_t>(found);
    nvs::ExtraVessel& v = nvs::ExtraVessels[i];
    const auto now = std::chrono::system_clock::now();

    // Monitor.
    if (FGPS != nullptr && FGPS->isVisible() && MonitorLive) {
        FGPS->MemoGPS->appendPlainText(QString::fromStdString("[" + BoatLabel(v, i) + "] " + line));
        if (FGPS->MemoGPS->document()->blockCount() > 100) FGPS->MemoGPS->clear();
    }
    // Log: every sentence as it came.
    if (v.GnssLogFile != nullptr) {
        const std::string entry = nvs::ExtraGnssLogLine(nvs::LogStampText(now), line);
        std::fwrite(entry.data(), 1, entry.size(), v.GnssLogFile);
        std::fflush(v.GnssLogFile);
    }
    // Heading, fix and grid position of this very sentence.
    if (ExtraRoad.Size() < nvs::ExtraVessels.size()) ExtraRoad.Resize(nvs::ExtraVessels.size());
    // The own boat's datum and projection in force (taken at Start).
    ExtraRoad.Setup(Position.Projector().Texts());
    // Its fix and heading age from when the line arrived, not from when it is handled here.
    const std::uint64_t arrived = ExtraGPS[i]->LineArrivedAt() != 0 ? ExtraGPS[i]->LineArrivedAt() : nvs::TickCount();
    const nvs::ExtraLineEffect effect = ExtraRoad.HandleLine(i, v, line, static_cast<std::int64_t>(arrived));
    if (effect.fix && effect.projected && v.CsvFile != nullptr) {
        const std::string row =
            nvs::ExtraCsvRow(nvs::DateTimeText(now), v.Latitude, v.Longitude, v.Easting, v.Northing, v.FixQuality);
        std::fwrite(row.data(), 1, row.size(), v.CsvFile);
        std::fflush(v.CsvFile);
    }
    if (effect.fix) {
        // The boat is back: its silence notice goes with the condition.
        const QString key = QString::fromStdString("extra-" + std::to_string(i));
        ClearProblem(key);
        nvs::MessageSink::Withdraw(key);
    }
}

void TFNav::ExtraGPSPosition3DChange(QObject* Sender, double latitude, double longitude, double altitude) {
    // The sentence handler has already taken this GGA's position when it was a valid fix; a
    // GGA without a fix must not move the boat.
    const int found = IndexOf(ExtraGPS, Sender);
    if (found < 0 || static_cast<size_t>(found) >= nvs::ExtraVessels.size()) return;
    nvs::ExtraVessel& v = nvs::ExtraVessels[static_cast<size_t>(found)];
    if (!v.FixValid) return;
    v.Latitude = latitude;
    v.Longitude = longitude;
    v.Altitude = altitude;
    v.HasPosition = true;
}

void TFNav::ExtraGPSIdle(QObject* Sender) {
    const int found = IndexOf(ExtraGPS, Sender);
    if (found < 0 || static_cast<size_t>(found) >= nvs::ExtraVessels.size()) return;
    const size_t i = static_cast<size_t>(found);
    nvs::ExtraVessel& v = nvs::ExtraVessels[i];
    // Silence is no fix: the boat is not drawn at its last position.
    ExtraRoad.LoseFix(i);
    v.FixValid = false;
    const QString why = ExtraGPS[i]->LastError();
    const QString text = why.isEmpty()
                             ? QStringLiteral("ExtraGPS %1 is idle!").arg(QString::fromStdString(BoatLabel(v, i)))
                             : QStringLiteral("ExtraGPS %1 was lost: %2").arg(QString::fromStdString(BoatLabel(v, i)), why);
    ReportProblem(QString::fromStdString("extra-" + std::to_string(i)), text, true);
}

void TFNav::ExtraGPSDisconnect(QObject* Sender, int port) {
    (void)port;
    const int found = IndexOf(ExtraGPS, Sender);
    if (found < 0 || static_cast<size_t>(found) >= nvs::ExtraVessels.size()) return;
    const size_t i = static_cast<size_t>(found);
    // No port, no fix.
    ExtraRoad.LoseFix(i);
    nvs::ExtraVessels[i].FixValid = false;
    if (closingExtras_ || !realtimeRunning_) return;
    const QString why = ExtraGPS[i]->LastError();
    ReportProblem(QString::fromStdString("extra-" + std::to_string(i)),
                  QStringLiteral("ExtraGPS %1 was lost: %2")
                      .arg(QString::fromStdString(BoatLabel(nvs::ExtraVessels[i], i)),
                           why.isEmpty() ? QStringLiteral("the port closed") : why),
                  true);
}

void TFNav::ProjectExtraVessel(nvs::ExtraVessel& v) {
    if (!v.HasPosition || !v.FixValid) return;
    const std::optional<nvs::GridPosition> grid = Position.Projector().Forward(v.Latitude, v.Longitude);
    if (!grid) return;
    v.Easting = grid->easting;
    v.Northing = grid->northing;
}

void TFNav::ClearExtraVesselSymbols() {
    extraSymbolDrawn_.resize(nvs::ExtraVessels.size(), 0);
    for (size_t i = 0; i < nvs::ExtraVessels.size(); ++i) {
        const nvs::ExtraVessel& v = nvs::ExtraVessels[i];
        if (fcad != nullptr && v.VesselLayerId >= 0 && extraSymbolDrawn_[i]) fcad->DeleteLayerShapes(v.VesselLayerId);
        extraSymbolDrawn_[i] = 0;
    }
}

void TFNav::DrawExtraVessels() {
    if (fcad == nullptr) return;
    const int width = static_cast<int>(vesselWidth_.Value());
    const std::int64_t now = static_cast<std::int64_t>(nvs::TickCount());
    if (ExtraRoad.Size() < nvs::ExtraVessels.size()) ExtraRoad.Resize(nvs::ExtraVessels.size());
    extraSymbolDrawn_.resize(nvs::ExtraVessels.size(), 0);
    for (size_t i = 0; i < nvs::ExtraVessels.size(); ++i) {
        nvs::ExtraVessel& v = nvs::ExtraVessels[i];
        if (i < ExtraGPS.size() && ExtraGPS[i] != nullptr) ExtraRoad.SetIdleMs(i, ExtraGPS[i]->IdleInterval);
        // Only a boat whose fix is valid and still current is drawn; one whose fix has aged
        // or ended is taken off the map rather than left standing where it was.
        const bool current = v.Enabled && v.HasPosition && v.FixValid && ExtraRoad.FixCurrent(i, now);
        if (!current) {
            // The record says so too (the helmsman's map and the centring read it): no
            // position until the next fix.
            if (v.HasPosition && v.FixValid) v.HasPosition = v.FixValid = false;
            if (extraSymbolDrawn_[i] && v.VesselLayerId >= 0) fcad->DeleteLayerShapes(v.VesselLayerId);
            extraSymbolDrawn_[i] = 0;
            continue;
        }
        ProjectExtraVessel(v);
        if (v.Easting == 0 && v.Northing == 0) continue;
        const std::string n = std::to_string(i + 2);
        if (v.VesselLayerId < 0) {
            v.VesselLayerId = fcad->FindLayer("~~Vessel" + n);
            if (v.VesselLayerId < 0) v.VesselLayerId = fcad->AddLayer("~~Vessel" + n);
        }
        if (v.TrackLayerId < 0) {
            v.TrackLayerId = fcad->FindLayer("track_vessel" + n);
            if (v.TrackLayerId < 0) v.TrackLayerId = fcad->AddLayer("track_vessel" + n);
            if (v.TrackLayerId >= 0) {
                fcad->SetLayerColor(v.TrackLayerId, v.TrackColor);
                fcad->SetLayerPenWidth(v.TrackLayerId, v.PenWidth);
            }
        }
        ExtraCircleCount(i);  // a count beyond the bound is told once
        const std::optional<double> direction = ExtraRoad.Size() > i ? ExtraRoad.GridDirection(i, v, now) : std::nullopt;
        nvs::DrawExtraVessel(*fcad, v, direction, width > 0 ? width : 2, OtherTracklining);
        extraSymbolDrawn_[i] = v.VesselLayerId >= 0 ? 1 : 0;
    }
}

int TFNav::ExtraCircleCount(size_t i) {
    const nvs::ExtraVessel& v = nvs::ExtraVessels[i];
    const QString key = QStringLiteral("circles:%1").arg(i + 2);
    if (v.Amount <= nvs::kMostRangeCircles) {
        ClearProblem(key);
        return std::max(v.Amount, 0);
    }
    ReportProblem(key, QStringLiteral("%1: %2 range circles are too many; %3 are drawn.")
                           .arg(QString::fromStdString(BoatLabel(v, i)))
                           .arg(v.Amount)
                           .arg(nvs::kMostRangeCircles));
    return nvs::kMostRangeCircles;
}
