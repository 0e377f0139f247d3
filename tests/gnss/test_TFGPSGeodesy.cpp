// The geodetic page: read once at creation, the two projection switches kept exclusive, saved
// and read back unchanged; fixes projected with the read-back parameters agree with PROJ's cs2cs.
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

#include "SettingsWindowFixture.h"
#include "gnss/GeodeticSetup.h"
#include "support/ChildProcess.h"

namespace {

using nvs::test::SettingsWindowTest;
using GeodeticPage = SettingsWindowTest;

TEST_F(GeodeticPage, SwitchesFollowTheStoredKeys) {
    struct Case {
        const char* name;
        const char* section;
        bool tm, lcc, parallelsEnabled, dtp;
    };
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
        WriteSettings(QByteArray("[GEODETIC_PARAMETERS]\n") + c.section);
        TFGPS& w = Create();
        EXPECT_EQ(w.cbUseTMProjection->isChecked(), c.tm);
        EXPECT_EQ(w.cbUseLCCProjection->isChecked(), c.lcc);
        EXPECT_EQ(w.eLCCSP1->isEnabled(), c.parallelsEnabled);
        EXPECT_EQ(w.eLCCSP2->isEnabled(), c.parallelsEnabled);
        EXPECT_EQ(w.cbUseDTP->isChecked(), c.dtp);
        EXPECT_EQ(w.edSMA->text(), "");
        EXPECT_EQ(w.edNameOfDatum->text(), "");
        DropWindow();
    }
    TFGPS& w = Create();
    w.cbUseLCCProjection->setChecked(true);
    EXPECT_FALSE(w.cbUseTMProjection->isChecked());
    w.cbUseTMProjection->setChecked(true);
    EXPECT_FALSE(w.cbUseLCCProjection->isChecked());
}

// cs2cs output for lon lat h lines: "x y" pairs, or an empty list when the tool is missing.
std::vector<std::pair<double, double>> Cs2cs(const QStringList& args, const QStringList& lonLatH) {
    const nvs::test::ProcessResult p =
        nvs::test::RunProcess("cs2cs", QStringList{"-f", "%.6f"} + args, (lonLatH.join("\n") + "\n").toUtf8(), 10000);
    std::vector<std::pair<double, double>> out;
    for (const QString& line : QString::fromUtf8(p.out).split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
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
    const Case cases[] = {
        {"Transverse Mercator", false, false,
         {"+proj=tmerc", "+lat_0=0", "+lon_0=27", "+k=0.9996", "+x_0=500000", "+y_0=0"}},
        {"Lambert, two parallels", true, false,
         {"+proj=lcc", "+lat_1=36.5", "+lat_2=41.5", "+lat_0=39", "+lon_0=35", "+x_0=1000000", "+y_0=200000"}},
        {"Lambert, one parallel", true, true,
         {"+proj=lcc", "+lat_1=39", "+lat_0=39", "+lon_0=35", "+k_0=0.9998", "+x_0=1000000", "+y_0=200000"}},
    };
    const double points[][3] = {{36.2, 25.1, 0}, {38.75, 27.0, 0}, {41.9, 28.9, 0}, {39.5, 26.3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings("");
        TFGPS& w = Create();
        w.show();
        w.edSMA->setText("6378388");
        w.edIF->setText("0.003367003367003367");
        w.edRX->setText("0.1");
        w.edRY->setText("-0.2");
        w.edRZ->setText("0.3");
        w.edSX->setText("-87");
        w.edSY->setText("-98");
        w.edSZ->setText("-121");
        w.edPPM->setText("1.5");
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
        w.LockStateCheck1->click();
        const nvs::GeodeticParameters saved = w.GeodeticParametersFromControls();
        w.hide();

        TFGPS& again = Restart();
        const nvs::GeodeticParameters read = again.GeodeticParametersFromControls();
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
            EXPECT_EQ(fix.easting, same.easting);
            EXPECT_EQ(fix.northing, same.northing);
            fixes.push_back(fix);
            input << QString("%1 %2 %3").arg(pt[1], 0, 'f', 10).arg(pt[0], 0, 'f', 10).arg(pt[2]);
        }
        const auto peer = Cs2cs(QStringList{"+proj=longlat", "+datum=WGS84", "+to"} + c.proj +
                                    QStringList{"+ellps=intl", towgs84},
                                input);
        ASSERT_EQ(peer.size(), fixes.size()) << "cs2cs gave no answer";
        for (size_t i = 0; i < fixes.size(); ++i) {
            EXPECT_NEAR(fixes[i].easting, peer[i].first, 0.005) << i;
            EXPECT_NEAR(fixes[i].northing, peer[i].second, 0.005) << i;
        }
        again.hide();
        DropWindow();
    }
}

TEST_F(GeodeticPage, TextsThatAreNotNumbersAreReportedNotProjected) {
    TFGPS& w = Create();
    w.edSMA->setText("6378388");
    w.edIF->setText("0,00336");  // a decimal comma
    nvs::GridFix fix;
    fix.easting = 1;
    std::string reason;
    EXPECT_FALSE(nvs::ProjectFix(w.GeodeticParametersFromControls(), 39, 27, 0, fix, &reason));
    EXPECT_NE(reason.find("Flattening"), std::string::npos) << reason;
    EXPECT_EQ(fix.easting, 1);
}

}  // namespace
