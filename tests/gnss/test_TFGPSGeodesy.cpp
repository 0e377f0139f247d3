// The geodetic page: read once at creation, the two projection switches kept exclusive, saved
// and read back unchanged; fixes projected with the read-back parameters agree with PROJ's cs2cs.
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <cmath>

#include "SettingsWindowFixture.h"
#include "gnss/GeodeticSetup.h"
#include "support/ChildProcess.h"

namespace {

using nvs::test::SettingsWindowTest;
using GeodeticPage = SettingsWindowTest;

// Each case writes its own settings text, creates a window from it and compares the switches with
// the row. The last part works the two switches by hand on a fresh window.
TEST_F(GeodeticPage, SwitchesFollowTheStoredKeys) {
    struct Case {
        const char* name;
        const char* section;
        // parallelsEnabled is the state expected of both standard parallel fields, eLCCSP1 and
        // eLCCSP2.
        bool tm, lcc, parallelsEnabled, dtp;
    };
    // The rows fix the precedence of the two keys. A numeric Lambert key decides alone: 1 beats
    // Use Projection=1, and 0 gives TM even beside Use Projection=0. Without a Lambert key, Use
    // Projection=0 means Lambert. A text such as "true" counts as no key at all, so the result
    // equals the first row.
    const Case cases[] = {
        {"no section", "", true, false, true, true},
        {"Use Projection 0 without the Lambert key", "Use Projection=0\n", false, true, true, true},
        {"both keys 1: Lambert wins", "Use Projection=1\ncbUseLCCProjection=1\n", false, true, true, true},
        {"Lambert key 0 with TM off", "Use Projection=0\ncbUseLCCProjection=0\n", true, false, true, true},
        {"one parallel disables the two parallels", "cLambert1=1\n", true, false, false, true},
        {"one parallel off", "cLambert1=0\n", true, false, true, true},
        {"Use DTP 0", "Use DTP=0\n", true, false, true, false},
        {"\"true\" is not a number and changes nothing", "Use Projection=true\ncbUseLCCProjection=yes\n", true, false,
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The header is written for the empty row too, so that row tests a section without keys.
        WriteSettings(QByteArray("[GEODETIC_PARAMETERS]\n") + c.section);
        TFGPS& w = Create();
        EXPECT_EQ(w.cbUseTMProjection->isChecked(), c.tm);
        EXPECT_EQ(w.cbUseLCCProjection->isChecked(), c.lcc);
        EXPECT_EQ(w.eLCCSP1->isEnabled(), c.parallelsEnabled);
        EXPECT_EQ(w.eLCCSP2->isEnabled(), c.parallelsEnabled);
        EXPECT_EQ(w.cbUseDTP->isChecked(), c.dtp);
        // No row stores an axis or a datum name, so both fields have to stay empty instead of
        // showing a default.
        EXPECT_EQ(w.edSMA->text(), "");
        EXPECT_EQ(w.edNameOfDatum->text(), "");
        DropWindow();
    }
    // With the last row's keys, or with none, the table expects TM on and Lambert off. Checking
    // Lambert is therefore a real change that has to clear TM, and checking TM then has to clear
    // Lambert.
    TFGPS& w = Create();
    w.cbUseLCCProjection->setChecked(true);
    EXPECT_FALSE(w.cbUseTMProjection->isChecked());
    w.cbUseTMProjection->setChecked(true);
    EXPECT_FALSE(w.cbUseLCCProjection->isChecked());
}

// cs2cs output for lon lat h lines: "x y" pairs, or an empty list when the tool is missing.
std::vector<std::pair<double, double>> Cs2cs(const QStringList& args, const QStringList& lonLatH) {
    // Six decimals keep the rounding of the printed metres far below the 0.005 m tolerance of the
    // comparisons. The added newline ends the last input line.
    const nvs::test::ProcessResult p =
        nvs::test::RunProcess("cs2cs", QStringList{"-f", "%.6f"} + args, (lonLatH.join("\n") + "\n").toUtf8(), 10000);
    std::vector<std::pair<double, double>> out;
    for (const QString& line : QString::fromUtf8(p.out).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        // The height column is dropped. Lines with fewer than two fields are skipped, so the list
        // can be shorter than the input. A field that is not a number becomes 0, which lies far
        // from the eastings expected here and fails the comparison.
        if (f.size() >= 2) out.emplace_back(f[0].toDouble(), f[1].toDouble());
    }
    return out;
}

TEST_F(GeodeticPage, SavedParametersReadBackAndProjectLikeProj) {
    // ED50 on the international ellipsoid with a full seven-parameter shift (coordinate frame).
    const char* towgs84 = "+towgs84=-87,-98,-121,-0.1,0.2,-0.3,1.5";  // PROJ's rotations are position vector
    struct Case {
        const char* name;
        bool lcc, lambert1;
        QStringList proj;
    };
    // The proj lists repeat the values typed below, so change both together. The one-parallel row
    // passes the origin latitude 39 as lat_1 and the scale 0.9998 as k_0. The two-parallel row
    // passes no scale: the 0.9998 on the page must have no effect there.
    const Case cases[] = {
        {"Transverse Mercator", false, false,
         {"+proj=tmerc", "+lat_0=0", "+lon_0=27", "+k=0.9996", "+x_0=500000", "+y_0=0"}},
        {"Lambert, two parallels", true, false,
         {"+proj=lcc", "+lat_1=36.5", "+lat_2=41.5", "+lat_0=39", "+lon_0=35", "+x_0=1000000", "+y_0=200000"}},
        {"Lambert, one parallel", true, true,
         {"+proj=lcc", "+lat_1=39", "+lat_0=39", "+lon_0=35", "+k_0=0.9998", "+x_0=1000000", "+y_0=200000"}},
    };
    // Latitude, longitude, height. The second point has the longitude of the TM central meridian,
    // 27.
    const double points[][3] = {{36.2, 25.1, 0}, {38.75, 27.0, 0}, {41.9, 28.9, 0}, {39.5, 26.3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings("");
        TFGPS& w = Create();
        w.show();
        w.edSMA->setText("6378388");
        // The field takes the flattening itself, 1/297 = 0.003367003367, not the inverse 297 that
        // belongs to the international ellipsoid.
        w.edIF->setText("0.003367003367003367");
        // The rotations carry the opposite signs of those in towgs84 (0.1 here, -0.1 there)
        // because the two conventions turn the opposite way. Shifts and scale keep their signs.
        w.edRX->setText("0.1");
        w.edRY->setText("-0.2");
        w.edRZ->setText("0.3");
        w.edSX->setText("-87");
        w.edSY->setText("-98");
        w.edSZ->setText("-121");
        w.edPPM->setText("1.5");
        // The TM and Lambert values are both filled in for every case, so the switches alone
        // decide which set is used.
        w.edCM->setText("27");
        w.edRL->setText("0");
        w.edSF->setText("0.9996");
        w.edFE->setText("500000");
        w.edFN->setText("0");
        w.eLCCSP1->setText("36.5");
        w.eLCCSP2->setText("41.5");
        w.eLCCSF->setText("0.9998");
        w.eLCCCP->setText("39");
        w.eLCCM->setText("35");
        w.eLCCFE->setText("1000000");
        w.eLCCFN->setText("200000");
        w.cbUseLCCProjection->setChecked(c.lcc);
        w.cLambert1->setChecked(c.lambert1);
        // This click saves the page; the restarted window below has to find these values in the
        // file.
        w.LockStateCheck1->click();
        const nvs::GeodeticParameters saved = w.GeodeticParametersFromControls();
        w.hide();

        TFGPS& again = Restart();
        const nvs::GeodeticParameters read = again.GeodeticParametersFromControls();
        // Compared exactly, without a tolerance: saving and reading must not round anything.
        EXPECT_EQ(read.semiMajorAxis, saved.semiMajorAxis);
        EXPECT_EQ(read.flattening, saved.flattening);
        EXPECT_EQ(DatumParametersFor(read), DatumParametersFor(saved));
        EXPECT_EQ(TmParametersFor(read), TmParametersFor(saved));
        EXPECT_EQ(read.lccOriginLatitude, "39");
        EXPECT_EQ(read.useLcc, c.lcc);
        EXPECT_EQ(read.lambert1, c.lambert1);

        QStringList input;
        std::vector<nvs::GridFix> fixes;
        for (const auto& pt : points) {
            nvs::GridFix fix;
            std::string reason;
            ASSERT_TRUE(nvs::ProjectFix(read, pt[0], pt[1], pt[2], fix, &reason)) << reason;
            nvs::GridFix same;
            ASSERT_TRUE(nvs::ProjectFix(saved, pt[0], pt[1], pt[2], same));
            // Exact equality again, so a digit lost in a parameter not compared above can still
            // show up here.
            EXPECT_EQ(fix.easting, same.easting);
            EXPECT_EQ(fix.northing, same.northing);
            fixes.push_back(fix);
            // The input is longitude first, while the points and ProjectFix have latitude first.
            // Ten decimals of a degree are about 0.01 mm on the ground.
            input << QString("%1 %2 %3").arg(pt[1], 0, 'f', 10).arg(pt[0], 0, 'f', 10).arg(pt[2]);
        }
        const auto peer = Cs2cs(QStringList{"+proj=longlat", "+datum=WGS84", "+to"} + c.proj +
                                    QStringList{"+ellps=intl", towgs84},
                                input);
        // Has to stop the test before the loop: with the tool missing the list is empty and
        // peer[i] would read past its end.
        ASSERT_EQ(peer.size(), fixes.size()) << "cs2cs gave no answer";
        for (size_t i = 0; i < fixes.size(); ++i) {
            EXPECT_NEAR(fixes[i].easting, peer[i].first, 0.005) << i;
            EXPECT_NEAR(fixes[i].northing, peer[i].second, 0.005) << i;
        }
        again.hide();
        DropWindow();
    }
}

// Every number of the page judged when finished: a typed value that is no number, or none of
// what the parameter means, is refused with its field, fault and range named, is never part of
// the projection in force (fixes still land where PROJ puts them with the stored parameters)
// and is not what a save writes; an accepted one is in force at once.
TEST_F(GeodeticPage, RefusedTypedValuesNeverReachTheProjection) {
    // The trailing zeros of 6378388.000 are deliberate input: a save that reformatted the number
    // would lose them, and the check of the file further down would fail.
    WriteSettings("[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378388.000\nInverseFlattening=0.003367003367003367\n"
                  "X_Rotation=0.1\nY_Rotation=-0.2\nZ_Rotation=0.3\nX_Shift=-87\nY_Shift=-98\nZ_Shift=-121\n"
                  "Scale_PPM=1.5\nCentral_Meridian=27\nReference_Latitude=0\nScale_Factor=0.9996\n"
                  "False_Easting=500000\nFalse_Northing=0\nUse Projection=1\ncbUseLCCProjection=0\n");
    TFGPS& w = Create();
    w.show();
    ASSERT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
    // The parameters are taken from the controls at each call, so the result shows the projection
    // in force at that moment. EXPECT is used because ASSERT cannot stand in a lambda that returns
    // a value.
    const auto project = [&w](const double (&pt)[2]) {
        nvs::GridFix fix;
        std::string reason;
        EXPECT_TRUE(nvs::ProjectFix(w.GeodeticParametersFromControls(), pt[0], pt[1], 0, fix, &reason)) << reason;
        return fix;
    };
    const double points[][2] = {{36.2, 25.1}, {41.9, 28.9}};
    QStringList input;
    for (const auto& pt : points) input << QString("%1 %2 0").arg(pt[1], 0, 'f', 10).arg(pt[0], 0, 'f', 10);
    const QStringList datum = {"+ellps=intl", "+towgs84=-87,-98,-121,-0.1,0.2,-0.3,1.5"};
    // Only the central meridian varies: 27 for the stored page, 29 for the value accepted at the
    // end.
    const auto peer = [&](const char* lon0) {
        return Cs2cs(QStringList{"+proj=longlat", "+datum=WGS84", "+to", "+proj=tmerc", "+lat_0=0",
                                 QString::fromLatin1(lon0), "+k=0.9996", "+x_0=500000", "+y_0=0"} +
                         datum,
                     input);
    };
    const auto stored = peer("+lon_0=27");
    ASSERT_EQ(stored.size(), 2u) << "cs2cs gave no answer";
    const auto agreesWith = [&](const std::vector<std::pair<double, double>>& expected) {
        for (size_t i = 0; i < 2; ++i) {
            const nvs::GridFix fix = project(points[i]);
            EXPECT_NEAR(fix.easting, expected[i].first, 0.005) << i;
            EXPECT_NEAR(fix.northing, expected[i].second, 0.005) << i;
        }
    };
    agreesWith(stored);

    struct Typed {
        QLineEdit* edit;
        const char* text;
        const char* said;  // the start of the refusal
        const char* range;
    };
    // The rows mix texts that do not parse (a decimal comma, an inner blank, letters, nothing)
    // with numbers outside the range. 6378.388 is the axis in kilometres and 298.257 an inverse
    // flattening. 1e6 and 5e9 do parse, so they are refused for their range, and the message
    // repeats them as typed.
    const Typed typed[] = {
        {w.edSMA, "6378,388", "Semi Major Axis: '6378,388' is not a number", "from 6000000 to 7000000 m"},
        {w.edSMA, "6378.388", "Semi Major Axis: 6378.388 m is out of range", "from 6000000 to 7000000 m"},
        {w.edIF, "298.257", "Flattening: 298.257 is out of range", "from 0 to 0.01"},
        {w.edIF, "", "Flattening: the field is empty", "from 0 to 0.01"},
        {w.edRX, "1e6", "X Rotation: 1e6 arc-seconds is out of range", "from -100 to 100 arc-seconds"},
        {w.edSY, "abc", "Y Shift: 'abc' is not a number", "from -5000 to 5000 m"},
        {w.edPPM, "-1500", "Datum Scale Factor: -1500 ppm is out of range", "from -100 to 100 ppm"},
        {w.edCM, "270", "TM Central Meridian: 270 degrees is out of range", "from -180 to 180 degrees"},
        {w.edCM, "2 7", "TM Central Meridian: '2 7' is not a number", "from -180 to 180 degrees"},
        {w.edRL, "-91", "TM Reference Latitude: -91 degrees is out of range", "from -90 to 90 degrees"},
        {w.edSF, "9996", "TM Scale Factor: 9996 is out of range", "from 0.9 to 1.1"},
        {w.edFE, "5e9", "TM False Easting: 5e9 m is out of range", "from -100000000 to 100000000 m"},
        {w.edFN, "0,0", "TM False Northing: '0,0' is not a number", "from -100000000 to 100000000 m"},
    };
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.said);
        // Cleared before the focus moves: if leaving the previous field reported its refusal a
        // second time, that message would be counted in this case and break the count of one.
        nvs::MessageSink::ClearRecorded();
        const QString before = t.edit->text();
        t.edit->setFocus(Qt::OtherFocusReason);
        t.edit->selectAll();
        // An empty text has no keys to type, so Backspace deletes the selected content instead.
        if (*t.text == 0)
            QTest::keyClick(t.edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(t.edit, QString::fromLatin1(t.text));
        QTest::keyClick(t.edit, Qt::Key_Return);
        // The projection in force first: it is what a refusal must never reach.
        agreesWith(stored);
        EXPECT_EQ(t.edit->text(), before) << "the stored text, digit for digit, is shown again";
        const QStringList said = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
        EXPECT_TRUE(said[0].startsWith(QString::fromLatin1(t.said))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(QString::fromLatin1(t.range))) << said[0].toStdString();
    }
    // Saved: the stored texts are written back as they were.
    w.LockStateCheck1->click();
    const QByteArray file = nvs::test::ReadAll(SettingsPath());
    EXPECT_TRUE(file.contains("SemiMajorAxis=6378388.000")) << file.constData();
    EXPECT_TRUE(file.contains("InverseFlattening=0.003367003367003367")) << file.constData();
    // The line end is part of the match, since a bare "Central_Meridian=27" would also be found in
    // the refused 270.
    EXPECT_TRUE(file.contains("Central_Meridian=27\n") || file.contains("Central_Meridian=27\r\n")) << file.constData();
    EXPECT_FALSE(w.lGeodesyUnsaved->isVisible());

    // An accepted value is in force at once.
    w.LockStateCheck1->click();
    w.edCM->setFocus(Qt::OtherFocusReason);
    w.edCM->selectAll();
    // Two degrees of central meridian move the easting by well over 100 km at these latitudes, so
    // the old projection cannot pass the check below. Nothing is saved between Return and that
    // check.
    QTest::keyClicks(w.edCM, QStringLiteral("29"));
    QTest::keyClick(w.edCM, Qt::Key_Return);
    agreesWith(peer("+lon_0=29"));
}

TEST_F(GeodeticPage, StoredTextsThatAreNotNumbersAreSaidAndNotProjected) {
    WriteSettings("[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378388\nInverseFlattening=0,00336\n");
    TFGPS& w = Create();
    // One message for the one bad text: the many keys absent from this file are not reported.
    ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts()[0].startsWith(
        "The settings file holds 0,00336 for Flattening, which is refused: Flattening: '0,00336' is not a number"))
        << nvs::MessageSink::RecordedTexts()[0].toStdString();
    nvs::GridFix fix;
    // A marker value, to show below that a failed projection leaves the caller's fix as it was.
    fix.easting = 1;
    std::string reason;
    EXPECT_FALSE(nvs::ProjectFix(w.GeodeticParametersFromControls(), 39, 27, 0, fix, &reason));
    // The reason has to name the refused field, although other fields of this page have no stored
    // value either.
    EXPECT_NE(reason.find("Flattening"), std::string::npos) << reason;
    EXPECT_EQ(fix.easting, 1);
}

}  // namespace
