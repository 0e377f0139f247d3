// The geodesy log records the grid the rows use. The program runs offscreen with the
// position receiver on COM7 and the sounder on COM8 (pseudo-terminals); while it surveys on
// WGS 84 and central meridian 27, the surveyor types the International ellipsoid with a datum
// shift and central meridian 29 into the settings window without saving them, then stops
// and starts again. The settings page says the values are not saved; the block that Start
// writes to the day's Geodesy.txt holds what the rows of that run are projected with (PROJ's
// cs2cs, given only the block's values, gives the rows' grid positions to 1 cm) and names
// each value the settings file holds otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <optional>
#include <map>
#include <string>
#include <vector>

#include "RealtimeSurveyFixture.h"
#include "foundation/SharedGlobals.h"
#include "gnss/TFGPS.h"
#include "navigation/TFNav.h"
#include "platform/MessageSink.h"
#include "support/ChildProcess.h"
#include "support/ProgramFixture.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"

namespace {

using nvs::test::Fields;

std::string GgaFor(int epoch, long long latMicro, long long lonMicro) {
    char body[160];
    std::snprintf(body, sizeof body,
                  "GPGGA,13%02d%02d.00,%02lld%02lld.%06lld,N,%03lld%02lld.%06lld,E,4,12,0.8,10.0,M,30.0,M,,",
                  epoch / 60 % 60, epoch % 60, latMicro / 60000000, latMicro / 1000000 % 60, latMicro % 1000000,
                  lonMicro / 60000000, lonMicro / 1000000 % 60, lonMicro % 1000000);
    return nvs::test::WithChecksum(body);
}

// "Key: value" lines of the last block of a geodesy log, by "SECTION/Key" ("TRANSVERSE
// MERCATOR/CM"); the "NOT SAVED" lines apart.
struct Block {
    std::map<std::string, std::string> values;
    std::vector<std::string> notSaved;
};

Block LastBlock(const QString& text) {
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    qsizetype start = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QStringLiteral("=== SESSION START: "))) start = i;
    Block b;
    bool notSaved = false;
    QString section;
    for (qsizetype i = start + 1; start >= 0 && i < lines.size(); ++i) {
        const QString& l = lines[i];
        if (l.startsWith(QStringLiteral("--- NOT SAVED"))) {
            notSaved = true;
            continue;
        }
        if (l.startsWith(QStringLiteral("----------"))) break;
        if (l.startsWith(QStringLiteral("--- "))) {
            section = l.mid(4).chopped(4);
            continue;
        }
        if (l.isEmpty()) {
            notSaved = false;
            continue;
        }
        if (notSaved) {
            b.notSaved.push_back(l.toStdString());
            continue;
        }
        // "CM: 29, Ref Lat: 0, SF: 0.9996" holds three keys; "X/Y/Z Shift: a, b, c" one.
        const int colon = l.indexOf(QStringLiteral(": "));
        if (colon < 0) continue;
        const QString key = l.left(colon);
        if (key.startsWith(QStringLiteral("X/Y/Z"))) {
            b.values[(section + '/' + key).toStdString()] = l.mid(colon + 2).toStdString();
            continue;
        }
        for (const QString& part : l.split(QStringLiteral(", "))) {
            const int c = part.indexOf(QStringLiteral(": "));
            if (c > 0) b.values[(section + '/' + part.left(c)).toStdString()] = part.mid(c + 2).toStdString();
        }
    }
    return b;
}

class GeodesyLogRecordsTheRun : public nvs::test::RealtimeSurveyFixture {
protected:
    GeodesyLogRecordsTheRun() : RealtimeSurveyFixture("geodesylog") {}
};

TEST_F(GeodesyLogRecordsTheRun, TheBlockOfAStartHoldsTheGridOfItsRowsAndSaysWhatIsNotSaved) {
    if (QStandardPaths::findExecutable(QStringLiteral("cs2cs")).isEmpty()) GTEST_SKIP() << "cs2cs (proj-bin) not installed";
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    ASSERT_NO_FATAL_FAILURE(LaunchAndStartSurvey(NVS_DPT_SURVEY_SETTINGS(0)));
    FGPS->show();
    FGPS->SettingTabs->setCurrentWidget(FGPS->ParametersTabSheet);
    EXPECT_FALSE(FGPS->lGeodesyUnsaved->isVisible()) << "the page holds what is stored";

    // Typed while running, field by field, each left with Enter; nothing saved.
    const auto retype = [](QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    };
    retype(FGPS->edCM, QStringLiteral("29"));
    retype(FGPS->edSMA, QStringLiteral("6378388.0"));
    retype(FGPS->edIF, QStringLiteral("0.0033670033670034"));
    retype(FGPS->edSX, QStringLiteral("-87"));
    retype(FGPS->edSY, QStringLiteral("-98"));
    retype(FGPS->edSZ, QStringLiteral("-121"));
    ASSERT_TRUE(FGPS->lGeodesyUnsaved->isVisible()) << "the page says its values are not saved";
    EXPECT_TRUE(FGPS->lGeodesyUnsaved->text().contains(QStringLiteral("CM 29 (stored 27)")))
        << FGPS->lGeodesyUnsaved->text().toStdString();
    EXPECT_TRUE(FGPS->lGeodesyUnsaved->text().contains(QStringLiteral("Semi-Major Axis 6378388.0 (stored 6378137.0)")));

    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();

    // Two rows of the new run.
    std::vector<std::pair<long long, long long>> fixes;
    for (int epoch = 1; epoch <= 2; ++epoch) {
        const long long lat = 41LL * 60000000 + epoch * 2700LL, lon = 28LL * 60000000 + 59400000 + epoch * 1800LL;
        const long long fixesBefore = FNav->Position.State().validFixes;
        ASSERT_TRUE(gps.Write(GgaFor(epoch, lat, lon) + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->Position.State().validFixes == fixesBefore + 1; }));
        fixes.emplace_back(lat, lon);
        const long long linesBefore = FNav->SounderLines;
        ASSERT_TRUE(sounder.Write(nvs::test::WithChecksum("SDDPT,7.25,0.5") + "\r\n"));
        ASSERT_TRUE(nvs::test::WaitFor([&] { return FNav->SounderLines == linesBefore + 1; }));
    }
    FNav->bRealtime->click();
    ASSERT_FALSE(FNav->RealtimeRunning());

    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString log = QString::fromLatin1(
        nvs::test::ReadAll(QString::fromStdString(nvs::LogFolder) + date + QStringLiteral(" Geodesy.txt")));
    ASSERT_EQ(log.count(QStringLiteral("=== SESSION START: ")), 2) << log.toStdString();
    const Block b = LastBlock(log);
    const auto value = [&](const char* key) {
        const auto it = b.values.find(key);
        return it == b.values.end() ? QString() : QString::fromStdString(it->second);
    };
    EXPECT_EQ(value("TRANSVERSE MERCATOR/CM"), "29") << log.toStdString();
    EXPECT_EQ(value("TRANSVERSE MERCATOR/Use TM"), "Yes");
    EXPECT_EQ(value("LAMBERT CONFORMAL CONIC/Use LCC"), "No");
    EXPECT_EQ(value("ELLIPSOID/Semi-Major Axis"), "6378388.0");
    const std::vector<std::string> expectedNotSaved = {
        "Semi-Major Axis 6378388.0 (stored 6378137.0)", "Flattening 0.0033670033670034 (stored 0.0033528106647474)",
        "X Shift -87 (stored 0)", "Y Shift -98 (stored 0)", "Z Shift -121 (stored 0)", "CM 29 (stored 27)"};
    EXPECT_EQ(b.notSaved, expectedNotSaved) << log.toStdString();

    // PROJ, given only what the block says, and the rows.
    const QStringList shift = value("DATUM TRANSFORMATION/X/Y/Z Shift").split(QStringLiteral(", "));
    const QStringList rotation = value("DATUM TRANSFORMATION/X/Y/Z Rotation").split(QStringLiteral(", "));
    ASSERT_EQ(shift.size(), 3);
    ASSERT_EQ(rotation.size(), 3);
    // The block's rotations are coordinate frame ones; PROJ's towgs84 takes position vector.
    const QString towgs84 = QStringLiteral("+towgs84=%1,%2,%3,%4,%5,%6,%7")
                                .arg(shift[0], shift[1], shift[2])
                                .arg(-rotation[0].toDouble())
                                .arg(-rotation[1].toDouble())
                                .arg(-rotation[2].toDouble())
                                .arg(value("DATUM TRANSFORMATION/Scale PPM"));
    const QStringList args = {QStringLiteral("-f"), QStringLiteral("%.4f"), QStringLiteral("+proj=longlat"),
                              QStringLiteral("+datum=WGS84"), QStringLiteral("+to"), QStringLiteral("+proj=tmerc"),
                              "+lat_0=" + value("TRANSVERSE MERCATOR/Ref Lat"), "+lon_0=" + value("TRANSVERSE MERCATOR/CM"), "+k=" + value("TRANSVERSE MERCATOR/SF"),
                              "+x_0=" + value("TRANSVERSE MERCATOR/FE"), "+y_0=" + value("TRANSVERSE MERCATOR/FN"), "+a=" + value("ELLIPSOID/Semi-Major Axis"),
                              QStringLiteral("+rf=%1").arg(1.0 / value("ELLIPSOID/Inverse Flattening").toDouble(), 0, 'g', 17),
                              towgs84};
    QByteArray input;
    for (const auto& [lat, lon] : fixes)
        input += QByteArray::number(static_cast<double>(lon) / 60e6, 'f', 12) + " " +
                 QByteArray::number(static_cast<double>(lat) / 60e6, 'f', 12) + " 10\n";
    const nvs::test::ProcessResult peer = nvs::test::RunProcess(QStringLiteral("cs2cs"), args, input, 10000);
    std::vector<std::pair<double, double>> grid;
    for (const QString& line : QString::fromUtf8(peer.out).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (f.size() >= 2) grid.emplace_back(f[0].toDouble(), f[1].toDouble());
    }
    ASSERT_EQ(grid.size(), fixes.size()) << "cs2cs " << args.join(' ').toStdString() << ": " << peer.err.toStdString();

    QList<QByteArray> csv = nvs::test::ReadAll(QString::fromStdString(nvs::SurveyCsvPath)).split('\n');
    ASSERT_TRUE(csv.back().isEmpty());
    csv.pop_back();
    ASSERT_EQ(csv.size(), 1 + 2) << "the header and the new run's two rows";
    for (size_t i = 0; i < fixes.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> f = Fields(csv[static_cast<qsizetype>(i) + 1].chopped(1).toStdString());
        ASSERT_EQ(f.size(), 18u);
        EXPECT_NEAR(std::stod(f[3]), grid[i].first, 0.01) << "the row's easting is the block's grid";
        EXPECT_NEAR(std::stod(f[4]), grid[i].second, 0.01);
    }

    // Saved: the page and the next block have nothing more to say.
    FGPS->LockStateCheck1->click();
    EXPECT_FALSE(FGPS->lGeodesyUnsaved->isVisible()) << FGPS->lGeodesyUnsaved->text().toStdString();
    FGPS->LockStateCheck1->click();
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning());
    FNav->bRealtime->click();
    const QString after = QString::fromLatin1(
        nvs::test::ReadAll(QString::fromStdString(nvs::LogFolder) + date + QStringLiteral(" Geodesy.txt")));
    const Block saved = LastBlock(after);
    EXPECT_TRUE(saved.notSaved.empty()) << after.toStdString();
    EXPECT_EQ(saved.values.at("TRANSVERSE MERCATOR/CM"), "29");
}

// A Start that does not go ahead leaves no block: neither one refused before anything opens
// (the sounder's port is not on this computer) nor one that fails while opening (the UDP port
// of the position input is held by another program). The next Start that goes ahead writes
// the day's first block.
TEST_F(GeodesyLogRecordsTheRun, AStartThatDoesNotGoAheadWritesNoBlock) {
    const int held = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    ::getsockname(held, reinterpret_cast<sockaddr*>(&a), &len);
    const QByteArray heldPort = QByteArray::number(ntohs(a.sin_port));

    struct Case {
        const char* name;
        bool sounderThere;
        QByteArray extra;
        const char* refusal;
    };
    const Case cases[] = {
        {"sounder port missing", false, "", "Realtime cannot start yet"},
        {"UDP input port held", true, "[GPS_UDP]\nEnabled=1\nAutoConnect=1\nPort=" + heldPort + "\n",
         "Realtime not started: NMEA by UDP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::test::PtyPort gps(7);
        std::optional<nvs::test::PtyPort> sounder;
        if (c.sounderThere) sounder.emplace(8);
        ASSERT_TRUE(gps.ok());
        WriteSettings(c.extra + NVS_DPT_SURVEY_SETTINGS(0));
        ASSERT_NO_FATAL_FAILURE(LaunchProgram());
        const QString path = QString::fromStdString(nvs::LogFolder) +
                             QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" Geodesy.txt");
        QFile::remove(path);
        nvs::MessageSink::ClearRecorded();
        FNav->bRealtime->click();
        ASSERT_FALSE(FNav->RealtimeRunning());
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts().join("|").contains(QLatin1String(c.refusal)))
            << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        EXPECT_FALSE(QFile::exists(path)) << nvs::test::ReadAll(path).toStdString();
        CloseProgram();
    }
    ::close(held);

    // Nothing stands in the way now: the day's first block.
    nvs::test::PtyPort gps(7), sounder(8);
    ASSERT_TRUE(gps.ok() && sounder.ok());
    WriteSettings(NVS_DPT_SURVEY_SETTINGS(0));
    ASSERT_NO_FATAL_FAILURE(LaunchProgram());
    FNav->bRealtime->click();
    ASSERT_TRUE(FNav->RealtimeRunning()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    FNav->bRealtime->click();
    const QString log = QString::fromLatin1(nvs::test::ReadAll(
        QString::fromStdString(nvs::LogFolder) + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
        QStringLiteral(" Geodesy.txt")));
    EXPECT_EQ(log.count(QStringLiteral("=== SESSION START: ")), 1) << log.toStdString();
}

}  // namespace
