// Extra boats read from the settings.
#include <gtest/gtest.h>

#include "foundation/ExtraVessel.h"

namespace {

nvs::IniFile Parse(const std::string& text) {
    nvs::IniFile ini;
    ini.LoadFromBytes(text);
    return ini;
}

TEST(ExtraVessels, CountSectionsAndDefaults) {
    // Boat i of the list is read from section GPS(i+2). Count=3 therefore covers GPS2 to GPS4, and
    // as only GPS2 is given here, the other two entries show the defaults, with names numbered by
    // section: index 1 is "Vessel 3".
    auto three = nvs::ReadExtraVessels(Parse("[MULTI_VESSEL]\nCount=3\n[GPS2]\nEnabled=1\nName=Tug\nColor=65280\n"
                                             "Port=COM5\nBaudRate=38400\nBArrow=150.5\nAmount=4\n"));
    ASSERT_EQ(three.size(), 3u);
    EXPECT_TRUE(three[0].Enabled);
    EXPECT_EQ(three[0].Name, "Tug");
    EXPECT_EQ(three[0].Color, 65280u);
    EXPECT_EQ(three[0].TrackColor, 65280u) << "track colour defaults to the colour read";
    EXPECT_EQ(three[0].Port, "COM5");
    EXPECT_EQ(three[0].BaudRate, "38400");
    EXPECT_DOUBLE_EQ(three[0].BArrow, 150.5);
    EXPECT_EQ(three[0].Amount, 4);
    EXPECT_EQ(three[1].Name, "Vessel 3");
    EXPECT_EQ(three[2].Name, "Vessel 4");
    EXPECT_FALSE(three[2].Enabled);
    EXPECT_EQ(three[2].Color, 255u);
    EXPECT_EQ(three[2].BaudRate, "9600");
    EXPECT_DOUBLE_EQ(three[2].BArrow, 100.0);
    EXPECT_EQ(three[2].VesselLayerId, -1);
    EXPECT_EQ(three[2].Receiver, nullptr);

    struct Case { const char* count; size_t expected; };
    // Count is held to 0 to 8: 12 gives 8, while -2 and text that is no number give 0.
    for (const Case& c : {Case{"12", 8u}, Case{"0", 0u}, Case{"-2", 0u}, Case{"junk", 0u}, Case{"8", 8u}}) {
        SCOPED_TRACE(c.count);
        // The eighth boat has index 7 and so section GPS9. GPS10 is filled in as well, to show
        // that a count of 12 does not reach it.
        auto list = nvs::ReadExtraVessels(Parse(std::string("[MULTI_VESSEL]\nCount=") + c.count + "\n[GPS9]\nName=Ninth\n[GPS10]\nName=Tenth\n"));
        ASSERT_EQ(list.size(), c.expected);
        if (c.expected == 8) EXPECT_EQ(list.back().Name, "Ninth") << "sections 2 to 9, never 10";
    }
}

TEST(ExtraVessels, WriteThenReadBack) {
    nvs::IniFile ini;
    nvs::ExtraVessel v;
    v.Enabled = true;
    v.Name = "Survey 2";
    v.Port = "COM7";
    v.TrackColor = 0x00FF00;
    v.RunlineSpacing = 12.5;
    // The number passed is that of the section, not the list index: 2 writes the boat that is read
    // back as entry 0.
    nvs::WriteExtraVessel(ini, 2, v);
    // The reader takes the length of its list from Count, so it is set here to get the one boat
    // back.
    ini.WriteInteger("MULTI_VESSEL", "Count", 1);
    const auto back = nvs::ReadExtraVessels(ini);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Name, "Survey 2");
    EXPECT_EQ(back[0].Port, "COM7");
    EXPECT_EQ(back[0].TrackColor, 0x00FF00u);
    EXPECT_DOUBLE_EQ(back[0].RunlineSpacing, 12.5);
}

}  // namespace
