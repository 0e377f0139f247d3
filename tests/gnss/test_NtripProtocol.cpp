// NTRIP 1.0 request, answer classification with caps, source table and GGA reports.
#include "gnss/NtripProtocol.h"

#include <gtest/gtest.h>

using namespace nvs;

// BuildNtripRequest returns an empty optional for a mount point it refuses, so each good case
// asserts the result before reading it.
TEST(NtripRequest, LinesAndAuthorisation) {
    struct Case {
        const char* name;
        const char *mount, *user, *pass;
        std::string expected;
    };
    // The Authorization line depends on the user name alone: without one it is left out, and with
    // an empty password it is still sent, YWI6 being the Base64 of "ab:".
    const Case cases[] = {
        {"source table, no user", "", "", "", "GET / HTTP/1.0\r\nUser-Agent: NTRIP NorvikNTRIPClient/1.0\r\n\r\n"},
        {"mount with user", "MNT01", "user", "pass",
         "GET /MNT01 HTTP/1.0\r\nUser-Agent: NTRIP NorvikNTRIPClient/1.0\r\nAuthorization: Basic dXNlcjpwYXNz\r\n\r\n"},
        {"user with empty password", "M", "ab", "",
         "GET /M HTTP/1.0\r\nUser-Agent: NTRIP NorvikNTRIPClient/1.0\r\nAuthorization: Basic YWI6\r\n\r\n"},
    };
    for (const Case& c : cases) {
        auto r = BuildNtripRequest(c.mount, c.user, c.pass);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, c.expected) << c.name;
    }
    // The mount point goes straight into the request line, where a space would end the path and CR
    // LF would end the line and begin a new header. Spaces and control characters, DEL included,
    // therefore give no request at all.
    for (const char* bad : {"MNT\r\nX-Injected: 1", "MNT 1", "MNT\t", "M\x7F", "\n"})
        EXPECT_FALSE(BuildNtripRequest(bad, "", "")) << bad;
}

TEST(NtripRequest, Base64Rfc4648Vectors) {
    const std::pair<const char*, const char*> v[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                     {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                     {"foobar", "Zm9vYmFy"}};
    for (auto& [in, out] : v) EXPECT_EQ(Base64Encode(in), out) << in;
    // The explicit length keeps the trailing zero byte, which a plain C string would drop. Bytes
    // above 0x7F must be taken as unsigned: FF FE 00 splits into the six-bit values 63, 63, 56, 0,
    // giving "//4A".
    EXPECT_EQ(Base64Encode(std::string("\xff\xfe\x00", 3)), "//4A");
}

TEST(GgaReport, FormatsAndRoundsBeforeCarry) {
    struct Case {
        const char* name;
        double lat, lon, alt;
        const char* expectedBody;
    };
    // Latitude is written as two degree digits and longitude as three, followed by minutes to four
    // decimals: 41.5 becomes 4130.0000 and 29.25 becomes 02915.0000. The sign of a position moves
    // into the hemisphere letter, while the altitude keeps its own.
    const Case cases[] = {
        {"north east", 41.5, 29.25, 12.34, "GPGGA,123456,4130.0000,N,02915.0000,E,1,10,1.0,12.3,M,0.0,M,,"},
        {"south west", -41.5, -29.25, -3.0, "GPGGA,123456,4130.0000,S,02915.0000,W,1,10,1.0,-3.0,M,0.0,M,,"},
        {"minutes round up into the degree", 41.999999999, 28.9999999999,
         0, "GPGGA,123456,4200.0000,N,02900.0000,E,1,10,1.0,0.0,M,0.0,M,,"},
        {"zero", 0, 0, 0, "GPGGA,123456,0000.0000,N,00000.0000,E,1,10,1.0,0.0,M,0.0,M,,"},
    };
    for (const Case& c : cases) {
        std::string s = BuildGgaReport(c.lat, c.lon, c.alt, 12, 34, 56);
        EXPECT_EQ(s, std::string("$") + c.expectedBody + "*" + NmeaChecksum(c.expectedBody)) << c.name;
        // 41.999999999 has 59.99999994 minutes, which four decimals turn into 60.0000. Rounding
        // has to come before the split into degrees and minutes, so that the carry gives
        // 4200.0000.
        EXPECT_EQ(s.find("60.0000"), std::string::npos) << c.name;
    }
    // The expected reports above are built with NmeaChecksum itself, so this fixed sentence is
    // what pins the sum.
    EXPECT_EQ(NmeaChecksum("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), "47");
}

// Each row feeds its segments in order and checks only the answer after the last one. Status is
// the text for the user and log the extra line for answers without a message of their own; initial
// holds the bytes after the header that already belong to the stream or table.
TEST(NtripAnswer, ClassificationTable) {
    using K = NtripAnswer::Kind;
    struct Case {
        const char* name;
        std::vector<std::string> segments;
        K kind;
        std::string status, log, initial;
    };
    // An ICY answer has no header block, so everything after its first CR LF is data, even lines
    // that look like headers. HTTP and SOURCETABLE answers drop everything up to the blank line.
    // ICY counts only at the very start, and HTTP 200 counts as a stream only with the gnss/data
    // content type, compared without case.
    const std::vector<Case> cases = {
        {"ICY with data in one segment", {std::string("ICY 200 OK\r\n\xD3\x00\x01", 15)}, K::Stream, "", "", std::string("\xD3\x00\x01", 3)},
        {"ICY line split before CR LF", {"ICY 200 OK", "\r\nAB"}, K::Stream, "", "", "AB"},
        {"NTRIP 2 stream, header not delivered", {"HTTP/1.1 200 OK\r\nContent-Type: gnss/data\r\nX: y\r\n\r\nDATA"},
         K::Stream, "", "", "DATA"},
        {"NTRIP 2 stream, field name in other case", {"HTTP/1.0 200 OK\r\ncontent-type:GNSS/DATA\r\n\r\nD"}, K::Stream,
         "", "", "D"},
        {"NTRIP 2 source table", {"HTTP/1.1 200 OK\r\nContent-Type: gnss/sourcetable\r\n\r\nSTR;M;"}, K::SourceTable, "",
         "", "STR;M;"},
        {"web page behind HTTP 200", {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 4012\r\n\r\n<html>"},
         K::Refused, "Not a correction stream: HTTP/1.1 200 OK (text/html)",
         "Server response: HTTP/1.1 200 OK, Content-Type: text/html", ""},
        {"HTTP 200 without a content type", {"HTTP/1.0 200 OK\r\nX: y\r\n\r\nDATA"}, K::Refused,
         "Not a correction stream: HTTP/1.0 200 OK", "Server response: HTTP/1.0 200 OK, no Content-Type", ""},
        {"page that quotes ICY 200 OK", {"<html>ICY 200 OK\r\n</html>\r\n\r\n"}, K::Refused, "Unknown server response",
         "Server response: <html>ICY 200 OK", ""},
        {"ICY then header lines delivered as data", {"ICY 200 OK\r\nServer: x\r\n\r\nZ"}, K::Stream, "", "", "Server: x\r\n\r\nZ"},
        {"source table", {"SOURCETABLE 200 OK\r\nA: b\r\n\r\nSTR;M;"}, K::SourceTable, "", "", "STR;M;"},
        {"401", {"HTTP/1.0 401 Unauthorized\r\n\r\n"}, K::Refused, "401 - Invalid username or password", "", ""},
        {"404", {"HTTP/1.0 404 Not Found\r\n\r\n"}, K::Refused, "404 - Mount point not found: MNT", "", ""},
        {"403", {"HTTP/1.0 403 Forbidden\r\n\r\n"}, K::Refused, "403 - Access forbidden", "", ""},
        {"500", {"HTTP/1.0 500 Internal Server Error\r\n\r\n"}, K::Refused, "Unknown server response",
         "Server response: HTTP/1.0 500 Internal Server Error", ""},
        {"digits 401 in a length", {"HTTP/1.0 302 Found\r\nContent-Length: 4012\r\n\r\n"}, K::Refused,
         "401 - Invalid username or password", "", ""},
        {"incomplete", {"HTTP/1.0 200 OK\r\n"}, K::NeedMore, "", "", ""},
    };
    for (const Case& c : cases) {
        // The reader gathers segments across calls, so each case needs a fresh one. The mount
        // point given here appears in the 404 text.
        NtripResponseReader reader("MNT");
        NtripAnswer a;
        for (auto& s : c.segments) a = reader.Feed(s.data(), s.size());
        EXPECT_EQ(a.kind, c.kind) << c.name;
        EXPECT_EQ(a.statusText, c.status) << c.name;
        EXPECT_EQ(a.logLine, c.log) << c.name;
        EXPECT_EQ(a.initialBytes, c.initial) << c.name;
    }
}

TEST(NtripAnswer, HeaderCapAndCloseDuringHeader) {
    NtripResponseReader reader("MNT");
    std::string chunk(4095, 'G');
    NtripAnswer a;
    size_t fed = 0;
    // The chunks never hold a line end, so only the reader's own cap can finish the header. The 10
    // MiB bound makes a reader without a cap fail the test instead of looping on.
    while (a.kind == NtripAnswer::Kind::NeedMore && fed < 10u * 1024 * 1024) {
        a = reader.Feed(chunk.data(), chunk.size());
        fed += chunk.size();
    }
    EXPECT_EQ(a.kind, NtripAnswer::Kind::Refused);
    EXPECT_EQ(a.statusText, "Unknown server response");
    // The cap can be noticed only when a whole chunk is fed, hence the allowance of one chunk. The
    // log line must be cut short too, as the unfinished line is at least 4095 bytes long.
    EXPECT_LE(fed, NtripResponseReader::kMaxHeaderBytes + 4095);
    EXPECT_LE(a.logLine.size(), 220u);

    NtripResponseReader partial("MNT");
    // The status line is complete but the blank line is not there yet. Finish, called when the
    // connection closes, classifies what has arrived; with nothing received the answer is Closed.
    partial.Feed("HTTP/1.0 401 Unauthorized\r\n", 27);
    EXPECT_EQ(partial.Finish().statusText, "401 - Invalid username or password");
    NtripResponseReader empty("MNT");
    EXPECT_EQ(empty.Finish().kind, NtripAnswer::Kind::Closed);
}

TEST(SourceTable, CollectsAcrossSegmentsWithCap) {
    SourceTableCollector c;
    // The end marker is cut after ENDSOURC, so the collector must search the gathered text and not
    // each segment alone.
    EXPECT_EQ(c.Append("STR;A;x\r\nENDSOURC", 17), SourceTableCollector::Result::More);
    EXPECT_EQ(c.Append("ETABLE\r\n", 8), SourceTableCollector::Result::Complete) << "end split across segments";
    SourceTableCollector big;
    std::string line = "STR;MOUNT;Somewhere;RTCM 3.2;1004(1),1005(10);2;GPS+GLO;NET;TUR;41.00;29.00;1;0;sNTRIP;none;B;N;9600;\r\n";
    SourceTableCollector::Result r = SourceTableCollector::Result::More;
    size_t total = 0;
    // No line here holds the end marker, so only TooLarge ends the loop, and the text kept must
    // still fit the cap.
    while (r == SourceTableCollector::Result::More) {
        r = big.Append(line.data(), line.size());
        total += line.size();
    }
    EXPECT_EQ(r, SourceTableCollector::Result::TooLarge);
    EXPECT_LE(big.Text().size(), SourceTableCollector::kMaxTableBytes);
}

// Only STR records give entries, and lines may end in CR LF, LF or a lone CR. STR;NOSEMI is
// dropped because no semicolon closes its name.
TEST(SourceTable, ParsesStrRecords) {
    std::string text =
        "CAS;caster.example;2101;X;Y;0;TUR;41;29;0.0.0.0;0;http://x\r\n"
        "STR;IST1;Istanbul;RTCM 3.2;1005(10);2;GPS;NET;TUR;41.00;29.00;1;0;sNTRIP;none;B;N;9600;\r\n"
        "STR;ANK2;\"Ankara; centre\";RTCM 3;1005;2;GPS;NET;TUR;39.9;32.8;0;0;x;none;B;N;0;\n"
        "STR;SHORT;a;b;c;d;e;f;g;h;1\r"
        "STR;NOSEMI\r\n"
        "NET;N;x\r\n"
        "STR;QUOTE;a;b;c;d;e;f;g;\"h;i\";j;1;k\r\n"
        "ENDSOURCETABLE\r\n";
    auto entries = ParseSourceTable(text);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "IST1");
    // The NMEA flag is the twelfth field, counting STR as the first. SHORT ends with a 1 in its
    // eleventh field, which must not be taken for the flag.
    EXPECT_TRUE(entries[0].wantsNmea);
    EXPECT_EQ(entries[1].name, "ANK2");
    EXPECT_FALSE(entries[1].wantsNmea);
    EXPECT_EQ(entries[2].name, "SHORT");
    EXPECT_FALSE(entries[2].wantsNmea) << "only 11 fields";
    EXPECT_EQ(entries[3].name, "QUOTE");
    // Splitting inside the quotes would move j into twelfth place and lose the flag.
    EXPECT_TRUE(entries[3].wantsNmea) << "a quoted field holding ';' counts as one";
}
