// The KML/KMZ reader over documents as files really hold them, archives made here in memory,
// and hostile input: each row names what it shows.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <string>
#include <vector>

#include "navigation/KmlReader.h"
#include "platform/ZipArchive.h"
#include "support/TestSupport.h"

namespace {

// Checks KmlReader by feeding it documents held in memory, archives packed by Zip and a few files
// on disk, then comparing what it stored or the error it left. Plain documents go through Wrap or
// are written out in full, and Geo and Mark describe the placemarks expected from them, which
// ExpectPlacemarks walks in step with the reader's own. The table tests build a fresh reader for
// each row, so no row depends on another, and SCOPED_TRACE puts the row's name into any failure.
// The remaining tests cover projection, external entities and choosing the format by file
// extension.
struct Geo {
    int type;
    std::vector<std::vector<double>> coords;  // lon, lat, alt
};
// Geometries are listed in the order the reader stores them, which can differ from document order.
// A placemark without a name is expected with an empty string.
struct Mark {
    std::string name;
    std::vector<Geo> geometries;
};

// The body goes in unescaped, directly under Document, so a row can pass markup or deliberately
// malformed text such as a bare ampersand through to the parser. Rows that need another root,
// prefix, encoding or DOCTYPE write their document in full instead.
std::string Wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>" + body +
           "</Document></kml>\n";
}

// Comparison is by position at each level, so order matters as well as content. A failed ASSERT
// returns from this helper only, and the calling loop still goes on to its next row.
void ExpectPlacemarks(const KmlReader& reader, const std::vector<Mark>& expected) {
    // The size checks are fatal because the loops below index both sides with the same counter;
    // going on after a mismatch could read past the end of the shorter one.
    ASSERT_EQ(reader.Placemarks.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const KmlPlacemark& p = reader.Placemarks[i];
        EXPECT_EQ(p.Name, expected[i].name) << i;
        ASSERT_EQ(p.Geometries.size(), expected[i].geometries.size()) << i;
        for (size_t g = 0; g < p.Geometries.size(); ++g) {
            const Geo& e = expected[i].geometries[g];
            EXPECT_EQ(p.Geometries[g].Type, e.type) << i << "/" << g;
            ASSERT_EQ(p.Geometries[g].Coordinates.size(), e.coords.size()) << i << "/" << g;
            for (size_t c = 0; c < e.coords.size(); ++c) {
                // Each expected tuple must hold all three numbers, since the indexes are not
                // checked. A tuple written without altitude is therefore expected with an explicit
                // 0.
                EXPECT_DOUBLE_EQ(p.Geometries[g].Coordinates[c].Lon, e.coords[c][0]);
                EXPECT_DOUBLE_EQ(p.Geometries[g].Coordinates[c].Lat, e.coords[c][1]);
                EXPECT_DOUBLE_EQ(p.Geometries[g].Coordinates[c].Alt, e.coords[c][2]);
            }
        }
    }
}

TEST(KmlReader, ReadsDocumentsAsTheyAreWritten) {
    struct Case {
        const char* name;
        std::string document;
        std::vector<Mark> expected;
    };
    // In the dropped-tuples row, "0,0,25" goes because longitude and latitude are both zero,
    // "12.5" has no latitude, and "abc,41" and "nan,3" have no usable longitude. "12.5,41.0,3,7"
    // stays, but its altitude part "3,7" is unreadable and becomes 0, as does the "x" of
    // "13,42,x". A single zero is valid: the polygon row keeps 0,1 and 1,0. In the code page row
    // byte DD must become U+0130, the same letter that &#x130; gives above, where Latin-1 would
    // give another.
    const Case cases[] = {
        {"plain point, name trimmed",
         Wrap("<Placemark><name>\n  Buoy 1 \t</name><Point><coordinates>12.5,41.0</coordinates></Point></Placemark>"),
         {{"Buoy 1", {{KmlGeometry::Point, {{12.5, 41.0, 0}}}}}}},
        {"attributes, namespace prefixes, white space between and inside tuples",
         "<k:kml xmlns:k=\"http://www.opengis.net/kml/2.2\"><k:Document><k:Placemark id=\"p1\"><k:name>Line</k:name>"
         "<k:LineString id=\"l\"><k:coordinates>\n  28.1,41.2,3\r\n\t28.3,41.4,5\r28.5,41.6 </k:coordinates>"
         "</k:LineString></k:Placemark></k:Document></k:kml>",
         {{"Line", {{KmlGeometry::LineString, {{28.1, 41.2, 3}, {28.3, 41.4, 5}, {28.5, 41.6, 0}}}}}}},
        {"CDATA, character and entity references",
         Wrap("<Placemark><name><![CDATA[Pier <3> & co]]></name><Point><coordinates>1,2</coordinates></Point></Placemark>"
              "<Placemark><name>A &amp; B &#x130;&#231;</name><Point><coordinates>3,4</coordinates></Point></Placemark>"),
         {{"Pier <3> & co", {{KmlGeometry::Point, {{1, 2, 0}}}}}, {"A & B \xC4\xB0\xC3\xA7", {{KmlGeometry::Point, {{3, 4, 0}}}}}}},
        {"MultiGeometry: points first, then lines, then polygons; only the outer ring of a polygon",
         Wrap("<Folder><Placemark><name>M</name><MultiGeometry>"
              "<Polygon><outerBoundaryIs><LinearRing><coordinates>0,1 1,1 1,0 0,1</coordinates></LinearRing></outerBoundaryIs>"
              "<innerBoundaryIs><LinearRing><coordinates>9,9 8,8 7,7</coordinates></LinearRing></innerBoundaryIs></Polygon>"
              "<LineString><coordinates>5,6 7,8</coordinates></LineString>"
              "<Point><coordinates>2,3,4</coordinates></Point></MultiGeometry></Placemark></Folder>"),
         {{"M",
           {{KmlGeometry::Point, {{2, 3, 4}}},
            {KmlGeometry::LineString, {{5, 6, 0}, {7, 8, 0}}},
            {KmlGeometry::Polygon, {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}}}}}},
        {"tuples that are not coordinates are dropped; an unreadable altitude is 0",
         Wrap("<Placemark><LineString><coordinates>0,0,25 12.5 12.5,41.0,3,7 abc,41 -1e1,+2.5e0,1 nan,3 13,42,x"
              "</coordinates></LineString></Placemark>"),
         {{"", {{KmlGeometry::LineString, {{12.5, 41, 0}, {-10, 2.5, 1}, {13, 42, 0}}}}}}},
        {"a placemark without a usable coordinate is not kept",
         Wrap("<Placemark><name>zero</name><Point><coordinates>0,0,0</coordinates></Point></Placemark>"
              "<Placemark><name>kept</name><Point><coordinates>1,1</coordinates></Point></Placemark>"),
         {{"kept", {{KmlGeometry::Point, {{1, 1, 0}}}}}}},
        {"the placemark's own name wins over one nested in extended data",
         Wrap("<Placemark><ExtendedData><Data><name>inner</name></Data></ExtendedData><name>own</name>"
              "<Point><coordinates>1,2</coordinates></Point></Placemark>"),
         {{"own", {{KmlGeometry::Point, {{1, 2, 0}}}}}}},
        {"8-bit code page text without an encoding declaration",
         "<kml><Placemark><name>\xDD\xE7 liman</name><Point><coordinates>1,2</coordinates></Point></Placemark></kml>",
         {{"\xC4\xB0\xC3\xA7 liman", {{KmlGeometry::Point, {{1, 2, 0}}}}}}},
        {"UTF-16 with a byte-order mark",
         [] {
             // The leading U+FEFF is the byte-order mark; it is stored in the machine's own byte
             // order like the rest of the text, so the reader can tell the order from it.
             const std::u16string text = u"\uFEFF<kml><Placemark><name>\u015Eile</name><Point><coordinates>29.1,41.2</coordinates></Point></Placemark></kml>";
             // The length is passed explicitly, two bytes per char16_t, because ASCII characters
             // in UTF-16 contain zero bytes that would end a C string early.
             return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
         }(),
         {{"\xC5\x9Eile", {{KmlGeometry::Point, {{29.1, 41.2, 0}}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KmlReader reader;
        EXPECT_TRUE(reader.LoadBytes(c.document, false)) << reader.LastError;
        ExpectPlacemarks(reader, c.expected);
    }
}

// Projection callback that takes latitude before longitude but writes longitude to x. Scaling by
// 1000 makes projected values distinct from the raw degrees, and the context counts the calls.
void ToGrid(void* context, double latitude, double longitude, double* x, double* y) {
    ++*static_cast<int*>(context);
    *x = longitude * 1000;
    *y = latitude * 1000;
}

TEST(KmlReader, ProjectsEveryCoordinateAndListsPointsAndLines) {
    const std::string doc = Wrap(
        "<Placemark><name>P</name><LineString><coordinates>3,4 5,6</coordinates></LineString>"
        "<Point><coordinates>1,2</coordinates></Point></Placemark>"
        "<Placemark><LineString><coordinates>7,8</coordinates></LineString></Placemark>");
    KmlReader reader;
    int calls = 0;
    // Both must be set before loading, because the count is checked straight after LoadBytes, with
    // no call to Reproject in between.
    reader.Projection = ToGrid;
    reader.ProjectionContext = &calls;
    ASSERT_TRUE(reader.LoadBytes(doc, false));
    // One call per coordinate: two in the first line, one for the point and one in the second
    // placemark. The line with a single coordinate is projected too, although it is left out of
    // the polylines below.
    EXPECT_EQ(calls, 4);
    reader.Reproject();
    // Reproject runs the callback again over all four stored coordinates, taking the count from 4
    // to 8.
    EXPECT_EQ(calls, 8);
    const auto points = reader.GetPoints();
    ASSERT_EQ(points.size(), 1u);
    // Longitude 1 and latitude 2 give 1000 and 2000, so swapped axes would show here.
    EXPECT_DOUBLE_EQ(points[0].X, 1000);
    EXPECT_DOUBLE_EQ(points[0].Y, 2000);
    const auto lines = reader.GetPolylinesXY();
    ASSERT_EQ(lines.size(), 1u);  // the one-coordinate line is no polyline
    EXPECT_EQ(lines[0], (std::vector<std::pair<double, double>>{{3000, 4000}, {5000, 6000}}));
}

// Packs name and content pairs into archive bytes, adding them in the order given, which the rows
// about an earlier .kml rely on. The check inside is EXPECT because a fatal ASSERT cannot be used
// in a function that returns a value.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<nvs::ZipArchive::NewEntry> list;
    for (const auto& e : entries) list.push_back({e.first, e.second});
    std::string bytes, error;
    EXPECT_TRUE(nvs::ZipArchive::Write(list, 6, bytes, error)) << error;
    return bytes;
}

// The two documents differ in placemark name, so the name that was read tells which archive entry
// was chosen.
const std::string kOne = Wrap("<Placemark><name>one</name><Point><coordinates>1,1</coordinates></Point></Placemark>");
const std::string kTwo = Wrap("<Placemark><name>two</name><Point><coordinates>2,2</coordinates></Point></Placemark>");

TEST(KmlReader, ReadsTheDocumentOfAKmzInMemory) {
    struct Case {
        const char* name;
        std::string archive;
        std::string expectedName;
    };
    // In the second row files/x.kml comes first but lies in a folder, so Second.KML is taken,
    // which also shows that the extension matches in capitals.
    const Case cases[] = {
        {"doc.kml wins over an earlier .kml", Zip({{"other.kml", kTwo}, {"doc.kml", kOne}}), "one"},
        {"without doc.kml the first .kml at the top", Zip({{"files/x.kml", kOne}, {"Second.KML", kTwo}}), "two"},
        {"images beside it are ignored", Zip({{"images/a.png", "\x89PNG"}, {"doc.kml", kOne}}), "one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KmlReader reader;
        // Fatal in the test body itself, so a failed load ends the whole test and the later rows
        // are not run.
        ASSERT_TRUE(reader.LoadBytes(c.archive, true)) << reader.LastError;
        ASSERT_EQ(reader.Placemarks.size(), 1u);
        EXPECT_EQ(reader.Placemarks[0].Name, c.expectedName);
    }
}

TEST(KmlReader, RefusesHostileAndBrokenInputWithAReason) {
    // Ten million tuples of four characters make 40,000,000 bytes, twice the 5,000,000 coordinates
    // named in the expected error. Reserving 45,000,000 up front avoids repeated reallocation
    // while the string grows.
    std::string manyCoordinates = "<kml><Placemark><LineString><coordinates>";
    manyCoordinates.reserve(45'000'000);
    for (int i = 0; i < 10'000'000; ++i) manyCoordinates += "1,1 ";
    manyCoordinates += "</coordinates></LineString></Placemark></kml>";
    // A valid archive to cut in half for the truncated row. A zip keeps its central directory at
    // the end, so the first half lacks it.
    const std::string good = Zip({{"doc.kml", kOne}});
    struct Case {
        const char* name;
        std::string bytes;
        bool kmz;
        std::string error;  // expected part of LastError
    };
    // In the entity row a is 10 characters and each later entity repeats the one before ten times,
    // so h would expand to 100,000,000 characters. In the two unsafe-name rows a good doc.kml is
    // present as well, yet one bad entry name refuses the whole archive, whether it comes first or
    // last. The last row is a single byte over the reader's limit.
    const Case cases[] = {
        {"empty document", "", false, "Empty KML content"},
        {"malformed XML", "<kml><Placemark><name>x</Placemark></kml>", false, "not well-formed XML"},
        {"a bare ampersand", Wrap("<Placemark><name>A & B</name><Point><coordinates>1,1</coordinates></Point></Placemark>"),
         false, "not well-formed XML"},
        {"entity expansion bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
         "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
         "<kml><Placemark><name>&h;</name><Point><coordinates>1,1</coordinates></Point></Placemark></kml>",
         false, "not well-formed XML"},
        {"no placemark at all", Wrap("<Folder><name>empty</name></Folder>"), false, "No placemark"},
        {"ten million coordinates in one element", manyCoordinates, false, "more than 5000000 coordinates"},
        {"not an archive", "PK\x03\x04 this is not a zip", true, "not a readable archive"},
        {"a truncated archive", good.substr(0, good.size() / 2), true, "not a readable archive"},
        {"an archive without a .kml", Zip({{"readme.txt", "hello"}}), true, "No KML file found in KMZ archive"},
        {"a .kml only in a sub-folder", Zip({{"sub/doc.kml", kOne}}), true, "No KML file found in KMZ archive"},
        {"an entry climbing out", Zip({{"doc.kml", kOne}, {"../../evil.kml", kTwo}}), true, "unsafe entry name"},
        {"an absolute entry name", Zip({{"/tmp/evil.kml", kTwo}, {"doc.kml", kOne}}), true, "unsafe entry name"},
        {"an archive inflating past the cap", Zip({{"doc.kml", std::string(KmlReader::DefaultMaxDocumentBytes + 1, ' ')}}),
         true, "more than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KmlReader reader;
        EXPECT_FALSE(reader.LoadBytes(c.bytes, c.kmz));
        // Only a part of the message is matched, so the reader may add details such as a position
        // or an entry name around it.
        EXPECT_NE(reader.LastError.find(c.error), std::string::npos) << reader.LastError;
        // A refused input must leave no placemarks behind, not even those read before the fault
        // was found.
        EXPECT_TRUE(reader.Placemarks.empty());
    }
}

TEST(KmlReader, NeverFetchesExternalEntities) {
    const QString dir = nvs::test::MakeTempDir("kmlxxe");
    // The file has to exist before the load; otherwise a reader that did follow the entity would
    // find nothing and the check would pass for the wrong reason.
    nvs::test::WriteAll(dir + "/secret.txt", "root:secret");
    const std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY x SYSTEM \"file://" + dir.toStdString() +
                            "/secret.txt\">]><kml><Placemark><name>a&x;b</name><Point><coordinates>1,1</coordinates>"
                            "</Point></Placemark></kml>";
    KmlReader reader;
    // The result is left unchecked because refusing the document and loading it without the file's
    // text are both acceptable. Only the text turning up in a name is a failure.
    reader.LoadBytes(doc, false);
    for (const KmlPlacemark& p : reader.Placemarks) EXPECT_EQ(p.Name.find("secret"), std::string::npos);
}

TEST(KmlReader, ReadsFilesByTheirExtension) {
    const QString dir = nvs::test::MakeTempDir("kmlfiles");
    // The extension is in capitals to show that case does not matter when the archive format is
    // chosen. fromStdString copies by length, so zero bytes in the archive survive.
    nvs::test::WriteAll(dir + "/Harbour.KMZ", QByteArray::fromStdString(Zip({{"doc.kml", kOne}})));
    nvs::test::WriteAll(dir + "/plain.kml", QByteArray::fromStdString(kTwo));
    KmlReader reader;
    ASSERT_TRUE(reader.LoadFile((dir + "/Harbour.KMZ").toStdString())) << reader.LastError;
    EXPECT_EQ(reader.Placemarks.at(0).Name, "one");
    // The same reader is used again, so finding "two" at index 0 shows that a load replaces the
    // earlier placemarks instead of adding to them.
    ASSERT_TRUE(reader.LoadFile((dir + "/plain.kml").toStdString())) << reader.LastError;
    EXPECT_EQ(reader.Placemarks.at(0).Name, "two");
    const std::string missing = (dir + "/missing.kml").toStdString();
    EXPECT_FALSE(reader.LoadFile(missing));
    // The whole message is compared, including the path as it was passed in and the system's own
    // text for a missing file.
    EXPECT_EQ(reader.LastError, "File not found: " + missing + " (No such file or directory)");
}

}  // namespace
