/*
 * Checks how one NMEA line is judged and read, from the raw text to decoded values. The first
 * tests call the checksum, position and number parsers directly, the next splits a line into
 * fields, and the last ones pass whole lines to the decoder, which gives back a kind and, for GGA,
 * RMC and VTG, a filled part of the result. WithChecksum completes a bare body, so a case can test
 * its layout without failing on the sum. No state passes from one test to another.
 */
#include <gtest/gtest.h>

#include "gnss/NmeaDecoder.h"
#include "gnss/NmeaSentence.h"
#include "support/PtyPort.h"

namespace {

using nvs::NmeaChecksum;
using nvs::NmeaDecoded;
using nvs::NmeaDecoder;
using nvs::NmeaSentence;
using nvs::test::WithChecksum;

// The textbook example sentences, checksums as published with them.
const char* kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
const char* kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";
const char* kVtg = "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48";

// The name becomes the suffix of the generated test, so it must be unique in its suite and hold
// only letters, digits and underscores.
struct ChecksumCase {
    const char* name;
    std::string line;
    // Absent is kept apart from Invalid because the decoder still uses a line without a checksum
    // but refuses one whose checksum is wrong.
    NmeaChecksum expected;
};
class NmeaChecksumCases : public ::testing::TestWithParam<ChecksumCase> {};
TEST_P(NmeaChecksumCases, Check) { EXPECT_EQ(NmeaSentence::CheckChecksum(GetParam().line), GetParam().expected); }
// digit_changed turns 4807.038 into 4807.039. '8' and '9' differ in the lowest bit, so the XOR
// over the body becomes 46 while the line still says 47.
INSTANTIATE_TEST_SUITE_P(
    Cases, NmeaChecksumCases,
    ::testing::Values(ChecksumCase{"gga", kGga, NmeaChecksum::Valid}, ChecksumCase{"rmc", kRmc, NmeaChecksum::Valid},
                      ChecksumCase{"vtg", kVtg, NmeaChecksum::Valid},
                      ChecksumCase{"lower_case_hex", WithChecksum("GPRMC,1,A"), NmeaChecksum::Valid},
                      ChecksumCase{"digit_changed", "$GPGGA,123519,4807.039,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
                                   NmeaChecksum::Invalid},
                      ChecksumCase{"wrong_sum", "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*49", NmeaChecksum::Invalid},
                      ChecksumCase{"one_digit", "$GPVTG,054.7*4", NmeaChecksum::Invalid},
                      ChecksumCase{"not_hex", "$GPVTG,054.7*ZZ", NmeaChecksum::Invalid},
                      ChecksumCase{"absent", "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", NmeaChecksum::Absent}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NmeaSentence, LowerCaseChecksumDigits) {
    std::string line = WithChecksum("GPZDA,1,2,3");
    for (char& c : line)
        if (c >= 'A' && c <= 'F' && &c > &line[line.find('*')]) c = static_cast<char>(c - 'A' + 'a');
    EXPECT_EQ(NmeaSentence::CheckChecksum(line), NmeaChecksum::Valid);
}

struct LatLonCase {
    const char* name;
    const char* value;
    const char* hemisphere;
    double expected;
};
class LatLonCases : public ::testing::TestWithParam<LatLonCase> {};
TEST_P(LatLonCases, Degrees) {
    EXPECT_NEAR(NmeaSentence::ParseLatLon(GetParam().value, GetParam().hemisphere), GetParam().expected, 1e-9);
}
// The two digits before the dot begin the minutes and those ahead of them are degrees: 4807.038 is
// 48 + 7.038 / 60 = 48.1173. Without a dot, or with it too early to leave two minute digits, the
// result is 0, the same as for an empty field. Unreadable minutes count as 0 and the degrees stay.
INSTANTIATE_TEST_SUITE_P(Cases, LatLonCases,
                         ::testing::Values(LatLonCase{"north", "4807.038", "N", 48 + 7.038 / 60},
                                           LatLonCase{"south", "4807.038", "S", -(48 + 7.038 / 60)},
                                           LatLonCase{"east", "01131.000", "E", 11 + 31.0 / 60},
                                           LatLonCase{"west", "01131.000", "W", -(11 + 31.0 / 60)},
                                           LatLonCase{"empty", "", "N", 0},
                                           LatLonCase{"no_dot", "4807", "N", 0},
                                           LatLonCase{"dot_second", "4.07", "N", 0},
                                           LatLonCase{"high_precision", "4100.12345678", "N", 41 + 0.12345678 / 60},
                                           LatLonCase{"garbage_minutes", "48xx.0", "N", 48}),
                         [](const auto& info) { return std::string(info.param.name); });

// A field that is not a number from end to end gives 0, not its leading digits: "12abc" is not 12
// and "1.5" is not the integer 1. The leading zero in "08" does not make it octal, and a value too
// large for 32 bits gives 0.
TEST(NmeaSentence, NumbersAreWholeFieldsInCFormat) {
    EXPECT_EQ(NmeaSentence::ToNumber("545.4"), 545.4);
    EXPECT_EQ(NmeaSentence::ToNumber("-12.5"), -12.5);
    EXPECT_EQ(NmeaSentence::ToNumber("+3"), 3.0);
    EXPECT_EQ(NmeaSentence::ToNumber("545,4"), 0.0);
    EXPECT_EQ(NmeaSentence::ToNumber("12abc"), 0.0);
    EXPECT_EQ(NmeaSentence::ToNumber("nan"), 0.0);
    EXPECT_EQ(NmeaSentence::ToNumber(""), 0.0);
    EXPECT_EQ(NmeaSentence::ToInteger("08"), 8);
    EXPECT_EQ(NmeaSentence::ToInteger("1.5"), 0);
    EXPECT_EQ(NmeaSentence::ToInteger("99999999999"), 0);
}

TEST(NmeaFields, SplitKeepsEmptyFields) {
    nvs::NmeaFields f;
    f.Split("a,,b,");
    EXPECT_EQ(f.Count(), 4u);
    EXPECT_EQ(f[0], "a");
    // Fields are found by position, so an empty one must keep its place or the later ones would
    // shift.
    EXPECT_EQ(f[1], "");
    EXPECT_EQ(f[2], "b");
    EXPECT_EQ(f[3], "");
    // An index at or past Count() reads as an empty field.
    EXPECT_EQ(f[4], "");
    std::string many(100, ',');
    // Splitting again replaces the earlier fields: 100 commas give 101 fields, not 105.
    f.Split(many);
    EXPECT_EQ(f.Count(), 101u);
    EXPECT_EQ(f[60], "");
}

TEST(NmeaDecoder, TextbookSentences) {
    const NmeaDecoded gga = NmeaDecoder::Decode(kGga);
    // A kind that differs ends the test here, before the values of a part that was not filled are
    // compared.
    ASSERT_EQ(gga.kind, NmeaDecoded::Kind::Gga);
    EXPECT_NEAR(gga.gga.latitude, 48.1173, 1e-9);
    EXPECT_NEAR(gga.gga.longitude, 11.516666666666667, 1e-9);
    EXPECT_EQ(gga.gga.altitude, 545.4);
    EXPECT_EQ(gga.gga.fixQuality, 1);
    EXPECT_EQ(gga.gga.satellites, 8);

    const NmeaDecoded rmc = NmeaDecoder::Decode(kRmc);
    ASSERT_EQ(rmc.kind, NmeaDecoded::Kind::Rmc);
    // RMC gives knots, so 22.4 becomes 41.4848 km/h.
    EXPECT_NEAR(rmc.rmc.speedKmh, 22.4 * 1.852, 1e-12);
    EXPECT_EQ(rmc.rmc.course, 84.4);

    const NmeaDecoded vtg = NmeaDecoder::Decode(kVtg);
    ASSERT_EQ(vtg.kind, NmeaDecoded::Kind::Vtg);
    // VTG carries two courses and two speeds. The true course 054.7 is taken, not the magnetic
    // 034.4, and the km/h field 010.2, not the 005.5 knots.
    EXPECT_EQ(vtg.vtg.course, 54.7);
    EXPECT_EQ(vtg.vtg.speedKmh, 10.2);
}

struct DecodeCase {
    const char* name;
    std::string line;
    NmeaDecoded::Kind kind;
};
class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};
TEST_P(DecodeCases, Kind) { EXPECT_EQ(NmeaDecoder::Decode(GetParam().line).kind, GetParam().kind); }
// The tag counts as a field. A GGA with nine ends before its altitude and an RMC with seven ends
// before its speed, so both are rejected even though their checksums match. The two talker letters
// do not matter, but the case of the sentence type does.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeCases,
    ::testing::Values(
        DecodeCase{"gn_talker", WithChecksum("GNGGA,1,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
                   NmeaDecoded::Kind::Gga},
        DecodeCase{"no_checksum_still_used", "$GLGGA,1,4807.038,N,01131.000,E,1,08,0.9,545.4,M", NmeaDecoded::Kind::Gga},
        DecodeCase{"bad_checksum_never_used", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.5,M,46.9,M,,*47",
                   NmeaDecoded::Kind::BadChecksum},
        DecodeCase{"gga_nine_fields", WithChecksum("GPGGA,1,4807.038,N,01131.000,E,1,08,0.9"), NmeaDecoded::Kind::Rejected},
        DecodeCase{"rmc_seven_fields", WithChecksum("GPRMC,1,A,4807.038,N,01131.000,E"), NmeaDecoded::Kind::Rejected},
        DecodeCase{"zda", WithChecksum("GPZDA,123519,01,02,2026,00,00"), NmeaDecoded::Kind::Other},
        DecodeCase{"hdt", WithChecksum("GPHDT,123.4,T"), NmeaDecoded::Kind::Other},
        DecodeCase{"lower_case_tag", WithChecksum("GPgga,1,2,3,4,5,6,7,8,9"), NmeaDecoded::Kind::Other},
        DecodeCase{"too_short", "$GPGG", NmeaDecoded::Kind::NotSentence},
        DecodeCase{"sounder_line", "DPT,12.5", NmeaDecoded::Kind::NotSentence},
        DecodeCase{"empty", "", NmeaDecoded::Kind::NotSentence}),
    [](const auto& info) { return std::string(info.param.name); });

// A receiver without a fix: time only, empty position and altitude, quality 0, 00 satellites.
TEST(NmeaDecoder, GgaWithoutFix) {
    const NmeaDecoded d = NmeaDecoder::Decode(WithChecksum("GNGGA,123519.00,,,,,0,00,99.99,,,,,,"));
    ASSERT_EQ(d.kind, NmeaDecoded::Kind::Gga);
    EXPECT_EQ(d.gga.latitude, 0);
    EXPECT_EQ(d.gga.longitude, 0);
    // The flags tell a reported 0 from an empty field: quality 0 and 00 satellites were sent, the
    // altitude was not.
    EXPECT_TRUE(d.gga.hasFixQuality);
    EXPECT_EQ(d.gga.fixQuality, 0);
    EXPECT_TRUE(d.gga.hasSatellites);
    EXPECT_EQ(d.gga.satellites, 0);
    EXPECT_FALSE(d.gga.hasAltitude);
}

TEST(NmeaDecoder, RmcWithEightFieldsHasSpeedButNoCourse) {
    // The eighth field is the speed, 10.0 knots or 18.52 km/h. The course would be the ninth, so
    // its flag stays false.
    const NmeaDecoded d = NmeaDecoder::Decode(WithChecksum("GPRMC,1,A,4807.038,N,01131.000,E,010.0"));
    ASSERT_EQ(d.kind, NmeaDecoded::Kind::Rmc);
    EXPECT_TRUE(d.rmc.hasSpeed);
    EXPECT_NEAR(d.rmc.speedKmh, 18.52, 1e-12);
    EXPECT_FALSE(d.rmc.hasCourse);
}

}  // namespace
