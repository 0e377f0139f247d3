// The plain units under the settings window: datagram cutting, forwarding ports, exact
// decimals, the grid step of one paint.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/GridStep.h"
#include "foundation/SharedGlobals.h"
#include "gnss/GpsUdpInput.h"
#include "gnss/SensorForward.h"
#include "gnss/ShortestDecimal.h"
#include "platform/IniFile.h"

namespace {

// Checks small functions directly, with no window: one that cuts UDP text into sentences, and
// others that pick a port, turn texts into forwarding settings, print a number and choose a grid
// step. Most tests walk a table of rows, each row named through SCOPED_TRACE so a failure tells
// which one broke. The forwarding tests act through global settings that outlive a test, so they
// write what they need first and put some values back at the end.
TEST(NmeaDatagramReader, CutsIntoSentencesAndDropsWhatIsNotNmea) {
    struct Case {
        const char* name;
        std::string datagram;
        bool kept;
        std::vector<std::string> sentences;
    };
    // The result of Feed and the list of sentences are separate answers. A datagram with a useless
    // line is still kept, and the empty one counts as kept though it yields nothing. The NUL row
    // gives its length, 7, because a plain literal would end at the NUL.
    const Case cases[] = {
        {"one sentence without a line end", "$GPGGA,1*00", true, {"$GPGGA,1*00"}},
        {"CR LF, LF and CR ends", "$A*00\r\n$B*00\n$C*00\r!D*00", true, {"$A*00", "$B*00", "$C*00", "!D*00"}},
        {"blank lines and blanks around", "\r\n  $A*00  \r\n\r\n", true, {"$A*00"}},
        {"a line that is no sentence is left out", "hello\n$A*00", true, {"$A*00"}},
        {"a NUL byte drops the datagram", std::string("$A*00\0\n", 7), false, {}},
        {"binary bytes drop the datagram", "\xd3\x00\x13$A*00", false, {}},
        {"oversize datagram", std::string(nvs::kMaxUdpDatagram + 1, '$'), false, {}},
        {"a sentence above the line limit", std::string(nvs::kMaxUdpSentence + 1, '$') + "\n$B*00", true, {"$B*00"}},
        {"empty datagram", "", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> out;
        // A fresh reader for each row, since text left pending by one row would join the start of
        // the next.
        nvs::NmeaDatagramReader reader;
        EXPECT_EQ(reader.Feed(c.datagram, out), c.kept);
        EXPECT_EQ(out, c.sentences);
    }
}

// A sentence cut across datagrams is completed by the next one; garbage in between drops only
// the garbage datagram; an endless line stays bounded.
TEST(NmeaDatagramReader, JoinsASentenceCutAcrossDatagrams) {
    nvs::NmeaDatagramReader reader;
    std::vector<std::string> out;
    ASSERT_TRUE(reader.Feed("$A,1*00\r\n$B,2*00\r\n$GPGGA,12", out));
    EXPECT_EQ(out, (std::vector<std::string>{"$A,1*00", "$B,2*00"}));
    // The tail has neither a line end nor a checksum, so it waits in the reader instead of being
    // delivered.
    EXPECT_EQ(reader.Pending(), "$GPGGA,12");
    // The refused datagram must leave the waiting text alone; the next two pieces still complete
    // it to $GPGGA,123456*47.
    EXPECT_FALSE(reader.Feed(std::string("\x01\xff", 2), out));
    ASSERT_TRUE(reader.Feed("3456*4", out));
    EXPECT_EQ(out.size(), 2u) << "a checksum cut in half is not yet a sentence";
    ASSERT_TRUE(reader.Feed("7\r\n", out));
    EXPECT_EQ(out.back(), "$GPGGA,123456*47");
    EXPECT_EQ(reader.Pending(), "");

    // One sentence per datagram without line ends: each taken at once.
    out.clear();
    // Two digits after the asterisk complete a sentence, so it need not wait for a line end that
    // may not come.
    ASSERT_TRUE(reader.Feed("$C*01", out));
    ASSERT_TRUE(reader.Feed("$D*02", out));
    EXPECT_EQ(out, (std::vector<std::string>{"$C*01", "$D*02"}));

    // A sender that never ends its line: the waiting text stays bounded.
    out.clear();
    // Each datagram is acceptable by itself; only the sum of 100,000 characters without a line end
    // would outgrow the reader.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(reader.Feed(std::string(1000, 'x'), out));
    EXPECT_LE(reader.Pending().size(), nvs::NmeaLineFramer::kMaxPending);
    EXPECT_TRUE(out.empty());
}

TEST(ForwardPorts, BasePlusNWhicheverWayThePointWasChosen) {
    struct Case {
        const char* name;
        // Target -1 is ALL, 0 the antenna, n point n. The field port already holds the offset of a
        // chosen point, so 10112 for point 2 is used as it is, not raised to 10114. An expected 0
        // means nothing is sent.
        int target, fieldPort, point, expected;
    };
    const Case cases[] = {
        {"ALL: antenna to the base", -1, 10110, 0, 10110},
        {"ALL: point 3 to base + 3", -1, 10110, 3, 10113},
        {"point 2 chosen: the field shows base + 2", 2, 10112, 2, 10112},
        {"point 2 chosen: point 1 not sent", 2, 10112, 1, 0},
        {"GPS chosen: only the antenna", 0, 20000, 0, 20000},
        {"GPS chosen: points not sent", 0, 20000, 1, 0},
        {"beyond 65535 nothing is sent", -1, 65534, 2, 0},
        {"port 0 nothing is sent", -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::SensorForwardTarget = c.target;
        nvs::SensorForwardUdpPort = c.fieldPort;
        EXPECT_EQ(nvs::ForwardDestinationPort(c.point), c.expected);
    }
    // Back to ALL and port 10110, as these globals would otherwise carry the last row into later
    // tests.
    nvs::SensorForwardTarget = -1;
    nvs::SensorForwardUdpPort = 10110;
}

TEST(ForwardControls, FallbacksOfTheTexts) {
    nvs::ForwardControls c;
    c.enabled = true;
    c.udpPort = " 12345 ";
    c.serialBaud = "fast";
    c.selectAll = false;
    // List position 0 is ALL and 1 is GPS, so position 4 becomes target 3.
    c.selectPosition = 4;
    nvs::ApplyForwardControls(c);
    EXPECT_EQ(nvs::SensorForwardUdpPort, 12345);
    // No rate: nothing opens at a rate nobody chose, and the opening names the text.
    EXPECT_EQ(nvs::SensorForwardSerialBaud, 0);
    EXPECT_EQ(nvs::SensorForwardTarget, 3);
    // The last two texts lie one step outside the accepted range of 50 to 4000000.
    for (const char* text : {"fast", "19200x", "0x10", "1,5", "", "49", "4000001"}) {
        SCOPED_TRACE(text);
        c.serialBaud = text;
        // Serial output is chosen so that opening has to judge the baud rate.
        c.useUdp = false;
        nvs::ApplyForwardControls(c);
        EXPECT_EQ(nvs::SensorForwardSerialBaud, 0);
        const std::string why = nvs::OpenSensorForward();
        EXPECT_NE(why.find(std::string("Forwarding baud rate \"") + text + "\" is not a rate"), std::string::npos) << why;
        EXPECT_EQ(nvs::SensorForwardPort, -1);
    }
    c.serialBaud = " 19200 ";
    nvs::ApplyForwardControls(c);
    EXPECT_EQ(nvs::SensorForwardSerialBaud, 19200);
    c.useUdp = true;
    // Unlike a bad baud rate, a bad port text falls back to a usable value, 10110. Choosing ALL
    // also overrides the position 4 still held in the controls.
    c.udpPort = "12a";
    c.selectAll = true;
    nvs::ApplyForwardControls(c);
    EXPECT_EQ(nvs::SensorForwardUdpPort, 10110);
    EXPECT_EQ(nvs::SensorForwardTarget, -1);
    nvs::SensorForwardEnabled = false;
}

TEST(ShortestDecimal, ReadsBackExactly) {
    const double values[] = {12.6, 0.1, 100, -2.75, 1e-3, 0.30000000000000004, 123456.789, 1e20, 5e-9, 0, -0.0};
    for (double v : values) {
        const std::string text = nvs::ShortestDecimal(v);
        // Starts at 1, which is not among the values, so a parse that leaves it untouched cannot
        // pass for a match.
        double back = 1;
        ASSERT_TRUE(nvs::IniFile::ParseFloat(text, back)) << text;
        EXPECT_EQ(back, v) << text;
        EXPECT_EQ(text.find(','), std::string::npos);
    }
    EXPECT_EQ(nvs::ShortestDecimal(12.6), "12.6");
    EXPECT_EQ(nvs::ShortestDecimal(100), "100");
    // The loop cannot see a lost sign, because 0 equals -0.0 in a comparison; the text is
    // therefore checked here.
    EXPECT_EQ(nvs::ShortestDecimal(-0.0), "0");
}

TEST(GridStep, OnePaintDrawsABoundedNumberOfLines) {
    struct Case {
        const char* name;
        double spacing, extent, expected;
    };
    // The rows fit a bound of 500 lines. Spacing 3 over 10000 needs a step of at least 20, and the
    // next multiple of 3 is 21, giving about 476 lines. A step of 0 stands for auto.
    const Case cases[] = {
        {"few lines: the spacing itself", 100, 10000, 100},
        {"exactly the bound", 10, 5000, 10},
        {"a 1 cm grid over 50 km", 0.01, 50000, 100},
        {"a multiple of the spacing", 3, 10000, 21},
        {"auto stays auto", 0, 1000, 0},
        {"negative spacing: auto", -5, 1000, 0},
        {"not a number: auto", std::nan(""), 1000, 0},
        {"unknown extent", 7, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double step = nvs::GridStepForPaint(c.spacing, c.extent);
        EXPECT_DOUBLE_EQ(step, c.expected);
        // Auto steps and unknown extents have no line count to check; the small allowance absorbs
        // rounding in the division.
        if (step > 0 && c.extent > 0) EXPECT_LE(c.extent / step, nvs::kMaxGridLinesPerPaint + 1e-9);
    }
}

}  // namespace
