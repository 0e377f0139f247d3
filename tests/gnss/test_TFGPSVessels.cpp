// The extra-vessel panels: read on show, written on every change once read, exact offsets,
// the boat count kept, spacing presets, port changes, and the boats' layers recoloured.
#include <map>

#include "support/FinishedField.h"
#include "SettingsWindowFixture.h"
#include "gnss/ColourChoice.h"

namespace {

using nvs::test::SettingsWindowTest;
using VesselPanels = SettingsWindowTest;

TEST_F(VesselPanels, DefaultsWithoutTheSectionComeFromTheShapeWindow) {
    // Stands in for the main window's link. Returning true says that the defaults were filled in;
    // the numbers are all different, so a value landing in the wrong field is noticed.
    nvs::MainWindowLinks().ReadVesselShapeDefaults = [](nvs::VesselShapeDefaults& d) {
        d.RunlineSpacing = 2.5;
        d.BArrow = 40;
        d.LArrow = 4.5;
        d.Radious = 3;
        d.Interval = 6;
        d.Amount = 4;
        return true;
    };
    TFGPS& w = Create();
    w.show();
    // The default names count from 2, so panel V1 is "Vessel 2" and panel V3 is "Vessel 4".
    EXPECT_EQ(w.edV1Nm->text(), "Vessel 2");
    EXPECT_EQ(w.edV3Nm->text(), "Vessel 4");
    EXPECT_EQ(w.cbV1Pt->currentText(), "");
    EXPECT_EQ(w.cbV1Bd->currentText(), "9600");
    EXPECT_EQ(nvs::ColourChoice(w.cbxV1Cl), 255u);
    EXPECT_EQ(nvs::ColourChoice(w.cbxV1Tc), 255u);
    EXPECT_EQ(w.edV1Wd->text(), "2");
    EXPECT_EQ(w.cbV1Sp->currentText(), "2.5");
    EXPECT_EQ(w.edV1Fw->text(), "40");
    EXPECT_EQ(w.edV1Sd->text(), "4.5");
    EXPECT_EQ(w.edV1R1->text(), "3");
    EXPECT_EQ(w.edV1Iv->text(), "6");
    EXPECT_EQ(w.edV1N->text(), "4");
    // The flag is set once the panels have been read. Until then their changes write nothing, so
    // filling the fields cannot store half-read values.
    EXPECT_TRUE(w.VesselPanelsLoaded);
    EXPECT_EQ(Stored("GPS2", "Name"), "<missing>");  // reading writes nothing
}

TEST_F(VesselPanels, OffsetsAreShownExactlyAndSavedUnchanged) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    // The shown text may differ from the stored one, as "1e-3" appears as "0.001", but the number
    // may not change.
    const Case cases[] = {{"12.6", "12.6"}, {"0.1", "0.1"}, {"100", "100"}, {"1e-3", "0.001"},
                          {"9876.543", "9876.543"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteSettings(QByteArray("[GPS2]\nRadious=") + c.stored + "\nBArrow=" + c.stored + "\nLArrow=" + c.stored +
                      "\nInterval=" + c.stored + "\n");
        TFGPS& w = Create();
        w.show();
        EXPECT_EQ(w.edV1R1->text(), c.shown);
        EXPECT_EQ(w.edV1Fw->text(), c.shown);
        w.close();  // the close query saves the panels
        for (const char* key : {"Radious", "BArrow", "LArrow", "Interval"}) {
            double stored = 0, back = 0;
            ASSERT_TRUE(nvs::IniFile::ParseFloat(c.stored, stored));
            ASSERT_TRUE(nvs::IniFile::ParseFloat(Stored("GPS2", key), back)) << key;
            // Compared as parsed numbers and without a tolerance: another notation in the file is
            // fine, a rounded 12.6 or 9876.543 is not.
            EXPECT_EQ(back, stored) << key;
        }
        DropWindow();
    }
}

// A boat's arrows, circle radius and circle interval are lengths: none below zero, typed or
// stored. A typed one is refused with the field, the fault and the range; a stored one is said
// once and never drawn, and the file keeps it until a value is finished in its field.
TEST_F(VesselPanels, SymbolSizesAreNeverNegative) {
    WriteSettings("[GPS2]\nRadious=-2.75\nBArrow=-40\nLArrow=5\nInterval=-1\n");
    TFGPS& w = Create();
    w.show();
    QStringList said = nvs::MessageSink::RecordedTexts();
    // Three of the four stored sizes are negative, and LArrow=5 passes in silence. The messages
    // come as bow arrow, R1, interval, which is not the order of the keys in the file.
    ASSERT_EQ(said.size(), 3) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains("-40 for Vessel 2 bow arrow (Fwd)")) << said[0].toStdString();
    EXPECT_TRUE(said[1].contains("-2.75 for Vessel 2 first circle radius (R1)")) << said[1].toStdString();
    EXPECT_TRUE(said[2].contains("-1 for Vessel 2 circle interval (Int)")) << said[2].toStdString();
    for (const QString& m : said) EXPECT_TRUE(m.contains("from 0 to 10000 m")) << m.toStdString();
    // The fields show usable values, 10 and 100, in place of the refused -2.75 and -40, while the
    // valid side arrow keeps its 5.
    EXPECT_EQ(w.edV1R1->text(), "10");
    EXPECT_EQ(w.edV1Fw->text(), "100");
    EXPECT_EQ(w.edV1Sd->text(), "5");
    // Shown again: said once only.
    w.hide();
    nvs::MessageSink::ClearRecorded();
    w.show();
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty()) << nvs::MessageSink::RecordedTexts().join('\n').toStdString();
    // Typed: refused, the value in force shown.
    struct Case {
        QLineEdit* edit;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {w.edV2R1, "-5", "Vessel 3 first circle radius (R1): -5 m is out of range; it takes a number from 0 to 10000 m."},
        {w.edV2Iv, "-0.5", "Vessel 3 circle interval (Int): -0.5 m is out of range; it takes a number from 0 to 10000 m."},
        {w.edV2Fw, "-100", "Vessel 3 bow arrow (Fwd): -100 m is out of range; it takes a number from 0 to 10000 m."},
        {w.edV2Sd, "-10", "Vessel 3 side arrow (Side): -10 m is out of range; it takes a number from 0 to 10000 m."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The text before typing is the value in force; a refusal must bring back exactly this,
        // not an empty field or zero.
        const QString before = c.edit->text();
        nvs::MessageSink::ClearRecorded();
        nvs::test::Finished(c.edit, QString::fromLatin1(c.typed));
        said = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].startsWith(QLatin1String(c.message))) << said[0].toStdString();
        EXPECT_EQ(c.edit->text(), before);
    }
    // A change of another field saves the panels: the refused stored sizes stay in the file
    // until the surveyor finishes values of their own.
    w.edV1Nm->setText("Launch");
    EXPECT_EQ(Stored("GPS2", "Name"), "Launch");
    EXPECT_EQ(Stored("GPS2", "Radious"), "-2.75");
    EXPECT_EQ(Stored("GPS2", "BArrow"), "-40");
    EXPECT_EQ(Stored("GPS2", "Interval"), "-1");
    nvs::test::Finished(w.edV1R1, "2.5");
    EXPECT_EQ(Stored("GPS2", "Radious"), "2.5");
    // Finishing one field releases only that field's refused value: R1 is now 2.5 in the file,
    // while the bow arrow keeps its -40.
    EXPECT_EQ(Stored("GPS2", "BArrow"), "-40");
}

TEST_F(VesselPanels, CountIsTheLargerOfStoredAndThree) {
    const std::pair<const char*, const char*> cases[] = {{"", "3"}, {"[MULTI_VESSEL]\nCount=1\n", "3"},
                                                         {"[MULTI_VESSEL]\nCount=5\n", "5"}};
    for (const auto& [file, count] : cases) {
        SCOPED_TRACE(file);
        WriteSettings(file);
        TFGPS& w = Create();
        w.show();
        // Any panel change saves the count as well. It comes out as the larger of the stored count
        // and three: 1 becomes 3, while 5 stays so that boats beyond the panels are not dropped.
        w.edV2Nm->setText("Changed");
        EXPECT_EQ(Stored("MULTI_VESSEL", "Count"), count);
        EXPECT_EQ(Stored("GPS3", "Name"), "Changed");
        DropWindow();
    }
}

TEST_F(VesselPanels, SpacingPresetsSizeTheSymbol) {
    struct Case {
        const char* typed;
        const char* r1;
        const char* fwd;
    };
    // A preset sets R1, interval and side arrow to the spacing and the bow arrow to ten times
    // that, with two decimals. For 2.125 this gives 2.13, with the tie rounded up, and 21.25, so
    // the arrow comes from the unrounded spacing. Text, zero and negative numbers leave the sizes
    // alone.
    const Case cases[] = {{"0.5", "0.50", "5.00"}, {"abc", "keep", "keep"}, {"0", "keep", "keep"},
                          {"-3", "keep", "keep"}, {"2.125", "2.13", "21.25"}};
    TFGPS& w = Create();
    w.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set again for each row, so that "keep" is tested against 7 and 70 and not against the
        // preset of the row before.
        w.edV2R1->setText("7");
        w.edV2Fw->setText("70");
        nvs::test::Finished(w.cbV2Sp->lineEdit(), QString::fromLatin1(c.typed));
        const bool keep = std::string(c.r1) == "keep";
        EXPECT_EQ(w.edV2R1->text(), keep ? "7" : c.r1);
        if (!keep) {
            EXPECT_EQ(w.edV2Iv->text(), c.r1);
            EXPECT_EQ(w.edV2Sd->text(), c.r1);
        }
        EXPECT_EQ(w.edV2Fw->text(), keep ? "70" : c.fwd);
    }
    EXPECT_EQ(Stored("GPS3", "Radious"), "2.13");
    // A list the spacing handler does not know changes nothing.
    QComboBox stranger;
    stranger.setEditable(true);
    stranger.setEditText("4");
    w.VesselSpacingChange(&stranger);
    EXPECT_EQ(w.edV2R1->text(), "2.13");
}

TEST_F(VesselPanels, PortChangeWritesOnlyThePortKey) {
    WriteSettings("[GPS4]\nName=Far\nColor=65280\n");
    // The records must exist before the port change can reach them: panel V3 and section GPS4
    // belong to index 2.
    nvs::ExtraVessels.resize(3);
    TFGPS& w = Create();
    w.show();
    const QByteArray before = SettingsBytes();
    w.cbV3Pt->setCurrentText("COM17");
    // setCurrentText does not emit activated, which Qt sends only for a user's choice, so the test
    // sends it. The list starts at COM1, which puts COM17 at index 16.
    emit w.cbV3Pt->activated(16);
    EXPECT_EQ(Stored("GPS4", "Port"), "COM17");
    EXPECT_EQ(Stored("GPS4", "Enabled"), "<missing>");
    // A save of the whole panels would have written the count and the Enabled key; their absence
    // shows that only the port was stored.
    EXPECT_EQ(Stored("MULTI_VESSEL", "Count"), "<missing>");
    EXPECT_EQ(nvs::ExtraVessels[2].Port, "COM17");
    EXPECT_EQ(nvs::ExtraVessels[0].Port, "");
    EXPECT_NE(SettingsBytes(), before);
}

TEST_F(VesselPanels, ChangesRecolourEveryBoatsLayers) {
    nvs::ExtraVessels.resize(5);
    std::map<std::string, int> layers;
    // Layer names carry the boat number 2 to 6, records the index 0 to 4. The ids keep the two
    // kinds apart: boat 3, at index 1, has vessel layer 103 and track layer 203.
    for (int k = 2; k <= 6; ++k) {
        layers["~~Vessel" + std::to_string(k)] = 100 + k;
        layers["track_vessel" + std::to_string(k)] = 200 + k;
    }
    std::map<int, unsigned> colours;
    std::map<int, int> widths;
    int redraws = 0;
    auto& links = nvs::MainWindowLinks();
    links.FindLayer = [&](const std::string& name) {
        auto it = layers.find(name);
        return it == layers.end() ? -1 : it->second;
    };
    links.SetLayerColor = [&](int id, unsigned c) { colours[id] = c; };
    links.SetLayerPenWidth = [&](int id, int px) { widths[id] = px; };
    links.RedrawCanvas = [&] { ++redraws; };
    nvs::ExtraVessels[4].Color = 0x00FFFF;
    // The lookup now returns -1 for the sixth boat's track. The 77 set below must survive that,
    // and no colour may be sent to layer 206.
    layers.erase("track_vessel6");
    nvs::ExtraVessels[4].TrackLayerId = 77;

    TFGPS& w = Create();
    w.show();
    EXPECT_EQ(redraws, 0);  // reading the panels recolours nothing
    // A change in one panel recolours the layers of all five records, which is why the fifth
    // boat's vessel layer is checked too.
    nvs::SetColourChoice(w.cbxV2Tc, 0xFF0000);
    EXPECT_EQ(Stored("GPS3", "TrackColor"), "16711680");
    EXPECT_EQ(colours[203], 0xFF0000u);  // track_vessel3
    EXPECT_EQ(nvs::ExtraVessels[1].TrackLayerId, 203);
    EXPECT_EQ(nvs::ExtraVessels[1].VesselLayerId, 103);
    EXPECT_EQ(widths[203], 2);
    EXPECT_EQ(colours[106], 0x00FFFFu);  // ~~Vessel6: the fifth boat, beyond the panels
    EXPECT_EQ(nvs::ExtraVessels[4].TrackLayerId, 77);  // missing layer: id kept
    EXPECT_EQ(colours.count(206), 0u);
    EXPECT_GE(redraws, 1);
    // The panels never touch records beyond the third.
    EXPECT_EQ(nvs::ExtraVessels[3].Name, "");
    EXPECT_EQ(nvs::ExtraVessels[1].TrackColor, 0xFF0000u);
}

TEST_F(VesselPanels, PortListsAreRefilledOnShowAndWhenDroppedDownEmpty) {
    WriteSettings("[GPS2]\nPort=COM99\n");
    TFGPS& w = Create();
    w.cbV1Pt->clear();
    w.VesselPortDropDown(w.cbV1Pt);
    EXPECT_EQ(w.cbV1Pt->count(), 50);
    w.cbV1Pt->clear();
    w.show();
    EXPECT_EQ(w.cbV1Pt->count(), 50);
    EXPECT_EQ(w.cbV1Pt->itemText(49), "COM50");
    // The list ends at COM50, yet the stored COM99 must still be shown: refilling the list may not
    // replace a port it does not contain.
    EXPECT_EQ(w.cbV1Pt->currentText(), "COM99");
}

}  // namespace
