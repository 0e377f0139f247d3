// The sensor points in the settings file, their list lines and their log file names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <set>

#include "platform/IniFile.h"
#include "support/TestSupport.h"
#include "tools/SensorLogNames.h"
#include "tools/SensorStore.h"

namespace {

nvs::IniFile Ini(const char* text) {
    nvs::IniFile ini;
    ini.LoadFromBytes(text);
    return ini;
}

TEST(SensorStore, Load) {
    struct Case {
        const char* name;
        const char* file;
        size_t count;
        bool labels;
        int active;
    };
    // A Count within the limit is taken as it stands: Count=3 with a single section still gives
    // three points. ActiveTrackingSensor is kept when it is an index into the list that was read
    // and otherwise becomes -1, which means no tracked point. Past the limit the index is held
    // against the points found: 1 stays with two points read, 5 falls to -1 with one.
    const Case cases[] = {
        {"nothing stored", "", 0, true, -1},
        {"empty section", "[VESSEL_SENSORS]\n", 0, true, -1},
        {"count 3, one section", "[VESSEL_SENSORS]\nCount=3\nShowLabels=0\nActiveTrackingSensor=1\n"
                                 "[SENSOR_0]\nName=Transducer\nOffsetX=1.5\nOffsetY=-2\nColor=255\nVisible=0\nMarkerSize=8\n",
         3, false, 1},
        {"tracked 5 of 2", "[VESSEL_SENSORS]\nCount=2\nActiveTrackingSensor=5\n", 2, true, -1},
        {"tracked -3", "[VESSEL_SENSORS]\nCount=2\nActiveTrackingSensor=-3\n", 2, true, -1},
        {"junk values", "[VESSEL_SENSORS]\nCount=1\nShowLabels=yes please\n[SENSOR_0]\nOffsetX=abc\nColor=0x00FF00\n", 1,
         true, -1},
        // A Count past the limit is not the program's: only the points stored are read.
        {"count past the limit, two sections",
         "[VESSEL_SENSORS]\nCount=1000\nActiveTrackingSensor=1\n[SENSOR_0]\nName=Bow\n[SENSOR_7]\nName=Stern\n"
         "[SENSOR_007]\nName=Padded\n[SENSOR_2000]\nName=Past the count\n",
         2, true, 1},
        {"count past the limit, tracked point not read", "[VESSEL_SENSORS]\nCount=101\nActiveTrackingSensor=5\n[SENSOR_0]\n",
         1, true, -1},
        {"count past the limit, no section", "[VESSEL_SENSORS]\nCount=2147483647\n", 0, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nvs::SensorSet set = nvs::LoadSensorSet(Ini(c.file));
        EXPECT_EQ(set.Sensors.size(), c.count);
        EXPECT_EQ(set.ShowLabels, c.labels);
        EXPECT_EQ(set.ActiveTrackingSensor, c.active);
    }
    // The rows are reached by their position here and below (2, 5 and 6), so a row added above
    // them shifts what these checks look at.
    const nvs::SensorSet three = nvs::LoadSensorSet(Ini(cases[2].file));
    EXPECT_EQ(three.Sensors[0].Name, "Transducer");
    EXPECT_DOUBLE_EQ(three.Sensors[0].OffsetX, 1.5);
    EXPECT_DOUBLE_EQ(three.Sensors[0].OffsetY, -2);
    EXPECT_EQ(three.Sensors[0].Color, 255u);
    EXPECT_FALSE(three.Sensors[0].Visible);
    EXPECT_EQ(three.Sensors[0].MarkerSize, 8);
    // Count promises points 1 and 2 but the file has no section for them, so each field falls to
    // its default and the name is made from the index: Sensor1, Sensor2.
    for (size_t i : {1u, 2u}) {
        const nvs::VesselSensor& s = three.Sensors[i];
        EXPECT_EQ(s.Name, "Sensor" + std::to_string(i));
        EXPECT_EQ(s.OffsetX, 0);
        EXPECT_EQ(s.OffsetY, 0);
        EXPECT_EQ(s.Color, 0xFF0000u);  // blue
        EXPECT_TRUE(s.Visible);
        EXPECT_EQ(s.MarkerSize, 6);
    }
    // One unreadable value spoils only itself: OffsetX=abc falls to 0 while Color from the same
    // section is read, here as hexadecimal, where an earlier row gave it in decimal as 255.
    const nvs::SensorSet junk = nvs::LoadSensorSet(Ini(cases[5].file));
    EXPECT_EQ(junk.Sensors[0].OffsetX, 0);
    EXPECT_EQ(junk.Sensors[0].Color, 0x00FF00u);
    const nvs::SensorSet past = nvs::LoadSensorSet(Ini(cases[6].file));
    // RefusedCount hands back the Count that was not followed; it is 0 when Count was accepted, as
    // the last check shows.
    EXPECT_EQ(past.RefusedCount, 1000);
    ASSERT_EQ(past.Sensors.size(), 2u);
    // The points close up in the list: section 7 becomes entry 1. SENSOR_007 is not taken as
    // another spelling of 7, and 2000 lies past the Count of 1000.
    EXPECT_EQ(past.Sensors[0].Name, "Bow");
    EXPECT_EQ(past.Sensors[1].Name, "Stern");
    EXPECT_EQ(nvs::LoadSensorSet(Ini(cases[2].file)).RefusedCount, 0);
}

// More stored sections than the limit with a Count past it: the first points up to the limit.
TEST(SensorStore, CountPastTheLimitReadsAtMostTheLimitOfStoredPoints) {
    std::string text = "[VESSEL_SENSORS]\nCount=500\n";
    // The sections are written from 149 down to 0, so file order is the reverse of number order.
    // P0 must still come first: the lowest numbers are taken, not the first sections met.
    for (int i = 149; i >= 0; --i) text += "[SENSOR_" + std::to_string(i) + "]\nName=P" + std::to_string(i) + "\n";
    const nvs::SensorSet set = nvs::LoadSensorSet(Ini(text.c_str()));
    ASSERT_EQ(set.Sensors.size(), size_t(nvs::kMostSensorPoints));
    for (int i = 0; i < nvs::kMostSensorPoints; ++i) EXPECT_EQ(set.Sensors[size_t(i)].Name, "P" + std::to_string(i));
}

TEST(SensorStore, SaveEraseStaleSectionsAndReadsBack) {
    nvs::IniFile ini = Ini("[VESSEL_SENSORS]\nCount=4\n[SENSOR_0]\nName=a\n[SENSOR_1]\nName=b\n[SENSOR_2]\nName=c\n"
                           "[SENSOR_3]\nName=d\n[OTHER]\nKeep=1\n");
    nvs::SensorSet set;
    set.ShowLabels = false;
    set.ActiveTrackingSensor = 1;
    nvs::VesselSensor a;
    a.Name = " Transducer ";
    a.OffsetX = 1.25;
    // -0.1 has no exact binary form, so it comes back equal only if enough digits are written.
    a.OffsetY = -0.1;
    a.Color = 0x123456;
    a.Visible = false;
    a.MarkerSize = 9;
    nvs::VesselSensor b;
    b.Name = "Crane";
    set.Sensors = {a, b};
    nvs::SaveSensorSet(ini, set);
    EXPECT_FALSE(ini.SectionExists("SENSOR_2"));
    EXPECT_FALSE(ini.SectionExists("SENSOR_3"));
    EXPECT_EQ(ini.ReadInteger("VESSEL_SENSORS", "Count", -1), 2);
    EXPECT_EQ(ini.ReadString("OTHER", "Keep", ""), "1");

    // Going through the text and a fresh object checks what a later load would read, not what the
    // first object still holds in memory.
    nvs::IniFile reread;
    reread.LoadFromBytes(ini.ToText());
    const nvs::SensorSet back = nvs::LoadSensorSet(reread);
    ASSERT_EQ(back.Sensors.size(), 2u);
    EXPECT_FALSE(back.ShowLabels);
    EXPECT_EQ(back.ActiveTrackingSensor, 1);
    EXPECT_EQ(back.Sensors[0].Name, "Transducer");  // the file keeps no blanks around values
    EXPECT_DOUBLE_EQ(back.Sensors[0].OffsetX, 1.25);
    EXPECT_DOUBLE_EQ(back.Sensors[0].OffsetY, -0.1);
    EXPECT_EQ(back.Sensors[0].Color, 0x123456u);
    EXPECT_FALSE(back.Sensors[0].Visible);
    EXPECT_EQ(back.Sensors[0].MarkerSize, 9);
    EXPECT_EQ(back.Sensors[1].Name, "Crane");
}

TEST(SensorStore, ListLine) {
    nvs::VesselSensor s;
    s.Name = "Transducer";
    s.OffsetX = 1.5;
    s.OffsetY = -2;
    EXPECT_EQ(nvs::SensorListLine(s), "Transducer [1.50, -2.00]");
    s.Visible = false;
    // 0.125 is exact in binary, so this is a true tie: it must go away from zero to 0.13, where
    // rounding half to even would give 0.12.
    s.OffsetX = 0.125;
    EXPECT_EQ(nvs::SensorListLine(s), "Transducer [0.13, -2.00] (hidden)");
}

TEST(SensorLogNames, LabelsAreCleanedForFileNames) {
    struct Case {
        const char* name;
        const char* sensor;
        const char* label;
    };
    // A label is the trimmed name cut to three characters, with characters unfit for a file name
    // turned into '_'. The cut counts characters, not bytes: "şey" takes four bytes in UTF-8 and
    // is kept whole. If nothing is left, the index passed in, 4 here, makes the label.
    const Case cases[] = {
        {"plain", "Transducer", "TRA"},
        {"short", "ab", "AB"},
        {"blanks around", "  x  ", "X"},
        {"separator", "a/b", "A_B"},
        {"backslash and colon", "\\:c", "__C"},
        {"blank inside", "a b", "A_B"},
        {"control character", "a\tb", "A_B"},
        {"dots stay inside a name", "..x", "..X"},
        {"nothing left", "   ", "SENSOR4"},
        {"empty", "", "SENSOR4"},
        {"Turkish letters are kept, ASCII upper-cased", "şey", "şEY"},
        {"only ASCII i is upper-cased", "iİı", "Iİı"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nvs::SensorFileLabel(c.sensor, 4), c.label);
    }
}

TEST(SensorLogNames, EachPointHasItsOwnLog) {
    auto point = [](const char* name) {
        nvs::VesselSensor s;
        s.Name = name;
        return s;
    };
    const std::vector<nvs::VesselSensor> sensors = {point("Transducer"), point("Trawl"), point("GPS2"),
                                                    point("tra"), point("../../etc"), point("")};
    const QString folder = nvs::test::MakeTempDir("sensorlogs") + "/";
    const auto paths = nvs::SensorLogPaths(sensors, folder.toStdString(), "2024-05-17");
    const std::string f = folder.toStdString();
    // A label already taken gets the point's index as suffix, not a running number: Trawl is point
    // 1 and gives TRA-1, tra is point 3 and gives TRA-3. "../../etc" is cut to ".._", which joins
    // the date and its dot into one plain file name.
    const std::vector<std::string> expected = {
        f + "2024-05-17.TRA.log",   f + "2024-05-17.TRA-1.log", f + "2024-05-17.GPS.log",
        f + "2024-05-17.TRA-3.log", f + "2024-05-17..._.log",   f + "2024-05-17.SENSOR5.log"};
    EXPECT_EQ(paths, expected);

    // Each point writes its own line into its own file, all inside the folder.
    for (size_t i = 0; i < paths.size(); ++i) {
        // Append mode creates the file but never empties it, so two points sharing a path would
        // leave two lines in one file and one file too few.
        std::FILE* file = std::fopen(paths[i].c_str(), "a+");
        ASSERT_NE(file, nullptr) << paths[i];
        std::fprintf(file, "point %zu\r\n", i);
        std::fclose(file);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), static_cast<int>(paths.size()));
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(nvs::test::ReadAll(QString::fromStdString(paths[i])), QByteArray("point ") + QByteArray::number(qulonglong(i)) + "\r\n");
}

TEST(ExtraVesselFileParts, NamesCleanedAndKeptApart) {
    // The number used here is the index plus 2: the name at index 1 clashes with the first and
    // gets -3, the empty one at index 3 becomes V5. The length limit is 100 bytes and no UTF-8
    // character is split: after 99 y the two bytes of ç would end at 101, so ç is dropped whole.
    const std::vector<std::string> names = {
        "Launch A/B", "Launch A_B", "../../etc/passwd", "", "  \t ", "Tug\\1:2*3?\"<>|", "Alpha", "Alpha",
        "Bravo\x01\x7F", std::string(120, 'x') + "\xC3\xA7", std::string(99, 'y') + "\xC3\xA7z"};
    const std::vector<std::string> parts = nvs::ExtraVesselFileParts(names);
    const std::vector<std::string> expected = {
        "Launch A_B", "Launch A_B-3", ".._.._etc_passwd", "V5", "V6", "Tug_1_2_3_____", "Alpha", "Alpha-9",
        "Bravo__", std::string(100, 'x'), std::string(99, 'y')};
    ASSERT_EQ(parts.size(), expected.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i], expected[i]) << i;
        EXPECT_EQ(parts[i].find('/'), std::string::npos);
    }
}

}  // namespace
