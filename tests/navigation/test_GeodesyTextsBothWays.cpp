// The datum and projection go between the settings window's parameters and the loop's texts
// in both directions without losing or mixing up a field: every field given its own text
// comes back as it went, and what only the parameters hold (the datum's name and switch)
// stays.
#include <gtest/gtest.h>

#include <string>

#include "gnss/GeodeticSetup.h"
#include "navigation/GridProjector.h"
#include "navigation/TFNav.h"

namespace {

// Every text field its own text, so a field copied into another one or left out shows.
nvs::GeodeticTexts AllDifferent(bool lambert, bool oneParallel) {
    nvs::GeodeticTexts t;
    int n = 0;
    for (std::string* field :
         {&t.semiMajorAxis, &t.flattening, &t.scalePpm, &t.rotationX, &t.rotationY, &t.rotationZ, &t.shiftX, &t.shiftY,
          &t.shiftZ, &t.centralMeridian, &t.referenceLatitude, &t.scaleFactor, &t.falseEasting, &t.falseNorthing,
          &t.lccParallel1, &t.lccParallel2, &t.lccScale, &t.lccOriginLatitude, &t.lccCentralMeridian, &t.lccFalseEasting,
          &t.lccFalseNorthing})
        *field = std::to_string(++n) + ".25";
    t.useLambert = lambert;
    t.lambertOneParallel = oneParallel;
    return t;
}

struct Switches {
    const char* name;
    bool lambert, oneParallel;
};

class GeodesyTextsBothWays : public ::testing::TestWithParam<Switches> {};

TEST_P(GeodesyTextsBothWays, EveryFieldGoesAndComesBackAsItWas) {
    const nvs::GeodeticTexts texts = AllDifferent(GetParam().lambert, GetParam().oneParallel);
    nvs::GeodeticParameters stored;
    stored.datumName = "ED50 (Turkey)";
    stored.useDtp = false;
    stored.useLcc = !GetParam().lambert;
    stored.useTm = GetParam().lambert;
    stored.lambert1 = !GetParam().oneParallel;
    const nvs::GeodeticParameters p = TFNav::GeodeticParametersWith(stored, texts);
    EXPECT_EQ(TFNav::GeodeticTextsOf(p), texts);
    // Each field in the parameters under its own name.
    EXPECT_EQ(p.semiMajorAxis, texts.semiMajorAxis);
    EXPECT_EQ(p.flattening, texts.flattening);
    EXPECT_EQ(p.scalePpm, texts.scalePpm);
    EXPECT_EQ(p.rotationX + p.rotationY + p.rotationZ, texts.rotationX + texts.rotationY + texts.rotationZ);
    EXPECT_EQ(p.shiftX + p.shiftY + p.shiftZ, texts.shiftX + texts.shiftY + texts.shiftZ);
    EXPECT_EQ(p.centralMeridian + p.referenceLatitude + p.scaleFactor + p.falseEasting + p.falseNorthing,
              texts.centralMeridian + texts.referenceLatitude + texts.scaleFactor + texts.falseEasting + texts.falseNorthing);
    EXPECT_EQ(p.lccParallel1 + p.lccParallel2 + p.lccScale + p.lccOriginLatitude + p.lccCentralMeridian +
                  p.lccFalseEasting + p.lccFalseNorthing,
              texts.lccParallel1 + texts.lccParallel2 + texts.lccScale + texts.lccOriginLatitude +
                  texts.lccCentralMeridian + texts.lccFalseEasting + texts.lccFalseNorthing);
    // The two projection switches follow the texts' one; the datum's own settings stay.
    EXPECT_EQ(p.useLcc, GetParam().lambert);
    EXPECT_EQ(p.useTm, !GetParam().lambert);
    EXPECT_EQ(p.lambert1, GetParam().oneParallel);
    EXPECT_EQ(p.datumName, "ED50 (Turkey)");
    EXPECT_FALSE(p.useDtp);
    // And from the parameters' side: the texts of them put back change nothing.
    const nvs::GeodeticParameters again = TFNav::GeodeticParametersWith(p, TFNav::GeodeticTextsOf(p));
    EXPECT_EQ(TFNav::GeodeticTextsOf(again), texts);
    EXPECT_EQ(again.datumName, p.datumName);
    EXPECT_EQ(again.useDtp, p.useDtp);
}

INSTANTIATE_TEST_SUITE_P(Switches, GeodesyTextsBothWays,
                         ::testing::Values(Switches{"TransverseMercator", false, false},
                                           Switches{"LambertTwoParallels", true, false},
                                           Switches{"LambertOneParallel", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
