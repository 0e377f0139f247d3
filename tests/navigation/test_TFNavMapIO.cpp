// File > Import and File > Export of the main window, offscreen: files made here by
// independent tools (python's zipfile, ezdxf, GDAL) go in through Import1Click with the file
// dialog answered, and what Export1Click writes is read back by GDAL, ezdxf, xmllint and
// unzip. Grid coordinates are checked against PROJ's cct.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <map>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include "canvas/DrawingFile.h"
#include "canvas/NorvikCanvas.h"
#include "canvas/ShapePool.h"
#include "foundation/GeodesyPeer.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "navigation/GridProjector.h"
#include "navigation/MapImport.h"
#include "navigation/TFNav.h"
#include "platform/AppPaths.h"
#include "platform/FileDialog.h"
#include "platform/MappedFile.h"
#include "platform/MessageSink.h"
#include "platform/ShowInFolder.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/LocalDatum.h"

namespace {

struct Tool {
    int exitCode = -1;
    QByteArray out, err;
};

Tool RunTool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    const nvs::test::ProcessResult p = nvs::test::RunProcess(program, args, input);
    return {p.exitCode, p.out, p.err};
}

Tool Python(const QString& script, const QStringList& args = {}) {
    return RunTool(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
}

// The local datum of the settings (International 1924, every parameter non-zero) and the
// same chain in PROJ.
const char kGeodetic[] =
    "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378388.0\nInverseFlattening=0.0033670033670034\nScale_PPM=1.2\n"
    "X_Rotation=0.5\nY_Rotation=-0.3\nZ_Rotation=0.8\nX_Shift=-87.0\nY_Shift=-98.0\nZ_Shift=-121.0\n"
    "Central_Meridian=27\nReference_Latitude=0\nScale_Factor=0.9996\nFalse_Easting=500000\nFalse_Northing=0\n"
    "eLCCSP1=40\neLCCSP2=42\neLCCSF=1\neLCCCP=41\neLCCM=28\neLCCFE=1000000\neLCCFN=500000\n";

QString PeerPipeline(const QString& projection) {
    return QStringLiteral(
               "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=WGS84 "
               "+step +inv +proj=helmert +x=-87 +y=-98 +z=-121 +rx=0.5 +ry=-0.3 +rz=0.8 +s=1.2 "
               "+convention=coordinate_frame +exact +step +inv +proj=cart +a=6378388 +rf=297 +step ") +
           projection + QStringLiteral(" +a=6378388 +rf=297");
}
const QString kTm = QStringLiteral("+proj=tmerc +lat_0=0 +lon_0=27 +k=0.9996 +x_0=500000 +y_0=0");
const QString kLambert = QStringLiteral("+proj=lcc +lat_1=40 +lat_2=42 +lat_0=41 +lon_0=28 +x_0=1000000 +y_0=500000");

struct LatLon {
    double lat, lon;
};

// Grid positions of the given points by PROJ.
std::vector<std::pair<double, double>> PeerGrid(const QString& projection, const std::vector<LatLon>& points) {
    std::string input;
    for (const LatLon& p : points) {
        char line[96];
        std::snprintf(line, sizeof line, "%.10f %.10f 0 0\n", p.lon, p.lat);
        input += line;
    }
    const nvs::test::PeerResult peer = nvs::test::RunCct(PeerPipeline(projection), input, 6);
    EXPECT_TRUE(peer.ok) << peer.error.toStdString();
    std::vector<std::pair<double, double>> out;
    for (const auto& row : peer.rows) out.emplace_back(row.at(0), row.at(1));
    EXPECT_EQ(out.size(), points.size());
    return out;
}

class MapIO : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = nvs::test::MakeTempDir("mapio");
        files_ = root_ + "/files";
        QDir().mkpath(files_);
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        nvs::MessageSink::ClearRecorded();
        nvs::FileDialog::ClearRecorded();
        nvs::ShowInFolder::ClearRecorded();
        nvs::InitSharedDefaults();
        // No fix yet: the vessel is written only by the test that gives it a position.
        nvs::FixEasting = nvs::FixNorthing = 0;
    }
    void TearDown() override {
        nvs::FixEasting = nvs::FixNorthing = 0;
        FNav = nullptr;
        window_.reset();
        const QString home = nvs::test::TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
    }
    void Start(bool lambert = false) {
        QByteArray ini = geodetic_;
        ini += lambert ? "cbUseLCCProjection=1\n" : "cbUseLCCProjection=0\n";
        nvs::test::WriteAll(root_ + "/config/Norvik/NVS/NorvikVS.ini", ini);
        nvs::SettingsFile::Main().Reload();
        window_ = std::make_unique<TFNav>();
        FNav = window_.get();
        window_->FormCreate();
        ASSERT_NE(window_->fcad, nullptr);
        nvs::MessageSink::ClearRecorded();
    }
    TNorvikCanvas& Map() { return *window_->fcad; }
    void Import(const QString& path) {
        nvs::FileDialog::QueueAnswer(path, 4);
        window_->Import1Click();
    }
    std::vector<int> LayerShapes(const std::string& layer) {
        const int id = Map().FindLayer(layer);
        return id < 0 ? std::vector<int>{} : Map().GetLayerShapeNumbers(id);
    }
    std::vector<std::pair<double, double>> PointsOf(const std::string& layer) {
        std::vector<std::pair<double, double>> out;
        for (int n : LayerShapes(layer)) {
            double x, y;
            if (Map().GetShapeType(n) == 17 && Map().GetPointXY(n, x, y)) out.emplace_back(x, y);
        }
        return out;
    }
    std::vector<std::vector<std::pair<double, double>>> LinesOf(const std::string& layer) {
        std::vector<std::vector<std::pair<double, double>>> out;
        for (int n : LayerShapes(layer)) {
            const int count = Map().GetShapeType(n) == 17 || Map().GetShapeType(n) == 11 ? 0 : Map().GetPolylineCount(n);
            if (count < 2) continue;
            out.emplace_back();
            for (int i = 0; i < count; ++i) out.back().emplace_back(Map().GetPolylineX(n, i), Map().GetPolylineY(n, i));
        }
        return out;
    }
    std::vector<std::string> TextsOf(const std::string& layer) {
        std::vector<std::string> out;
        for (int n : LayerShapes(layer)) {
            double x, y;
            std::string text;
            if (Map().GetShapeType(n) == 11 && Map().GetText(n, x, y, text)) out.push_back(text);
        }
        return out;
    }
    // Everything on the map, to tell that a failed import changed nothing.
    std::string Snapshot() {
        std::string s;
        for (const auto& layer : Map().Layers()) s += layer.Name + ":" + std::to_string(layer.Id) + ";";
        for (int n : Map().GetShapeNumbers()) s += std::to_string(n) + "/" + std::to_string(Map().GetShapeLayer(n)) + ",";
        return s;
    }
    QString root_, files_;
    std::unique_ptr<TFNav> window_;
    QByteArray geodetic_ = kGeodetic;  // the settings' datum and projection
};

const std::vector<LatLon> kKmlPoints = {{41.0123456789, 28.9876543210}, {40.5, 26.2}, {42.25, 29.75}};

QByteArray KmlOf(const std::vector<LatLon>& points) {
    QByteArray kml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
                     "<Document>\n<Placemark id=\"a\"><name>Pier &amp; Co</name><Point><coordinates>";
    kml += QByteArray::number(points[0].lon, 'f', 10) + "," + QByteArray::number(points[0].lat, 'f', 10);
    kml += ",0</coordinates></Point></Placemark>\n<Placemark><name>Route</name><LineString><coordinates>\n";
    for (size_t i = 1; i < points.size(); ++i)
        kml += "  " + QByteArray::number(points[i].lon, 'f', 10) + "," + QByteArray::number(points[i].lat, 'f', 10) + ",0\n";
    kml += "</coordinates></LineString></Placemark>\n</Document>\n</kml>\n";
    return kml;
}

TEST_F(MapIO, ImportsKmlKmzXyzAndDxfEachIntoItsOwnLayer) {
    Start();
    const QString kmlPath = files_ + "/harbour.kml";
    nvs::test::WriteAll(kmlPath, KmlOf(kKmlPoints));
    // The KMZ is packed by python's zipfile, the DXF drawn by ezdxf.
    const QString kmzPath = files_ + "/Approach.KMZ";
    const Tool zip = Python(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
        "z.writestr('images/readme.txt', 'not the document')\n"
        "z.writestr('doc.kml', '<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Placemark><MultiGeometry>"
        "<Point><coordinates>26.2,40.5</coordinates></Point><Point><coordinates>29.75,42.25,3</coordinates></Point>"
        "</MultiGeometry></Placemark></kml>')\n"
        "z.close()\n",
        {kmzPath});
    ASSERT_EQ(zip.exitCode, 0) << zip.err.toStdString();
    const QString xyzPath = files_ + "/soundings.xyz";
    nvs::test::WriteAll(xyzPath, "Easting,Northing,Elevation\r\n500100.00,4540100.00,7.25\r\n"
                                 "500200.00,4540200.00,8.50\r\n1,500300.00,4540300.00,9.75\r\n");
    const QString dxfPath = files_ + "/plan.dxf";
    const Tool dxf = Python(
        "import sys, ezdxf\n"
        "d = ezdxf.new('R2000'); m = d.modelspace()\n"
        "m.add_line((500000, 4540000), (500500, 4540500)); m.add_line((500500, 4540500), (501000, 4540000))\n"
        "m.add_point((500250, 4540250))\n"
        "d.saveas(sys.argv[1])\n",
        {dxfPath});
    ASSERT_EQ(dxf.exitCode, 0) << dxf.err.toStdString();

    Import(kmlPath);
    Import(kmzPath);
    Import(xyzPath);
    Import(dxfPath);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();

    const auto grid = PeerGrid(kTm, kKmlPoints);
    auto near = [](const std::pair<double, double>& a, const std::pair<double, double>& b) {
        return std::fabs(a.first - b.first) < 0.001 && std::fabs(a.second - b.second) < 0.001;
    };
    // harbour: one point, one line, a label for each.
    EXPECT_EQ(LayerShapes("harbour").size(), 4u);
    const auto points = PointsOf("harbour");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_TRUE(near(points[0], grid[0])) << points[0].first << " " << points[0].second;
    const auto lines = LinesOf("harbour");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_TRUE(near(lines[0][0], grid[1]));
    EXPECT_TRUE(near(lines[0][1], grid[2]));
    EXPECT_EQ(TextsOf("harbour"), (std::vector<std::string>{"Pier & Co", "Route"}));
    // Approach: two unnamed points, no labels.
    const auto kmzPoints = PointsOf("Approach");
    ASSERT_EQ(kmzPoints.size(), 2u);
    EXPECT_EQ(LayerShapes("Approach").size(), 2u);
    EXPECT_TRUE(near(kmzPoints[0], grid[1]));
    EXPECT_TRUE(near(kmzPoints[1], grid[2]));
    // soundings: three points with their heights.
    EXPECT_EQ(LayerShapes("soundings").size(), 6u);
    EXPECT_EQ(PointsOf("soundings"), (std::vector<std::pair<double, double>>{
                                         {500100, 4540100}, {500200, 4540200}, {500300, 4540300}}));
    EXPECT_EQ(TextsOf("soundings"), (std::vector<std::string>{"7.25", "8.50", "9.75"}));
    // plan: the DXF reader's own layer, two lines and a point.
    EXPECT_EQ(LayerShapes("_dxf_plan.dxf").size(), 3u);
    EXPECT_EQ(PointsOf("_dxf_plan.dxf"), (std::vector<std::pair<double, double>>{{500250, 4540250}}));

    // The Events log names every import.
    const QString log = QString::fromUtf8(nvs::test::ReadAll(QString::fromStdString(nvs::EventsLogPath())));
    EXPECT_TRUE(log.contains("Imported KML/KMZ: " + kmlPath + " to layer: harbour"));
    EXPECT_TRUE(log.contains("Imported KML/KMZ: " + kmzPath + " to layer: Approach"));
    EXPECT_TRUE(log.contains("Imported XYZ: " + xyzPath + " (3 points) to layer: soundings"));
    EXPECT_TRUE(log.contains("Imported DXF: " + dxfPath));

    // The dialog offered the four kinds of file.
    ASSERT_FALSE(nvs::FileDialog::Asked().isEmpty());
    EXPECT_EQ(nvs::FileDialog::Asked().front().title, "Dialog Open");
    EXPECT_EQ(nvs::FileDialog::Asked().front().filters.size(), 4);

    // The same XYZ file again, unchanged: skipped with its message, points in place.
    nvs::MessageSink::ClearRecorded();
    Import(xyzPath);
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(), QStringList{"File unchanged since last import. Skipping."});
    EXPECT_EQ(LayerShapes("soundings").size(), 6u);
}

// An XYZ file imported again is skipped only while that would change nothing: the file is the
// version imported (its size and its modification time to the nanosecond) and the map still
// holds what that import gave. Each row imports a file, does something, and imports it again.
// Returns once a file written now would get another change time than path has: the system
// stamps changes with a clock of a few milliseconds' step, and a write within the same step
// would leave the change time as it was.
void ClockPastChangeOf(const QString& path) {
    struct stat st {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
    const QString probe = path + ".clock";
    for (;;) {
        nvs::test::WriteAll(probe, "x");
        struct stat now {};
        ASSERT_EQ(::stat(probe.toLocal8Bit().constData(), &now), 0);
        if (now.st_ctim.tv_sec != st.st_ctim.tv_sec || now.st_ctim.tv_nsec != st.st_ctim.tv_nsec) break;
        QThread::yieldCurrentThread();
    }
    QFile::remove(probe);
}

TEST_F(MapIO, AnXyzFileIsSkippedOnlyWhileItAndWhatItGaveAreUnchanged) {
    Start();
    // A modification time within one second, to the nanosecond.
    auto setTime = [](const QString& path, long long nanoseconds) {
        const struct timespec times[2] = {{1767225600, nanoseconds}, {1767225600, nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0), 0);
        struct stat st {};
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
        ASSERT_EQ(st.st_mtim.tv_nsec, nanoseconds) << "the file system keeps no nanoseconds";
    };
    const QByteArray first = "500100.00 4540100.00 7.25\n500200.00 4540200.00 8.50\n";
    struct Row {
        const char* name;
        std::function<void(const QString& path, const std::string& layer)> change;
        bool skipped;
        std::vector<std::string> labels;  // on the map afterwards
    };
    const Row rows[] = {
        {"untouched", [](const QString&, const std::string&) {}, true, {"7.25", "8.50"}},
        {"written again with the same bytes and time",
         [&](const QString& path, const std::string&) {
             nvs::test::WriteAll(path, first);
             setTime(path, 500000000);
         },
         false, {"7.25", "8.50"}},
        {"its soundings deleted",
         [&](const QString&, const std::string& layer) { Map().DeleteLayerShapes(Map().FindLayer(layer)); }, false,
         {"7.25", "8.50"}},
        {"one of its soundings deleted",
         [&](const QString&, const std::string& layer) { Map().DeleteShape(LayerShapes(layer).front()); }, false,
         {"7.25", "8.50"}},
        {"a sounding moved",
         [&](const QString&, const std::string& layer) {
             const int n = LayerShapes(layer).front();
             Map().ShapeById(n)->Move(1, 0);
             Map().ShapeChanged(n);
         },
         false, {"7.25", "8.50"}},
        {"rewritten longer, same time to the nanosecond",
         [&](const QString& path, const std::string&) {
             nvs::test::WriteAll(path, first + "500300.00 4540300.00 9.75\n");
             setTime(path, 500000000);
         },
         false, {"7.25", "8.50", "9.75"}},
        {"rewritten as long, a nanosecond later",
         [&](const QString& path, const std::string&) {
             nvs::test::WriteAll(path, "500100.00 4540100.00 7.75\n500200.00 4540200.00 8.00\n");
             setTime(path, 500000001);
         },
         false, {"7.75", "8.00"}},
        {"copied over as long with its time kept (cp -p), the time it had",
         [&](const QString& path, const std::string&) {
             const QString other = path + ".new";
             nvs::test::WriteAll(other, "500100.00 4540100.00 6.75\n500200.00 4540200.00 5.00\n");
             setTime(other, 500000000);
             ASSERT_NO_FATAL_FAILURE(ClockPastChangeOf(path));
             const Tool cp = RunTool(QStringLiteral("/bin/cp"), {QStringLiteral("-p"), other, path});
             ASSERT_EQ(cp.exitCode, 0) << cp.err.toStdString();
             struct stat st {};
             ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0);
             ASSERT_EQ(st.st_mtim.tv_sec, 1767225600);
             ASSERT_EQ(st.st_mtim.tv_nsec, 500000000);
             ASSERT_EQ(st.st_size, first.size());
         },
         false, {"6.75", "5.00"}},
    };
    int file = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string layer = "again" + std::to_string(++file);
        const QString path = files_ + "/" + QString::fromStdString(layer) + ".xyz";
        nvs::test::WriteAll(path, first);
        setTime(path, 500000000);
        Import(path);
        ASSERT_EQ(TextsOf(layer), (std::vector<std::string>{"7.25", "8.50"}));
        row.change(path, layer);
        nvs::MessageSink::ClearRecorded();
        Import(path);
        const QStringList said = nvs::MessageSink::RecordedTexts();
        if (row.skipped)
            EXPECT_EQ(said, QStringList{"File unchanged since last import. Skipping."});
        else
            EXPECT_TRUE(said.isEmpty()) << said.join("|").toStdString();
        EXPECT_EQ(TextsOf(layer), row.labels);
        EXPECT_EQ(PointsOf(layer).size(), row.labels.size());
    }
}

// A fixed-width point list as many exports write it: a header, numbers right-aligned in
// their columns (blanks, here and there a tab, before the first), a blank line and a comment.
// Every point comes in; the lines that give none are counted in one message, the first of
// them named.
TEST_F(MapIO, FixedWidthXyzImportsEveryPointAndCountsEverySkippedLine) {
    Start();
    const QString path = files_ + "/fixed.xyz";
    nvs::test::WriteAll(path,
                        "     Easting     Northing    Depth\r\n"
                        "   500100.00   4540100.00     7.25\r\n"
                        "   500200.00   4540200.00    18.50\r\n"
                        "\t  500300.00   4540300.00   109.75\r\n"
                        "                                 \r\n"
                        "# end of block 1\r\n"
                        "   500400.00   4540400.00\r\n"
                        "        0.00         0.00     3.00\r\n"
                        "   500500.00   4540500.00     1.00\r\n");
    Import(path);
    EXPECT_EQ(PointsOf("fixed"), (std::vector<std::pair<double, double>>{
                                     {500100, 4540100}, {500200, 4540200}, {500300, 4540300}, {500500, 4540500}}));
    EXPECT_EQ(TextsOf("fixed"), (std::vector<std::string>{"7.25", "18.50", "109.75", "1.00"}));
    const QStringList said = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
    EXPECT_TRUE(said[0].contains("1 lines of " + path + " do not hold easting, northing and height and were skipped "
                                 "(the first is line 7)"))
        << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("1 lines of " + path + " hold a point at easting 0, northing 0")) << said[0].toStdString();
    const QString log = QString::fromUtf8(nvs::test::ReadAll(QString::fromStdString(nvs::EventsLogPath())));
    EXPECT_TRUE(log.contains("Imported XYZ: " + path + " (4 points) to layer: fixed"));
}

// Each line of a point list is read for what it is: "E N Z", or "No E N Z" with a whole point
// number, either followed by a text column (a point code). A line whose numbers fit neither
// form gives no point with its fields shifted or a column dropped: easting, northing and
// height followed by a quality column, and any line of five numbers or more (a gridded export
// with a count column), are skipped and counted with the others. So is a line whose easting,
// northing or height lies beyond what the map holds. Each line alone, then all of them in one
// file: what lands on the map, and the counts the user is told.
TEST_F(MapIO, EveryXyzLineIsReadForWhatItSays) {
    Start();
    enum Kind { Point, Bad, Beyond };
    struct Row {
        const char* name;
        const char* line;
        Kind kind;
        double easting, northing;
        const char* label;
    };
    const Row rows[] = {
        {"easting, northing, height", "668507.00 4540507.00 18.50", Point, 668507, 4540507, "18.50"},
        {"numbered, commas", "12,668508.00,4540508.00,7.25", Point, 668508, 4540508, "7.25"},
        {"numbered, with a point code", "13 668509.00 4540509.00 6.50 PIER3", Point, 668509, 4540509, "6.50"},
        {"with a point code", "668510.00\t4540510.00\t5.75\tRock 2", Point, 668510, 4540510, "5.75"},
        {"numbered, with a further column", "13 668509.00 4540509.00 6.50 3", Bad, 0, 0, ""},
        {"numbered, with further columns", "13 668509.00 4540509.00 6.50 3 9", Bad, 0, 0, ""},
        {"whole numbers with a count column", "668507 4540507 18 3 9", Bad, 0, 0, ""},
        {"numbered, with a count column", "12 668507 4540507 18.5 7", Bad, 0, 0, ""},
        {"with quality and time columns", "668507.00 4540507.00 18.50 3 9", Bad, 0, 0, ""},
        {"with a quality column", "668507.00\t4540507.00\t18.50\t3", Bad, 0, 0, ""},
        {"a decimal first column of many", "1.5,668510.00,4540510.00,5.00,2", Bad, 0, 0, ""},
        {"a height as large as the map holds", "668511.00 4540511.00 1e15", Point, 668511, 4540511,
         "1000000000000000.00"},
        {"an easting as large as the map holds", "-1e15 4540512.00 4.00", Point, -1e15, 4540512, "4.00"},
        {"an easting beyond the map", "1e308 4540513.00 4.00", Beyond, 0, 0, ""},
        {"a northing beyond the map", "14 668514.00 -1.0000001e15 4.00", Beyond, 0, 0, ""},
        {"a height beyond the map", "668515.00 4540515.00 1e300", Beyond, 0, 0, ""},
        {"a height far beyond the map", "668516.00 4540516.00 -1e308", Beyond, 0, 0, ""},
    };
    std::vector<std::pair<double, double>> allPoints;
    std::vector<std::string> allLabels;
    QByteArray all = "Easting Northing Height\n";
    int file = 0, bad = 0, beyond = 0, firstBad = 0, firstBeyond = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = files_ + "/line" + QString::number(++file) + ".xyz";
        nvs::test::WriteAll(path, QByteArray("Easting Northing Height\n") + row.line + "\n");
        all += QByteArray(row.line) + "\n";
        nvs::MessageSink::ClearRecorded();
        Import(path);
        const std::string layer = "line" + std::to_string(file);
        const QStringList said = nvs::MessageSink::RecordedTexts();
        if (row.kind == Point) {
            EXPECT_EQ(PointsOf(layer), (std::vector<std::pair<double, double>>{{row.easting, row.northing}}));
            EXPECT_EQ(TextsOf(layer), (std::vector<std::string>{row.label}));
            EXPECT_TRUE(said.isEmpty()) << said.join("|").toStdString();
            allPoints.emplace_back(row.easting, row.northing);
            allLabels.push_back(row.label);
            continue;
        }
        EXPECT_TRUE(LayerShapes(layer).empty());
        ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
        EXPECT_TRUE(said[0].startsWith("No points could be read from the XYZ file: " + path)) << said[0].toStdString();
        const QString why = row.kind == Bad
                                ? " do not hold easting, northing and height and were skipped (the first is line 2)"
                                : " hold an easting, northing or height beyond the map's limit of 1e15 and were "
                                  "skipped (the first is line 2)";
        EXPECT_TRUE(said[0].contains("1 lines of " + path + why)) << said[0].toStdString();
        int& count = row.kind == Bad ? bad : beyond;
        int& first = row.kind == Bad ? firstBad : firstBeyond;
        if (count++ == 0) first = file + 1;
    }

    // All of them in one file: every point in file order, every skipped line counted by why.
    const QString path = files_ + "/all.xyz";
    nvs::test::WriteAll(path, all);
    nvs::MessageSink::ClearRecorded();
    Import(path);
    EXPECT_EQ(PointsOf("all"), allPoints);
    EXPECT_EQ(TextsOf("all"), allLabels);
    const QStringList said = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
    EXPECT_EQ(said[0], QStringLiteral("%1 lines of %2 do not hold easting, northing and height and were skipped (the "
                                      "first is line %3).\n%4 lines of %2 hold an easting, northing or height beyond "
                                      "the map's limit of 1e15 and were skipped (the first is line %5).")
                           .arg(bad)
                           .arg(path)
                           .arg(firstBad)
                           .arg(beyond)
                           .arg(firstBeyond));
    const QString log = QString::fromUtf8(nvs::test::ReadAll(QString::fromStdString(nvs::EventsLogPath())));
    EXPECT_TRUE(log.contains(QStringLiteral("Imported XYZ: %1 (%2 points) to layer: all").arg(path).arg(allPoints.size())));
}

TEST_F(MapIO, KmlPointsLandWhereProjPutsThemInTheProjectionTheMapIsDrawnIn) {
    struct Case {
        const char* name;
        bool lambert;
        QString projection;
    };
    const Case cases[] = {{"Transverse Mercator", false, kTm}, {"Lambert, two parallels", true, kLambert}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.lambert);
        const QString path = files_ + "/points.kml";
        nvs::test::WriteAll(path, KmlOf(kKmlPoints));
        Import(path);
        const auto grid = PeerGrid(c.projection, kKmlPoints);
        const auto points = PointsOf("points");
        ASSERT_EQ(points.size(), 1u);
        EXPECT_NEAR(points[0].first, grid[0].first, 0.001);
        EXPECT_NEAR(points[0].second, grid[0].second, 0.001);
        const auto lines = LinesOf("points");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(lines[0][1].first, grid[2].first, 0.001);
        EXPECT_NEAR(lines[0][1].second, grid[2].second, 0.001);
        FNav = nullptr;
        window_.reset();
    }
}

TEST_F(MapIO, KmlWrittenByGdalImportsToTheSamePointsAndLines) {
    Start();
    const QString geojson = files_ + "/features.geojson";
    nvs::test::WriteAll(geojson, R"({"type":"FeatureCollection","features":[
 {"type":"Feature","properties":{"name":"North buoy"},"geometry":{"type":"Point","coordinates":[28.9876543210,41.0123456789]}},
 {"type":"Feature","properties":{"name":"Channel"},"geometry":{"type":"LineString","coordinates":[[26.2,40.5],[29.75,42.25],[28.5,41.5]]}}
]})");
    const auto grid = PeerGrid(kTm, {{41.0123456789, 28.9876543210}, {40.5, 26.2}, {42.25, 29.75}, {41.5, 28.5}});
    for (const char* driver : {"KML", "LIBKML"}) {
        SCOPED_TRACE(driver);
        const QString kml = files_ + "/gdal_" + driver + ".kml";
        const Tool t = RunTool("ogr2ogr", {"-f", driver, kml, geojson});
        ASSERT_EQ(t.exitCode, 0) << t.err.toStdString();
        nvs::MessageSink::ClearRecorded();
        Import(kml);
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty())
            << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        const std::string layer = QFileInfo(kml).completeBaseName().toStdString();
        const auto points = PointsOf(layer);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_NEAR(points[0].first, grid[0].first, 0.001);
        EXPECT_NEAR(points[0].second, grid[0].second, 0.001);
        const auto lines = LinesOf(layer);
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(lines[0][i].first, grid[i + 1].first, 0.001);
            EXPECT_NEAR(lines[0][i].second, grid[i + 1].second, 0.001);
        }
        auto texts = TextsOf(layer);
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (std::vector<std::string>{"Channel", "North buoy"}));
    }
}

// One exported feature as GDAL reads it.
struct Feature {
    QString name, type;
    std::vector<std::pair<double, double>> lonLat;
};

std::vector<Feature> ReadWithGdal(const QString& path, const QString& scratch) {
    const QString json = scratch + "/" + QFileInfo(path).fileName() + ".geojson";
    QFile::remove(json);
    const Tool t = RunTool("ogr2ogr", {"-f", "GeoJSON", json, path});
    EXPECT_EQ(t.exitCode, 0) << t.err.toStdString();
    std::vector<Feature> out;
    const QJsonDocument doc = QJsonDocument::fromJson(nvs::test::ReadAll(json));
    for (const QJsonValue& f : doc.object()["features"].toArray()) {
        Feature feature;
        feature.name = f["properties"]["Name"].toString();
        if (feature.name.isEmpty()) feature.name = f["properties"]["name"].toString();
        const QJsonObject g = f["geometry"].toObject();
        feature.type = g["type"].toString();
        const QJsonArray c = g["coordinates"].toArray();
        if (feature.type == "Point")
            feature.lonLat.emplace_back(c[0].toDouble(), c[1].toDouble());
        else
            for (const QJsonValue& v : c) feature.lonLat.emplace_back(v[0].toDouble(), v[1].toDouble());
        out.push_back(feature);
    }
    return out;
}

TEST_F(MapIO, ExportsTheMapSoOtherProgramsReadItBack) {
    Start();
    nvs::GridProjector projector;
    ASSERT_EQ(projector.Setup(nvs::test::LocalDatum()), "");
    // Grid positions around the Bosphorus, made by PROJ so the map holds known points.
    const std::vector<LatLon> where = {{41.0, 28.9}, {41.01, 28.91}, {41.02, 28.93}, {41.03, 28.92}, {41.04, 28.95},
                                       {41.05, 28.96}, {41.06, 28.97}, {41.07, 28.98}};
    const auto g = PeerGrid(kTm, where);
    TNorvikCanvas& map = Map();
    map.AddLine(g[0].first, g[0].second, g[1].first, g[1].second, map.FindLayer("track_fix"));
    map.AddPolyline({{g[1].first, g[1].second}, {g[2].first, g[2].second}, {g[3].first, g[3].second}},
                    map.FindLayer("norvik_usershape"), 0);
    map.AddPoint(g[4].first, g[4].second, map.FindLayer("track_float"));
    map.AddText(map.FindLayer("norvik_usershape"), "Depth <5> & \"\xC3\x87\"", g[5].first, g[5].second, 0);
    map.AddValueLabel(g[6].first, g[6].second, 12.5);
    nvs::FixEasting = g[7].first;
    nvs::FixNorthing = g[7].second;

    struct Expected {
        QString name, type;
        std::vector<int> points;  // indexes into where/g
    };
    const std::vector<Expected> expected = {
        {"Track_0", "LineString", {0, 1}},
        {"Track_1", "LineString", {1, 2, 3}},
        {"Point_2", "Point", {4}},
        {QString::fromUtf8("Depth <5> & \"\xC3\x87\""), "Point", {5}},
        {"12.50m", "Point", {6}},
        {"Vessel", "Point", {7}},
    };
    const QString out = root_ + "/out";
    QDir().mkpath(out);
    struct Format {
        QString answer;
        int filter;
        QString written;
    };
    const Format formats[] = {{out + "/survey", 1, out + "/survey.kml"}, {out + "/Survey.KMZ", 4, out + "/Survey.KMZ"}};
    for (const Format& f : formats) {
        SCOPED_TRACE(f.written.toStdString());
        nvs::MessageSink::ClearRecorded();
        nvs::FileDialog::QueueAnswer(f.answer, f.filter);
        window_->Export1Click();
        ASSERT_TRUE(QFileInfo::exists(f.written));
        EXPECT_EQ(nvs::MessageSink::RecordedTexts(), QStringList{"Exported: 3 tracks, 1 depth points to " + f.written});
        EXPECT_EQ(nvs::ShowInFolder::Recorded().last(), f.written);
        if (f.written.endsWith(".kml")) {
            const Tool lint = RunTool("xmllint", {"--noout", f.written});
            EXPECT_EQ(lint.exitCode, 0) << lint.err.toStdString();
        } else {
            const Tool unzip = RunTool("unzip", {"-t", f.written});
            EXPECT_EQ(unzip.exitCode, 0) << unzip.out.toStdString();
            const Tool list = RunTool("unzip", {"-Z1", f.written});
            EXPECT_EQ(list.out.trimmed(), "doc.kml");
        }
        const std::vector<Feature> features = ReadWithGdal(f.written, out);
        ASSERT_EQ(features.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].name.toStdString());
            EXPECT_EQ(features[i].name, expected[i].name);
            EXPECT_EQ(features[i].type, expected[i].type);
            ASSERT_EQ(features[i].lonLat.size(), expected[i].points.size());
            // Back through PROJ onto the grid: within a millimetre of the shape on the map.
            std::vector<LatLon> back;
            for (const auto& ll : features[i].lonLat) back.push_back({ll.second, ll.first});
            const auto grid = PeerGrid(kTm, back);
            for (size_t k = 0; k < grid.size(); ++k) {
                EXPECT_NEAR(grid[k].first, g[expected[i].points[k]].first, 0.001);
                EXPECT_NEAR(grid[k].second, g[expected[i].points[k]].second, 0.001);
            }
        }
    }

    // DXF: ezdxf reads it with a clean audit and finds the shapes at their grid positions.
    nvs::FileDialog::QueueAnswer(out + "/plan", 3);
    window_->Export1Click();
    const Tool ez = Python(
        "import sys, ezdxf\n"
        "d = ezdxf.readfile(sys.argv[1]); a = d.audit()\n"
        "print('errors', len(a.errors))\n"
        "for e in d.modelspace():\n"
        "  if e.dxftype() == 'LINE': print('LINE %.4f %.4f %.4f %.4f' % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))\n"
        "  elif e.dxftype() == 'POINT': print('POINT %.4f %.4f' % (e.dxf.location.x, e.dxf.location.y))\n"
        "  else: print(e.dxftype())\n",
        {out + "/plan.dxf"});
    ASSERT_EQ(ez.exitCode, 0) << ez.err.toStdString();
    const QString text = QString::fromUtf8(ez.out);
    EXPECT_TRUE(text.startsWith("errors 0")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("LINE %1 %2 %3 %4")
                                  .arg(g[0].first, 0, 'f', 4)
                                  .arg(g[0].second, 0, 'f', 4)
                                  .arg(g[1].first, 0, 'f', 4)
                                  .arg(g[1].second, 0, 'f', 4)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("POINT %1 %2").arg(g[4].first, 0, 'f', 4).arg(g[4].second, 0, 'f', 4)));
    const QString log = QString::fromUtf8(nvs::test::ReadAll(QString::fromStdString(nvs::EventsLogPath())));
    EXPECT_TRUE(log.contains("Exported DXF: " + out + "/plan.dxf"));
    EXPECT_TRUE(log.contains("Exported: 3 tracks, 1 depth points to " + out + "/survey.kml"));
}

TEST_F(MapIO, LambertMapsExportAndImportInLambert) {
    Start(true);
    const std::vector<LatLon> where = {{41.02, 28.93}, {41.03, 28.94}, {41.05, 28.91}};
    const auto g = PeerGrid(kLambert, where);
    TNorvikCanvas& map = Map();
    map.AddPoint(g[0].first, g[0].second, map.FindLayer("norvik_usershape"));
    map.AddLine(g[1].first, g[1].second, g[2].first, g[2].second, map.FindLayer("track_nofix"));
    const QString out = root_ + "/out";
    QDir().mkpath(out);
    nvs::FileDialog::QueueAnswer(out + "/lambert.kmz", 2);
    window_->Export1Click();
    // GDAL's longitudes and latitudes, projected by PROJ, land on the shapes.
    const std::vector<Feature> features = ReadWithGdal(out + "/lambert.kmz", out);
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features[0].name, "Point_0");
    EXPECT_EQ(features[1].name, "Track_1");
    std::vector<LatLon> back;
    for (const Feature& f : features)
        for (const auto& ll : f.lonLat) back.push_back({ll.second, ll.first});
    const auto grid = PeerGrid(kLambert, back);
    ASSERT_EQ(grid.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(grid[k].first, g[k].first, 0.001);
        EXPECT_NEAR(grid[k].second, g[k].second, 0.001);
    }
    // Our own export imported again: the track as a polyline, the point as a point, each
    // named by its placemark, all where they were.
    nvs::MessageSink::ClearRecorded();
    Import(out + "/lambert.kmz");
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    const auto points = PointsOf("lambert");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].first, g[0].first, 0.001);
    EXPECT_NEAR(points[0].second, g[0].second, 0.001);
    const auto lines = LinesOf("lambert");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_NEAR(lines[0][1].first, g[2].first, 0.001);
    EXPECT_NEAR(lines[0][1].second, g[2].second, 0.001);
    EXPECT_EQ(TextsOf("lambert"), (std::vector<std::string>{"Point_0", "Track_1"}));
}

TEST_F(MapIO, ExportAsksAboutTheNameItWillReallyWrite) {
    Start();
    Map().AddPoint(500000, 4540000, Map().FindLayer("norvik_usershape"));
    const QString out = root_ + "/out";
    QDir().mkpath(out);
    nvs::test::WriteAll(out + "/survey.kml", "keep me");
    // The dialog hands back the name without extension; the file with it exists.
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::No);
    nvs::FileDialog::QueueAnswer(out + "/survey", 1);
    window_->Export1Click();
    ASSERT_EQ(nvs::MessageSink::Recorded().size(), 1);
    EXPECT_EQ(nvs::MessageSink::Recorded()[0].kind, nvs::MessageKind::Confirmation);
    EXPECT_TRUE(nvs::MessageSink::Recorded()[0].text.contains(out + "/survey.kml"));
    EXPECT_EQ(nvs::test::ReadAll(out + "/survey.kml"), "keep me");
    nvs::MessageSink::ClearRecorded();
    nvs::MessageSink::QueueAnswer(nvs::MessageAnswer::Yes);
    nvs::FileDialog::QueueAnswer(out + "/survey", 1);
    window_->Export1Click();
    EXPECT_TRUE(nvs::test::ReadAll(out + "/survey.kml").contains("<name>Point_0</name>"));
    // "All Files" without an extension: nothing written, and the user is told.
    nvs::MessageSink::ClearRecorded();
    nvs::FileDialog::QueueAnswer(out + "/plain", 4);
    window_->Export1Click();
    EXPECT_FALSE(QFileInfo::exists(out + "/plain"));
    EXPECT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
}

TEST_F(MapIO, BadFilesLeaveTheMapAsItWasWithAClearMessage) {
    Start();
    // Something on the map that must survive, in a layer named like the bad files.
    const QString good = files_ + "/survey.kml";
    nvs::test::WriteAll(good, KmlOf(kKmlPoints));
    Import(good);
    ASSERT_EQ(LayerShapes("survey").size(), 4u);

    std::string coordinates = "<kml><Placemark><LineString><coordinates>";
    for (int i = 0; i < 10'000'000; ++i) coordinates += "1,1 ";
    coordinates += "</coordinates></LineString></Placemark></kml>";
    const QString big = files_ + "/big/survey.kml";
    nvs::test::WriteAll(big, QByteArray::fromStdString(coordinates));
    coordinates.clear();
    coordinates.shrink_to_fit();

    auto pythonZip = [&](const QString& path, const QString& entries) {
        const Tool t = Python("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n" +
                                  entries + "\nz.close()\n",
                              {path});
        EXPECT_EQ(t.exitCode, 0) << t.err.toStdString();
    };
    QDir().mkpath(files_ + "/bad");
    const QString bomb = files_ + "/bad/survey.kmz";
    // 300 MB of blanks written in pieces: the archive is well under a megabyte.
    pythonZip(bomb,
              "with z.open('doc.kml', 'w', force_zip64=True) as f:\n"
              "  for i in range(300):\n"
              "    f.write(b' ' * (1 << 20))");
    const QString climbing = files_ + "/climb/survey.kmz";
    QDir().mkpath(files_ + "/climb");
    pythonZip(climbing, "z.writestr('../../../survey.kml', '<kml><Placemark><Point><coordinates>28,41</coordinates></Point></Placemark></kml>')");
    const QString noKml = files_ + "/nokml/survey.kmz";
    QDir().mkpath(files_ + "/nokml");
    pythonZip(noKml, "z.writestr('survey.txt', 'nothing here')");
    const QString truncated = files_ + "/truncated/survey.kmz";
    QDir().mkpath(files_ + "/truncated");
    pythonZip(truncated, "z.writestr('doc.kml', '<kml>' + '<Placemark><Point><coordinates>28,41</coordinates></Point></Placemark>' * 500 + '</kml>')");
    const QByteArray whole = nvs::test::ReadAll(truncated);
    nvs::test::WriteAll(truncated, whole.left(whole.size() / 2));

    struct Case {
        const char* name;
        QString path;
        QByteArray content;  // written when not empty
        QString message;     // expected start of the message
    };
    const Case cases[] = {
        {"zip bomb", bomb, {}, "Failed to load KML/KMZ file: Failed to read the KML file in the KMZ archive"},
        {"entry climbing out", climbing, {}, "Failed to load KML/KMZ file: The KMZ archive holds an unsafe entry name"},
        {"no .kml inside", noKml, {}, "Failed to load KML/KMZ file: No KML file found in KMZ archive"},
        {"truncated archive", truncated, {}, "Failed to load KML/KMZ file: The KMZ file is not a readable archive"},
        {"ten million coordinates", big, {}, "Failed to load KML/KMZ file: The KML file holds more than"},
        {"entity bomb", files_ + "/entity/survey.kml",
         "<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<kml><Placemark><name>&d;&d;&d;&d;</name><Point><coordinates>28,41</coordinates></Point></Placemark></kml>",
         "Failed to load KML/KMZ file: The KML file is not well-formed XML"},
        {"malformed XML", files_ + "/malformed/survey.kml",
         "<kml><Placemark><name>x</name><Point><coordinates>28,41</coordinates></Placemark></kml>",
         "Failed to load KML/KMZ file: The KML file is not well-formed XML"},
        {"XYZ without a readable point", files_ + "/survey.xyz",
         "Easting,Northing,Elevation\n500000,4500000\n1 2 nan\n3;4;5\n",
         "No points could be read from the XYZ file: "},
        {"a KML that is not KML at all", files_ + "/text/survey.kml", "just some text",
         "Failed to load KML/KMZ file: The KML file is not well-formed XML"},
    };
    const QStringList programFolder = QDir(nvs::ProgramFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.content.isEmpty()) nvs::test::WriteAll(c.path, c.content);
        const std::string before = Snapshot();
        nvs::MessageSink::ClearRecorded();
        Import(c.path);
        ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts()[0].startsWith(c.message))
            << nvs::MessageSink::RecordedTexts()[0].toStdString();
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(LayerShapes("survey").size(), 4u);
    }
    // Nothing was unpacked anywhere: not beside the program, not beside the files.
    EXPECT_EQ(QDir(nvs::ProgramFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), programFolder);
    EXPECT_FALSE(QFileInfo::exists(files_ + "/survey.kml.tmp"));
    for (const QString& sub : {"bad", "climb", "nokml", "truncated"})
        EXPECT_EQ(QDir(files_ + "/" + sub).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1) << sub.toStdString();
}

TEST_F(MapIO, FilesNamedLikeTheProgramsLayersGoBesideThem) {
    Start();
    Map().AddLine(500000, 4540000, 500010, 4540010, Map().FindLayer("track_fix"));
    const int trackShapes = static_cast<int>(LayerShapes("track_fix").size());
    struct Case {
        QString file;
        std::string layer;
    };
    const Case cases[] = {{"track_fix.kml", "import_track_fix"},
                          {"Norvik Grid.xyz", "import_Norvik Grid"},
                          {"~~Norvik Vessel.kml", "import_~~Norvik Vessel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        const QString path = files_ + "/" + c.file;
        if (c.file.endsWith(".xyz"))
            nvs::test::WriteAll(path, "500100 4540100 5\n");
        else
            nvs::test::WriteAll(path, KmlOf(kKmlPoints));
        nvs::MessageSink::ClearRecorded();
        Import(path);
        EXPECT_FALSE(LayerShapes(c.layer).empty());
        ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts()[0].contains(QString::fromStdString(c.layer)));
    }
    EXPECT_EQ(static_cast<int>(LayerShapes("track_fix").size()), trackShapes);
    EXPECT_EQ(Map().GetLayerLive(Map().FindLayer("import_~~Norvik Vessel")), false);
}

}  // namespace

namespace {

class MapIOLayers : public MapIO {};

// The layers the program fills itself (an extra boat's track, the runlines, the drawn route,
// the selection polygon) keep their shapes when a file of the same name is imported; the
// file goes to "import_" and its name. A name that only looks alike is the file's own.
TEST_F(MapIOLayers, ImportsNeverEmptyALayerOfTheProgram) {
    Start();
    window_->bSelectTracksClick();  // the program makes its selection layer
    struct Case {
        const char* layer;
        bool reserved;
    };
    const Case cases[] = {{"track_vessel2", true},    {"Track_Vessel13", true},     {"Norvik_Runlines", true},
                          {"Norvik_Route", true},     {"Norvik_SelectPoly", true},  {"track_vessel_old", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        int id = Map().FindLayer(c.layer);
        if (id < 0) id = Map().AddLayer(c.layer);
        Map().AddLine(500000, 4540000, 500010, 4540010, id);
        const size_t before = LayerShapes(c.layer).size();
        const QString path = files_ + "/" + QString::fromLatin1(c.layer) + ".xyz";
        nvs::test::WriteAll(path, "500100 4540100 5\n500200 4540200 6\n");
        nvs::MessageSink::ClearRecorded();
        Import(path);
        const std::string target = c.reserved ? std::string("import_") + c.layer : std::string(c.layer);
        if (c.reserved) {
            EXPECT_EQ(LayerShapes(c.layer).size(), before);
            ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
            EXPECT_TRUE(nvs::MessageSink::RecordedTexts()[0].contains(QString::fromStdString(target)));
        }
        EXPECT_EQ(PointsOf(target).size(), 2u);
    }
}

}  // namespace

namespace {

// A DXF drawing of one block of `lines` lines inserted `inserts` times.
QByteArray BlockInsertDxf(int lines, long long inserts) {
    QByteArray d = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nMANY\n70\n0\n10\n0.0\n20\n0.0\n";
    for (int i = 0; i < lines; ++i)
        d += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i) + ".0\n20\n0.0\n11\n" + QByteArray::number(i) +
             ".0\n21\n5.0\n";
    d += "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (long long k = 0; k < inserts; ++k)
        d += "0\nINSERT\n8\n0\n2\nMANY\n10\n" + QByteArray::number(500000 + k % 1000 * 10) + ".0\n20\n" +
             QByteArray::number(4540000 + k / 1000 * 10) + ".0\n";
    d += "0\nENDSEC\n0\nEOF\n";
    return d;
}

class MapIODxf : public MapIO {};

// Block inserts are counted before a single shape is made: a file that would make more
// shapes than the map holds is refused with the limit named, and the map stays as it was;
// one within it is drawn whole.
TEST_F(MapIODxf, BlockInsertsBeyondTheMapsLimitAreRefusedBeforeAnythingIsMade) {
    Start();
    const int plan = Map().AddLayer("Plan");
    Map().AddLine(500000, 4540000, 500010, 4540010, plan);
    constexpr int kBlockLines = 1000;
    const QString fits = files_ + "/few inserts.dxf";
    nvs::test::WriteAll(fits, BlockInsertDxf(kBlockLines, 5));
    Import(fits);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_EQ(LayerShapes("_dxf_few inserts.dxf").size(), 5u * kBlockLines);

    const long long tooMany = nvs::DrawingFile::MaxShapes / kBlockLines + 1;
    const QString big = files_ + "/many inserts.dxf";
    nvs::test::WriteAll(big, BlockInsertDxf(kBlockLines, tooMany));
    const std::string before = Snapshot();
    nvs::MessageSink::ClearRecorded();
    Import(big);
    EXPECT_EQ(Snapshot(), before);
    const QStringList shown = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
    EXPECT_TRUE(shown[0].startsWith("DXF load failed: the file would make " +
                                    QString::number(tooMany * kBlockLines) + " shapes"))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QString::number(nvs::DrawingFile::MaxShapes))) << shown[0].toStdString();
    EXPECT_EQ(LayerShapes("_dxf_few inserts.dxf").size(), 5u * kBlockLines);
    EXPECT_EQ(LayerShapes("Plan").size(), 1u);
}

}  // namespace

namespace {

class MapIOXyz : public MapIO {
protected:
    // A list of `points` soundings, each its own line, written without building it whole.
    void WritePoints(const QString& path, long long points) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Easting,Northing,Elevation\n");
        QByteArray block;
        for (long long i = 0; i < points;) {
            block.clear();
            for (int k = 0; k < 4096 && i < points; ++k, ++i)
                block += QByteArray::number(500000 + i % 1000) + "," + QByteArray::number(4540000 + i / 1000) + ",5.25\n";
            ASSERT_EQ(f.write(block), block.size());
        }
        f.close();
        // A new modification time, so the import reads the file again.
        QFile stamped(path);
        ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stamped.setFileTime(QDateTime::currentDateTime().addSecs(++stamp_ * 10), QFileDevice::FileModificationTime));
    }
    // A first small import: the layers the program keeps are made, as at every import.
    void ImportSmall() {
        const QString path = files_ + "/small.xyz";
        ASSERT_NO_FATAL_FAILURE(WritePoints(path, 2));
        Import(path);
        ASSERT_EQ(PointsOf("small").size(), 2u);
        nvs::MessageSink::ClearRecorded();
    }
    int stamp_ = 0;
};

// A point list that would make more shapes than the map holds is refused before a number of
// it is read, with the limits named; the map stays as it was.
TEST_F(MapIOXyz, AListBeyondWhatTheMapHoldsIsRefusedBeforeReading) {
    Start();
    const int plan = Map().AddLayer("Plan");
    Map().AddLine(500000, 4540000, 500010, 4540010, plan);
    ASSERT_NO_FATAL_FAILURE(ImportSmall());
    const long long room = (nvs::DrawingFile::MaxShapes - 5) / 2;
    const QString path = files_ + "/soundings.xyz";
    ASSERT_NO_FATAL_FAILURE(WritePoints(path, room + 1));
    const std::string before = Snapshot();
    Import(path);
    EXPECT_EQ(Snapshot(), before);
    const QStringList shown = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("has %1 lines of points").arg(room + 1))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("at most %1 points can be imported").arg(room))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QString::number(nvs::DrawingFile::MaxShapes))) << shown[0].toStdString();
}

// A long import shows its progress in a window with a Cancel button. Cancelled, the map holds
// exactly what it held before, the earlier import of the file included; let run, the list
// replaces the earlier import whole.
TEST_F(MapIOXyz, ALongImportShowsProgressAndCanBeCancelled) {
    Start();
    const QString path = files_ + "/soundings.xyz";
    ASSERT_NO_FATAL_FAILURE(WritePoints(path, 3));
    Import(path);
    ASSERT_EQ(PointsOf("soundings").size(), 3u);
    constexpr long long kPoints = 300000;
    ASSERT_NO_FATAL_FAILURE(WritePoints(path, kPoints));

    // The user presses Cancel once the progress window is up.
    int highest = -1, maximum = -1;
    bool pressed = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = window_->findChild<QProgressDialog*>(QStringLiteral("XyzImportProgress"));
        if (dialog == nullptr || !dialog->isVisible()) return;
        maximum = dialog->maximum();
        highest = std::max(highest, dialog->value());
        if (pressed) return;
        auto* cancel = dialog->findChild<QPushButton*>();
        if (cancel == nullptr) return;
        pressed = true;
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start();
    const std::string before = Snapshot();
    nvs::MessageSink::ClearRecorded();
    Import(path);
    watch.stop();
    ASSERT_TRUE(pressed) << "no progress window came up";
    EXPECT_EQ(maximum, kPoints);
    EXPECT_LT(highest, kPoints);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(PointsOf("soundings").size(), 3u);
    const QStringList shown = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
    EXPECT_TRUE(shown[0].endsWith("was cancelled; the map is as it was.")) << shown[0].toStdString();
    EXPECT_EQ(window_->findChild<QProgressDialog*>(QStringLiteral("XyzImportProgress")), nullptr);

    // Again, let run: the whole list replaces the three points.
    highest = -1;
    pressed = true;  // nobody presses Cancel now
    watch.start();
    Import(path);
    watch.stop();
    EXPECT_EQ(maximum, kPoints);
    EXPECT_GT(highest, 0);
    EXPECT_EQ(PointsOf("soundings").size(), static_cast<size_t>(kPoints));
    EXPECT_EQ(LayerShapes("soundings").size(), static_cast<size_t>(2 * kPoints));
    EXPECT_EQ(window_->findChild<QProgressDialog*>(QStringLiteral("XyzImportProgress")), nullptr);
}

// What the map's shapes and the program's heap hold: the slabs of the two kinds a sounding
// list makes, and the bytes the C library has handed out (the main arena, where the import
// works). A sanitizer's heap is not the C library's; the slabs are still counted there.
long long ShapeAndHeapBytes() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long long>(heap.uordblks + heap.hblkhd) +
           static_cast<long long>(nvs::PoolOf<nvs::TNPoint>().HeldBytes() + nvs::PoolOf<nvs::TNText>().HeldBytes());
}

// Importing a list again over its own layer costs what importing it the first time cost:
// the soundings it replaces are not kept beside the new ones while they go in. At every step
// of the progress window, and when the import is over, the shapes on the map and the memory
// of shapes and heap are taken; the most of each while the list goes in again stays within
// half as much again as while it went in first. Afterwards the map holds no more memory than
// after the first import.
TEST_F(MapIOXyz, ImportingAgainCostsWhatTheFirstImportCost) {
    Start();
    ASSERT_NO_FATAL_FAILURE(ImportSmall());
    constexpr long long kPoints = 200000;
    const QString path = files_ + "/soundings.xyz";
    ASSERT_NO_FATAL_FAILURE(WritePoints(path, kPoints));
    const long long shapesBefore = Map().ShapeCount();
    const long long bytesBefore = ShapeAndHeapBytes();
    struct Cost {
        long long shapes = 0, bytes = 0, steps = 0;
    };
    auto import = [&]() {
        Cost most;
        auto sample = [&] {
            most.shapes = std::max<long long>(most.shapes, Map().ShapeCount() - shapesBefore);
            most.bytes = std::max(most.bytes, ShapeAndHeapBytes() - bytesBefore);
        };
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = window_->findChild<QProgressDialog*>(QStringLiteral("XyzImportProgress"));
            if (dialog == nullptr || !dialog->isVisible()) return;
            ++most.steps;
            sample();
        });
        watch.start();
        Import(path);
        watch.stop();
        sample();
        return most;
    };
    const Cost first = import();
    ASSERT_EQ(PointsOf("soundings").size(), static_cast<size_t>(kPoints));
    const long long afterFirst = ShapeAndHeapBytes() - bytesBefore;
    ASSERT_NO_FATAL_FAILURE(WritePoints(path, kPoints));
    const Cost again = import();
    const long long afterAgain = ShapeAndHeapBytes() - bytesBefore;
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_EQ(LayerShapes("soundings").size(), static_cast<size_t>(2 * kPoints));
    // Both were watched as they went: the progress window was up for steps of each.
    ASSERT_GT(first.steps, 2);
    ASSERT_GT(again.steps, 2);
    EXPECT_EQ(first.shapes, 2 * kPoints);
    EXPECT_LE(again.shapes * 2, first.shapes * 3) << "first import " << first.shapes << " shapes, again " << again.shapes;
    EXPECT_LE(again.bytes * 2, first.bytes * 3)
        << "first import " << (first.bytes >> 20) << " MiB, again " << (again.bytes >> 20) << " MiB";
    EXPECT_LE(afterAgain * 4, afterFirst * 5)
        << "after the first import " << (afterFirst >> 20) << " MiB, after again " << (afterAgain >> 20) << " MiB";
}

// A cancelled import into a layer of its own takes the new layer back too.
TEST_F(MapIOXyz, ACancelledFirstImportLeavesNoLayerBehind) {
    Start();
    const QString path = files_ + "/first.xyz";
    ASSERT_NO_FATAL_FAILURE(ImportSmall());
    ASSERT_NO_FATAL_FAILURE(WritePoints(path, 200000));
    const int current = Map().CurrentLayer;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = window_->findChild<QProgressDialog*>(QStringLiteral("XyzImportProgress"));
        if (dialog != nullptr && dialog->isVisible()) dialog->cancel();
    });
    const std::string before = Snapshot();
    watch.start();
    Import(path);
    watch.stop();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Map().FindLayer("first"), -1);
    EXPECT_EQ(Map().CurrentLayer, current);
}

}  // namespace

namespace {

// Every way into the map keeps to the rule saving keeps: shapes, polyline vertices and the
// drawing text they would take. For each way, the map's limits are set one short of what the
// import would make the map hold, for each of the limits it adds to, and then to exactly that:
// one short, the import is refused naming that limit and the map is as it was; exactly, it goes
// in, and the map saves and opens again.
class MapIOLimits : public MapIOXyz {
protected:
    // A fresh window whose first small import made the program's own layers.
    void Restart() {
        FNav = nullptr;
        window_.reset();
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_NO_FATAL_FAILURE(ImportSmall());
    }
};

TEST_F(MapIOLimits, EveryWayInKeepsToTheLimitsSavingKeeps) {
    // The files of every way in, made by other programs where there are some.
    const QString xyz = files_ + "/soundings.xyz";
    QByteArray kml = "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n";
    for (int i = 0; i < 30; ++i) {
        kml += "<Placemark><name>Buoy " + QByteArray::number(i) + "</name><Point><coordinates>" +
               QByteArray::number(27 + i * 0.01, 'f', 6) + ",41.2,0</coordinates></Point></Placemark>\n";
        kml += "<Placemark><name>Leg " + QByteArray::number(i) + "</name><LineString><coordinates>";
        for (int k = 0; k < 4; ++k)
            kml += QByteArray::number(27 + i * 0.01 + k * 0.001, 'f', 6) + "," + QByteArray::number(41.3 + k * 0.001, 'f', 6) + ",0 ";
        kml += "</coordinates></LineString></Placemark>\n";
    }
    kml += "</Document></kml>\n";
    const QString kmlPath = files_ + "/marks.kml";
    nvs::test::WriteAll(kmlPath, kml);
    const QString kmzPath = files_ + "/marks2.kmz";
    const Tool zip = Python("import sys\nimport zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                            "z.write(sys.argv[2], 'doc.kml')\nz.close()\n",
                            {kmzPath, kmlPath});
    ASSERT_EQ(zip.exitCode, 0) << zip.err.toStdString();
    const QString dxfPath = files_ + "/plan.dxf";
    const Tool dxf = Python(
        "import sys, ezdxf\n"
        "d = ezdxf.new('R2000'); m = d.modelspace()\n"
        "b = d.blocks.new(name='MARK')\n"
        "for i in range(5): b.add_line((i, 0), (i, 3))\n"
        "for i in range(40): m.add_line((500000 + i, 4540000), (500000 + i, 4540100))\n"
        "m.add_lwpolyline([(500000, 4540000), (500100, 4540000), (500100, 4540100), (500000, 4540100)])\n"
        "m.add_text('Quay', dxfattribs={'insert': (500050, 4540050), 'height': 2.0})\n"
        "m.add_point((500025, 4540025))\n"
        "for i in range(6): m.add_blockref('MARK', (500200 + 10 * i, 4540200))\n"
        "d.saveas(sys.argv[1])\n",
        {dxfPath});
    ASSERT_EQ(dxf.exitCode, 0) << dxf.err.toStdString();
    const QString gridPath = files_ + "/depths.txt";
    {
        QByteArray grid;
        for (int i = 0; i < 12; ++i)
            for (int k = 0; k < 12; ++k)
                grid += QByteArray::number(500000 + 5 * i) + " " + QByteArray::number(4540000 + 5 * k) + " " +
                        QByteArray::number(3 + 0.25 * ((i * 7 + k) % 9), 'f', 2) + "\n";
        nvs::test::WriteAll(gridPath, grid);
    }
    // A drawing written by hand, with numbers shorter than the program writes them: the map
    // would save it in more text than it was read from.
    const QString drawingPath = files_ + "/by hand.nvpx";
    {
        QByteArray text = "# by hand\nLAYER 7 marks\n";
        for (int i = 0; i < 200; ++i) text += "POINT " + QByteArray::number(500000 + i) + " 4540000 7 0 1 0\n";
        text += "POLYLINE 7 3 0 1\n1 2\n3 4\n5 6\n";
        nvs::test::WriteAll(drawingPath, text);
    }

    struct Way {
        const char* name;
        std::function<void()> in;
        bool replacesMap;  // a project opened: what the map held before does not count
    };
    const std::vector<Way> ways = {
        {"XYZ", [&] { ASSERT_NO_FATAL_FAILURE(WritePoints(xyz, 300)); Import(xyz); }, false},
        {"KML", [&] { Import(kmlPath); }, false},
        {"KMZ", [&] { Import(kmzPath); }, false},
        {"DXF with block inserts", [&] { Import(dxfPath); }, false},
        {"grid text", [&] { Map().LoadXyzGrid(gridPath.toStdString(), Map().FindLayer("Default"), 0, 0); }, false},
        {"project opened", [&] { Map().LoadDrawing(drawingPath.toStdString(), false); }, true},
        {"project merged", [&] { Map().LoadDrawing(drawingPath.toStdString(), true); }, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_NO_FATAL_FAILURE(Restart());
        const nvs::MapSize base = way.replacesMap ? nvs::MapSize{} : nvs::DrawingFile::SizeOf(Map());
        ASSERT_NO_FATAL_FAILURE(way.in());
        ASSERT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        const nvs::MapSize needed = nvs::DrawingFile::SizeOf(Map());
        ASSERT_GT(needed.shapes, base.shapes);
        // The text counted is the text saving writes, but for the header's stamp.
        const std::string plain = (root_ + "/plain.nvpx").toStdString();
        ASSERT_TRUE(nvs::DrawingFile::SaveDrawing(Map(), plain, false, "2024-03-05 14:07:09.42", true));
        const long long written = QFileInfo(QString::fromStdString(plain)).size();
        EXPECT_LE(written, needed.textBytes);
        EXPECT_GT(written, needed.textBytes - 64);

        struct Limit {
            const char* name;
            long long nvs::MapSize::*counted;
            QString named;
        };
        const Limit limits[] = {
            {"shapes", &nvs::MapSize::shapes, QStringLiteral("%1 shapes").arg(needed.shapes - 1)},
            {"vertices", &nvs::MapSize::vertices, QStringLiteral("%1 vertices").arg(needed.vertices - 1)},
            {"text", &nvs::MapSize::textBytes, QStringLiteral("limit of %1 bytes").arg(needed.textBytes - 1)},
        };
        for (const Limit& limit : limits) {
            if (needed.*limit.counted <= base.*limit.counted) continue;  // this way adds none
            SCOPED_TRACE(limit.name);
            ASSERT_NO_FATAL_FAILURE(Restart());
            nvs::MapLimits one;
            one.maxShapes = limit.counted == &nvs::MapSize::shapes ? needed.shapes - 1 : needed.shapes;
            one.maxVertices = limit.counted == &nvs::MapSize::vertices ? needed.vertices - 1 : needed.vertices;
            one.maxDrawingTextBytes = static_cast<std::size_t>(
                limit.counted == &nvs::MapSize::textBytes ? needed.textBytes - 1 : needed.textBytes);
            Map().Limits = one;
            const std::string before = Snapshot();
            ASSERT_NO_FATAL_FAILURE(way.in());
            EXPECT_EQ(Snapshot(), before);
            const QStringList shown = nvs::MessageSink::RecordedTexts();
            ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
            EXPECT_TRUE(shown[0].contains(limit.named)) << shown[0].toStdString();
        }

        // At the limits exactly: it goes in, and the map saves and opens again.
        ASSERT_NO_FATAL_FAILURE(Restart());
        Map().Limits.maxShapes = needed.shapes;
        Map().Limits.maxVertices = needed.vertices;
        Map().Limits.maxDrawingTextBytes = static_cast<std::size_t>(needed.textBytes);
        ASSERT_NO_FATAL_FAILURE(way.in());
        EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        const nvs::MapSize held = nvs::DrawingFile::SizeOf(Map());
        EXPECT_EQ(held.shapes, needed.shapes);
        EXPECT_EQ(held.vertices, needed.vertices);
        EXPECT_EQ(held.textBytes, needed.textBytes);
        const std::string saved = (root_ + "/at the limit.nvpx").toStdString();
        ASSERT_TRUE(Map().SaveDrawing(saved, false)) << nvs::DrawingFile::LastFailure();
        const int shapes = Map().ShapeCount();
        ASSERT_TRUE(Map().LoadDrawing(saved, false)) << nvs::DrawingFile::LastFailure();
        EXPECT_EQ(Map().ShapeCount(), shapes);
        EXPECT_EQ(nvs::DrawingFile::SizeOf(Map()).textBytes, needed.textBytes);
    }
}

}  // namespace

namespace {

// Another program cuts the point list short while it is read (a logger still writing it, a
// stick pulled out): the import says so, the map stays as it was, and the next import of the
// file, whole again, goes in.
TEST_F(MapIOXyz, AListCutShortWhileItIsReadIsRefusedAndTheMapGoesOn) {
    Start();
    ASSERT_NO_FATAL_FAILURE(ImportSmall());
    const QString path = files_ + "/logging.xyz";
    ASSERT_NO_FATAL_FAILURE(WritePoints(path, 3));
    Import(path);
    ASSERT_EQ(PointsOf("logging").size(), 3u);
    constexpr long long kPoints = 120000;  // a few steps of reading
    ASSERT_NO_FATAL_FAILURE(WritePoints(path, kPoints));
    ASSERT_GT(QFileInfo(path).size(), 2 * static_cast<qint64>(nvs::MappedFile::kChunkBytes));
    const std::string before = Snapshot();
    nvs::MessageSink::ClearRecorded();
    int steps = 0;
    nvs::MappedFile::SetAfterEachRead([&](const std::string&) {
        if (steps++ == 0) QFile(path).resize(1000);
    });
    Import(path);
    nvs::MappedFile::SetAfterEachRead({});
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(PointsOf("logging").size(), 3u);
    const QStringList shown = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(shown.size(), 1) << shown.join("|").toStdString();
    EXPECT_TRUE(shown[0].startsWith("Failed to open XYZ file: " + path)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("became shorter while it was read")) << shown[0].toStdString();

    ASSERT_NO_FATAL_FAILURE(WritePoints(path, kPoints));
    nvs::MessageSink::ClearRecorded();
    Import(path);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
    EXPECT_EQ(PointsOf("logging").size(), static_cast<size_t>(kPoints));
}

}  // namespace

namespace {

// A DXF text written pair by pair, knowing the line each record begins at.
class DxfText {
public:
    // Begins a record (its code 0) and returns its line.
    long long Record(const char* type) {
        const long long line = lines_ + 1;
        Pair(0, type);
        return line;
    }
    void Pair(int code, const QByteArray& value) {
        text_ += QByteArray::number(code) + "\n" + value + "\n";
        lines_ += 2;
    }
    const QByteArray& Text() const { return text_; }

private:
    QByteArray text_;
    long long lines_ = 0;
};

// Every way into the map keeps the one limit of coordinates, 1e15 in magnitude: every kind of
// file File > Import takes (walked from the import's own table of formats, and one of none of
// its kinds, which goes to the DXF reader), grid text, and a project opened or merged. Each
// file holds shapes within the limit (one at exactly the limit) and shapes beyond it; what is
// within lands, what is beyond is skipped, counted and said once with the first of it named,
// and Zoom to Extents then shows everything the map took. What lands lies near the northern
// limit, within the widest view.
class MapIOBeyond : public MapIO {
protected:
    MapIOBeyond() {
        // The grid's false northing puts the north of the area past the limit: a KML
        // coordinate there projects beyond it, one further south within it.
        geodetic_.replace("False_Northing=0", "False_Northing=999999995000000");
    }
    // Every shape of the map lies within the limit but for what is drawn about its positions
    // (a marker, a label's run).
    void ExpectNothingBeyond() {
        for (int n : Map().GetShapeNumbers()) {
            const nvs::TNShape* s = Map().ShapeById(n);
            ASSERT_NE(s, nullptr);
            for (double v : {s->MinX, s->MinY, s->MaxX, s->MaxY})
                EXPECT_LE(std::fabs(v), 1e15 + 1e4) << "shape " << n << " on layer " << s->LayerId;
        }
    }
    // Zoom to Extents shows every shape of the map.
    void ExpectZoomShowsAll() {
        Map().SetWorldWindow(0, 1000, 1000, 0);
        window_->ZoomextentsClick();
        for (int n : Map().GetShapeNumbers()) {
            const nvs::TNShape* s = Map().ShapeById(n);
            const double x = (s->MinX + s->MaxX) / 2, y = (s->MinY + s->MaxY) / 2;
            EXPECT_TRUE(x >= Map().ViewLeft && x <= Map().ViewRight && y >= Map().ViewBottom && y <= Map().ViewTop)
                << "shape " << n << " at " << x << ", " << y << " outside the view " << Map().ViewLeft << ".."
                << Map().ViewRight << " by " << Map().ViewBottom << ".." << Map().ViewTop;
        }
    }
};

TEST_F(MapIOBeyond, EveryWayInSkipsCountsAndSaysWhatLiesBeyondTheMapsLimit) {
    Start();
    struct File {
        QByteArray bytes;
        std::string layer;  // where what lands goes
        int shapes;         // what lands
        QString said;       // the message, %1 the path
    };
    // An XYZ point list.
    const File xyz = {"Easting Northing Height\n500000 999999999500000 5\n500100 1e15 6\n1e300 999999999500000 7\n"
                      "500000 1.000000001e15 8\n500200 999999999600000 9\n500000 999999999500000 1e16\n",
                      "", 6,
                      "3 lines of %1 hold an easting, northing or height beyond the map's limit of 1e15 and were "
                      "skipped (the first is line 4)."};
    // A KML: latitude 41 projects to a northing 460 km within the limit, 46 to 95 km beyond.
    // A point, a line and a label for each of Near and Leg land.
    const QByteArray kml =
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n"
        "<Placemark><name>Near</name><Point><coordinates>27.0,41.0,0</coordinates></Point></Placemark>\n"
        "<Placemark><name>Far</name><Point><coordinates>27.0,46.0,0</coordinates></Point></Placemark>\n"
        "<Placemark><name>Leg</name><LineString><coordinates>27.0,41.0,0 27.1,41.5,0 27.2,46.0,0 27.3,41.2,0"
        "</coordinates></LineString></Placemark>\n"
        "</Document></kml>\n";
    const QString kmlSaid = "2 coordinates of %1 lie beyond the map's limit of 1e15 in its projection and were "
                            "skipped (the first is in the placemark \"Far\").";
    // A DXF: a line, a point and a text at the limit within; a line at 1e300, a circle whose
    // radius reaches past the limit, a polyline with a vertex at 1e300 and an insert whose
    // block, scaled, reaches past it beyond.
    DxfText dxf;
    dxf.Record("SECTION");
    dxf.Pair(2, "BLOCKS");
    dxf.Record("BLOCK");
    dxf.Pair(8, "0");
    dxf.Pair(2, "MARK");
    dxf.Pair(10, "0.0");
    dxf.Pair(20, "0.0");
    dxf.Record("LINE");
    dxf.Pair(8, "0");
    for (const auto& [code, value] : {std::pair{10, "0.0"}, {20, "0.0"}, {11, "30.0"}, {21, "0.0"}}) dxf.Pair(code, value);
    dxf.Record("ENDBLK");
    dxf.Record("ENDSEC");
    dxf.Record("SECTION");
    dxf.Pair(2, "ENTITIES");
    auto line = [&](const char* x1) {
        const long long at = dxf.Record("LINE");
        dxf.Pair(8, "0");
        for (const auto& [code, value] :
             {std::pair{10, x1}, {20, "999999999000000.0"}, {11, "500100.0"}, {21, "999999999000100.0"}})
            dxf.Pair(code, value);
        return at;
    };
    line("500000.0");
    const long long firstBeyond = line("1e300");
    dxf.Record("CIRCLE");
    dxf.Pair(8, "0");
    for (const auto& [code, value] : {std::pair{10, "500000.0"}, {20, "999999999000000.0"}, {40, "2e15"}})
        dxf.Pair(code, value);
    dxf.Record("LWPOLYLINE");
    dxf.Pair(8, "0");
    for (const auto& [code, value] : {std::pair{90, "2"}, {10, "500000.0"}, {20, "999999999000000.0"}, {10, "1e300"},
                                      {20, "999999999000000.0"}})
        dxf.Pair(code, value);
    dxf.Record("POINT");
    dxf.Pair(8, "0");
    for (const auto& [code, value] : {std::pair{10, "500000.0"}, {20, "1e15"}}) dxf.Pair(code, value);
    dxf.Record("TEXT");
    dxf.Pair(8, "0");
    for (const auto& [code, value] : {std::pair{10, "500050.0"}, {20, "1e15"}, {40, "2.5"}, {1, "Edge"}})
        dxf.Pair(code, value);
    dxf.Record("INSERT");
    dxf.Pair(8, "0");
    for (const auto& [code, value] : {std::pair{2, "MARK"}, {10, "500000.0"}, {20, "999999999000000.0"}, {41, "1e14"}})
        dxf.Pair(code, value);
    dxf.Record("INSERT");
    dxf.Pair(8, "0");
    for (const auto& [code, value] : {std::pair{2, "MARK"}, {10, "500000.0"}, {20, "999999999000000.0"}})
        dxf.Pair(code, value);
    dxf.Record("ENDSEC");
    dxf.Record("EOF");
    const QString dxfSaid = "4 entities of %1 lie beyond the map's limit of 1e15 and were skipped (the first is at line " +
                            QString::number(firstBeyond) + ").";

    // Each kind of the import's table, by what it reads; a kind without a file here fails.
    std::map<nvs::MapImport::Kind, File> byKind = {
        {nvs::MapImport::Kind::Xyz, xyz},
        {nvs::MapImport::Kind::Kml, {kml, "", 4, kmlSaid}},
        {nvs::MapImport::Kind::Dxf, {dxf.Text(), "_dxf_", 4, dxfSaid}},
    };
    struct Way {
        std::string name;
        QString path;
        File file;
        std::function<void(const QString& path)> in;
    };
    std::vector<Way> ways;
    int folder = 0;
    const auto import = [this](const QString& path) { Import(path); };
    const auto importOf = [&](const std::string& name, nvs::MapImport::Kind kind, const std::string& extension) {
        const auto found = byKind.find(kind);
        ASSERT_NE(found, byKind.end()) << name << ": no file of this kind is tried";
        const QString path = files_ + "/beyond" + QString::number(++folder) + "/plan" + QString::fromStdString(extension);
        ways.push_back({"File > Import, " + name + " " + extension, path, found->second, import});
    };
    for (const nvs::MapImport::Format& format : nvs::MapImport::Formats())
        for (const std::string& extension : format.extensions)
            ASSERT_NO_FATAL_FAILURE(importOf(format.filter, format.kind, extension));
    ASSERT_NO_FATAL_FAILURE(importOf("All Files (*)", nvs::MapImport::Kind::Dxf, ".dat"));
    // Grid text, fewer than a lattice's points: each a point.
    ways.push_back({"grid text", files_ + "/grid/depths.txt",
                    {"500000 999999999500000 3\n500300 1e15 4\n# note\n1e300 999999999500000 5\n"
                     "500000 999999999500000 2e15\n",
                     "Default", 2,
                     "2 lines of %1 hold an x, y or z beyond the map's limit of 1e15 and were skipped (the first is line 4)."},
                    [this](const QString& path) {
                        Map().LoadXyzGrid(path.toStdString(), Map().FindLayer("Default"), 0, 0);
                    }});
    // A project: a point at the limit, a point, a line and a text beyond it, a polyline with
    // one vertex beyond.
    const QByteArray drawing =
        "# by hand\nLAYER 7 marks\nPOINT 500000 999999999500000 7 0 1 0\nPOINT 500100 1e15 7 0 1 0\n"
        "POINT 1e300 999999999500000 7 0 1 0\nLINE 500000 999999999500000 3e15 999999999500000 7 0 1\n"
        "TEXT 500000 999999999500000 7 0 0 1e16 0 0 0 Arial Big\nPOLYLINE 7 3 0 1\n1 2\n3 4e15\n5 6\n"
        "POLYLINE 7 2 0 1\n500000 999999999500000\n500100 999999999500100\n";
    const QString drawingSaid =
        "4 shapes of %1 lie beyond the map's limit of 1e15 and were skipped (the first is line 5 of the drawing).";
    ways.push_back({"project opened", files_ + "/opened/survey.nvpx", {drawing, "marks", 3, drawingSaid},
                    [this](const QString& path) { Map().LoadDrawing(path.toStdString(), false); }});
    // Merged into the map the same project opened: its shapes once more.
    ways.push_back({"project merged", files_ + "/merged/survey.nvpx", {drawing, "marks", 6, drawingSaid},
                    [this](const QString& path) { Map().LoadDrawing(path.toStdString(), true); }});

    // Each way on its own: one that fails stops only itself.
    const auto tryWay = [&](const Way& way) {
        nvs::test::WriteAll(way.path, way.file.bytes);
        if (way.path.endsWith(".kmz")) {
            const QString plain = way.path + ".kml";
            nvs::test::WriteAll(plain, way.file.bytes);
            QFile::remove(way.path);
            const Tool zip = Python("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                                    "z.write(sys.argv[2], 'doc.kml')\nz.close()\n",
                                    {way.path, plain});
            ASSERT_EQ(zip.exitCode, 0) << zip.err.toStdString();
        }
        nvs::MessageSink::ClearRecorded();
        way.in(way.path);
        std::string layer = way.file.layer.empty() ? QFileInfo(way.path).completeBaseName().toStdString() : way.file.layer;
        if (layer == "_dxf_") layer += QFileInfo(way.path).fileName().toStdString();
        EXPECT_EQ(LayerShapes(layer).size(), static_cast<size_t>(way.file.shapes)) << layer;
        ASSERT_NO_FATAL_FAILURE(ExpectNothingBeyond());
        const QStringList said = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
        EXPECT_EQ(said[0], way.file.said.arg(way.path));
        ASSERT_NO_FATAL_FAILURE(ExpectZoomShowsAll());
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        tryWay(way);
    }
}

// A point at exactly the limit is taken, and Zoom to Extents shows it: the view is about it,
// and it is painted where it lies.
TEST_F(MapIO, ZoomToExtentsShowsAPointAtTheMapsLimit) {
    Start();
    struct Row {
        const char* name;
        double easting, northing;
    };
    const Row rows[] = {
        {"easting at the limit", 1e15, 4540000},
        {"northing at the limit", 500000, -1e15},
        {"both at the limit", -1e15, 1e15},
    };
    int file = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string layer = "edge" + std::to_string(++file);
        const QString path = files_ + "/" + QString::fromStdString(layer) + ".xyz";
        nvs::test::WriteAll(path, QByteArray::number(row.easting, 'f', 2) + " " + QByteArray::number(row.northing, 'f', 2) +
                                      " 5.5\n");
        // Only this point on the map.
        Map().DeleteLayerShapes(-1);
        nvs::MessageSink::ClearRecorded();
        Import(path);
        ASSERT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join("|").toStdString();
        ASSERT_EQ(PointsOf(layer), (std::vector<std::pair<double, double>>{{row.easting, row.northing}}));
        Map().SetWorldWindow(0, 1000, 1000, 0);
        window_->ZoomextentsClick();
        EXPECT_TRUE(row.easting >= Map().ViewLeft && row.easting <= Map().ViewRight && row.northing >= Map().ViewBottom &&
                    row.northing <= Map().ViewTop)
            << std::fixed << Map().ViewLeft << ".." << Map().ViewRight << " by " << Map().ViewBottom << ".." << Map().ViewTop;
        // Painted: the layer's colour at the point's pixel or next to it (the point and its
        // height centred on it).
        const QImage picture = Map().grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int px = static_cast<int>(std::floor((row.easting - Map().ViewLeft) / (Map().ViewRight - Map().ViewLeft) *
                                                   picture.width()));
        const int py = static_cast<int>(std::floor((Map().ViewTop - row.northing) / (Map().ViewTop - Map().ViewBottom) *
                                                   picture.height()));
        if (!picture.rect().contains(px, py)) {
            ADD_FAILURE() << "the point's pixel " << px << ", " << py << " lies outside the picture";
            continue;
        }
        const nvs::TColor colour = Map().GetLayerColor(Map().FindLayer(layer));
        const QRgb wanted = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        bool painted = false;
        for (int y = py - 2; y <= py + 2; ++y)
            for (int x = px - 2; x <= px + 2; ++x)
                painted = painted || (picture.rect().contains(x, y) && (picture.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF));
        EXPECT_TRUE(painted) << "nothing of the layer's colour at " << px << ", " << py;
    }
}

}  // namespace
