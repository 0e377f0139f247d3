// The vessel geometry window: shape fields and preset, sensor list edits, save and reload.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "ToolWindowFixture.h"
#include "tools/ColorBox.h"
#include "tools/TFShape.h"

namespace {

// Fixture that owns one vessel geometry window at a time and mirrors it in the global FShape. A
// test puts a settings file in place first, then calls Create, which loads it. After that it works
// the widgets as a user would and checks the outcome in four places: the widget texts, the nvs
// globals, the recorded messages and the file on disk.
class Shape : public ToolWindowTest {
protected:
    void Create() {
        // These globals outlive a window, so they go back to known values before each load.
        // Without this, a case that loads labels off and tracked index 2 would leave those values
        // behind for the next case, which expects true and -1.
        nvs::ShowSensorLabels = true;
        nvs::ActiveTrackingSensor = -1;
        window_ = std::make_unique<TFShape>();
        // In a loop the assignment above has just destroyed the previous window, so FShape must
        // point at the new one before FormCreate runs.
        FShape = window_.get();
        window_->FormCreate();
    }
    void TearDown() override {
        // The global is cleared before the window dies, so nothing can reach a destroyed window
        // through it. The base class is torn down last.
        FShape = nullptr;
        window_.reset();
        ToolWindowTest::TearDown();
    }
    // The list as the user reads it, top to bottom: name, both offsets with two decimals, and "
    // (hidden)" for a point that is not visible.
    QStringList Lines() const {
        QStringList lines;
        for (int i = 0; i < window_->lbSensors->count(); ++i) lines << window_->lbSensors->item(i)->text();
        return lines;
    }
    void Select(int row) {
        window_->lbSensors->setCurrentRow(row);
        // The click handler is called directly, so the edit fields are filled from the selected
        // point without a mouse event.
        window_->lbSensorsClick();
    }
    // Fills only the name and the offsets. Colour and the Visible box stay as they are, so the new
    // point takes whatever they hold at that moment.
    void Add(const QString& name, const QString& x, const QString& y) {
        window_->edSensorName->setText(name);
        window_->edSensorX->setText(x);
        window_->edSensorY->setText(y);
        QTest::mouseClick(window_->btnAddSensor, Qt::LeftButton);
    }
    // The size fields in a fixed order: circle count, first radius, interval, side arrow, bow
    // arrow, runline spacing. They are compared as text, so "5" and "5.00" count as different.
    QStringList Shapes() const {
        return {window_->edAmount->text(), window_->edRadious->text(), window_->edInterval->text(),
                window_->edLArrow->text(), window_->edBArrow->text(), window_->cRunlineSpacing->currentText()};
    }
    std::unique_ptr<TFShape> window_;
};

TEST_F(Shape, CreationReadsShapeAndSensors) {
    struct Case {
        const char* name;
        QByteArray file;
        QStringList shape;
        QStringList lines;
        bool labels;
        int active;
    };
    // In the second case the stored 5.00 is shown as 5, and spacing 15, not being in the list,
    // falls back to 10. Its Count of 3 has a section only for point 0, so points 1 and 2 get a
    // name made from their index and zero offsets. In the third case index 5 does not exist among
    // 1 point, so tracking becomes -1.
    const Case cases[] = {
        {"nothing stored", "", {"2", "10", "10", "10", "100", "10"}, {}, true, -1},
        {"stored values, spacing not an item",
         "[VESSEL_SHAPE]\nNumber of circles=3\nRadious of first circle=5.00\nCirecle offset interval=2.5\n"
         "Left right offset of arrow=7\nArrow length to bow=50.00\nRunline Spacing=15\n"
         "[VESSEL_SENSORS]\nCount=3\nShowLabels=0\nActiveTrackingSensor=2\n"
         "[SENSOR_0]\nName=Transducer\nOffsetX=1.5\nOffsetY=-2\nVisible=0\n",
         {"3", "5", "2.5", "7", "50", "10"},
         {"Transducer [1.50, -2.00] (hidden)", "Sensor1 [0.00, 0.00]", "Sensor2 [0.00, 0.00]"},
         false,
         2},
        {"spacing item 0.5, tracked 5 of 1", "[VESSEL_SHAPE]\nRunline Spacing=0.5\n[VESSEL_SENSORS]\nCount=1\n"
                                             "ActiveTrackingSensor=5\n",
         {"2", "10", "10", "10", "100", "0.5"}, {"Sensor0 [0.00, 0.00]"}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreSettings(c.file);
        Create();
        EXPECT_EQ(Shapes(), c.shape);
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(nvs::VesselSensors.size(), static_cast<size_t>(c.lines.size()));
        EXPECT_EQ(nvs::ShowSensorLabels, c.labels);
        EXPECT_EQ(window_->cbShowSensorLabels->isChecked(), c.labels);
        EXPECT_EQ(nvs::ActiveTrackingSensor, c.active);
    }
    // The replaced spacing and the dropped tracked index cause no message, unlike a stored size
    // past its range.
    EXPECT_TRUE(nvs::MessageSink::Recorded().isEmpty());
}

TEST_F(Shape, AddUpdateDeleteEditTheListAtOnce) {
    Create();
    Add(QStringLiteral("Transducer"), QStringLiteral("1.5"), QStringLiteral("-2"));
    EXPECT_EQ(Lines(), QStringList{"Transducer [1.50, -2.00]"});
    // A successful add resets the name and offset fields for the next point.
    EXPECT_TRUE(window_->edSensorName->text().isEmpty());
    EXPECT_EQ(window_->edSensorX->text(), "0.0");
    // Colour and visibility are set here for the next point. Transducer must not take them: it is
    // still 0xFF0000 and visible when it is selected further down.
    window_->cbSensorColor->Choose(0x00FF00);
    window_->cbSensorVisible->setChecked(false);
    // An offset that is not a number is refused and said; no point takes it.
    Add(QStringLiteral(" Crane "), QStringLiteral("abc"), QStringLiteral("3"));
    // ASSERT rather than EXPECT, because the checks that follow index into the list and the
    // messages.
    ASSERT_EQ(nvs::VesselSensors.size(), 1u);
    ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
    EXPECT_EQ(nvs::MessageSink::RecordedTexts().first(),
              "X Offset (Stbd +): 'abc' is not a number; it takes a number from -500 to 500 m, with '.' as the "
              "decimal point. 0 m stays in force.");
    nvs::MessageSink::ClearRecorded();
    // The refused add left the colour and the Visible box alone, so this retry still creates a
    // hidden point in 0x00FF00.
    Add(QStringLiteral(" Crane "), QStringLiteral("0"), QStringLiteral("3"));
    ASSERT_EQ(nvs::VesselSensors.size(), 2u);
    EXPECT_EQ(nvs::VesselSensors[1].Name, " Crane ");  // stored as typed
    EXPECT_EQ(nvs::VesselSensors[1].OffsetX, 0);
    EXPECT_EQ(nvs::VesselSensors[1].Color, 0x00FF00u);
    EXPECT_FALSE(nvs::VesselSensors[1].Visible);
    // The window has no field for the marker size; an added point starts with 6.
    EXPECT_EQ(nvs::VesselSensors[1].MarkerSize, 6);
    EXPECT_EQ(Lines()[1], " Crane  [0.00, 3.00] (hidden)");

    // Selecting a line fills the fields; Update keeps the marker size.
    nvs::VesselSensors[0].MarkerSize = 9;
    Select(0);
    EXPECT_EQ(window_->edSensorName->text(), "Transducer");
    EXPECT_EQ(window_->edSensorX->text(), "1.50");
    EXPECT_EQ(window_->edSensorY->text(), "-2.00");
    EXPECT_EQ(window_->cbSensorColor->Selected(), 0xFF0000u);
    EXPECT_TRUE(window_->cbSensorVisible->isChecked());
    window_->edSensorY->setText(QStringLiteral("-2.5"));
    QTest::mouseClick(window_->btnUpdateSensor, Qt::LeftButton);
    EXPECT_EQ(Lines()[0], "Transducer [1.50, -2.50]");
    EXPECT_EQ(nvs::VesselSensors[0].MarkerSize, 9);
    // The changed line is shown without losing the selection, so a further update or the Visible
    // box still acts on the same point.
    EXPECT_EQ(window_->lbSensors->currentRow(), 0);

    // The Visible box acts on the selected point at once.
    window_->cbSensorVisible->setChecked(false);
    EXPECT_FALSE(nvs::VesselSensors[0].Visible);
    EXPECT_EQ(Lines()[0], "Transducer [1.50, -2.50] (hidden)");
    EXPECT_EQ(window_->lbSensors->currentRow(), 0);

    // Delete moves later points down; the tracked index is left as it was.
    Add(QStringLiteral("Third"), QStringLiteral("0"), QStringLiteral("0"));
    nvs::ActiveTrackingSensor = 2;
    Select(0);
    QTest::mouseClick(window_->btnDeleteSensor, Qt::LeftButton);
    ASSERT_EQ(nvs::VesselSensors.size(), 2u);
    EXPECT_EQ(nvs::VesselSensors[0].Name, " Crane ");
    EXPECT_EQ(nvs::VesselSensors[1].Name, "Third");
    EXPECT_EQ(nvs::ActiveTrackingSensor, 2);
    // The fields are emptied after a delete, so they no longer show the deleted point.
    EXPECT_TRUE(window_->edSensorName->text().isEmpty());
    EXPECT_TRUE(nvs::MessageSink::Recorded().isEmpty());

    window_->cbShowSensorLabels->setChecked(false);
    EXPECT_FALSE(nvs::ShowSensorLabels);
}

TEST_F(Shape, RefusedEditsLeaveTheListAlone) {
    Create();
    struct Case {
        const char* name;
        // A pointer to member, so the table can name a button before the window of the test is
        // involved.
        QPushButton* TFShape::*button;
        const char* sensorName;
        bool select;
        const char* message;
    };
    // A name of blanks only counts as no name, although " Crane " is stored with its blanks:
    // blanks matter to the check, not to what is kept.
    const Case cases[] = {
        {"add without a name", &TFShape::btnAddSensor, "   ", false, "Please enter a sensor name."},
        {"update without a selection", &TFShape::btnUpdateSensor, "X", false, "Please select a sensor to update."},
        {"update with a blank name", &TFShape::btnUpdateSensor, " ", true, "Please enter a sensor name."},
        {"delete without a selection", &TFShape::btnDeleteSensor, "X", false, "Please select a sensor to delete."},
    };
    Add(QStringLiteral("Only"), QStringLiteral("1"), QStringLiteral("1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        // Row -1 clears the selection. The click handler is not called here, so the name field
        // holds just what the next line puts in it.
        window_->lbSensors->setCurrentRow(c.select ? 0 : -1);
        window_->edSensorName->setText(QString::fromLatin1(c.sensorName));
        QTest::mouseClick((*window_).*(c.button), Qt::LeftButton);
        ASSERT_EQ(nvs::MessageSink::RecordedTexts().size(), 1);
        EXPECT_EQ(nvs::MessageSink::RecordedTexts().first(), c.message);
        // Each refusal gives exactly one message and leaves the single point as it was, whichever
        // button was pressed.
        EXPECT_EQ(Lines(), QStringList{"Only [1.00, 1.00]"});
    }
}

// A settings file written before the sizes had ranges may hold one past its range: it is not
// drawn, the field's default is in force and shown, the user is told, and the file keeps the
// stored text until "Save && Hide".
TEST_F(Shape, AStoredSizePastItsRangeIsSaidAndNotDrawn) {
    // The valid circle count beside the refused radius shows that one bad value does not cost the
    // others: 3 is taken while the radius falls back to 10.
    StoreSettings("[VESSEL_SHAPE]\nRadious of first circle=50000\nNumber of circles=3\n");
    Create();
    EXPECT_EQ(window_->edRadious->text(), "10");
    EXPECT_DOUBLE_EQ(window_->SymbolSizes().FirstRadius, 10);
    EXPECT_EQ(window_->SymbolSizes().CircleCount, 3);
    const QStringList said = nvs::MessageSink::RecordedTexts();
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_EQ(said.first(),
              "The settings file holds 50000 for Radious of first circle, which is refused: Radious of first circle: "
              "50000 m is out of range; it takes a number from 0 to 10000 m. 10 m stays in force.");
    // Loading alone does not rewrite the file.
    EXPECT_EQ(OnDisk().ReadString("VESSEL_SHAPE", "Radious of first circle", ""), "50000");
}

TEST_F(Shape, RunlineSpacingPreset) {
    Create();
    struct Case {
        const char* typed;
        QStringList fields;  // radius, interval, side arrow, bow arrow
    };
    // A spacing the preset cannot use (none, negative, not a number) is refused and fills nothing.
    const Case cases[] = {{"5", {"5.00", "5.00", "5.00", "50.00"}},
                          {"0", {"5.00", "5.00", "5.00", "50.00"}},
                          {"-2", {"5.00", "5.00", "5.00", "50.00"}},
                          {"abc", {"5.00", "5.00", "5.00", "50.00"}},
                          {"2.5", {"2.50", "2.50", "2.50", "25.00"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Cleared first, because typed keys are added to the text already there. Return then
        // finishes the entry.
        window_->cRunlineSpacing->lineEdit()->clear();
        QTest::keyClicks(window_->cRunlineSpacing->lineEdit(), QString::fromLatin1(c.typed));
        QTest::keyClick(window_->cRunlineSpacing->lineEdit(), Qt::Key_Return);
        EXPECT_EQ((QStringList{window_->edRadious->text(), window_->edInterval->text(), window_->edLArrow->text(),
                               window_->edBArrow->text()}),
                  c.fields);
        // The circle count is not part of the preset.
        EXPECT_EQ(window_->edAmount->text(), "2");
    }
    window_->cRunlineSpacing->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it itself.
    emit window_->cRunlineSpacing->activated(1);  // chosen from the list: "1"
    EXPECT_EQ(window_->edBArrow->text(), "10.00");
    EXPECT_DOUBLE_EQ(window_->SymbolSizes().BowArrow, 10);

    // Moved away from 2 first, so that the check below proves the Default button restores the
    // count too.
    window_->edAmount->setText(QStringLiteral("5"));
    QTest::mouseClick(window_->bDefault, Qt::LeftButton);
    EXPECT_EQ(Shapes(), (QStringList{"2", "10.00", "10.00", "10.00", "100.00", "10"}));

    // A size reaches the map when finished; a half-typed one never does.
    window_->edRadious->setText(QStringLiteral("12"));
    // setText does not emit editingFinished, so finishing the field has to be signalled by hand.
    // The "12." and "1" that follow get no such signal, and 12 stays in force.
    emit window_->edRadious->editingFinished();
    window_->edRadious->setText(QStringLiteral("12."));
    window_->edRadious->setText(QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(window_->SymbolSizes().FirstRadius, 12);
    EXPECT_EQ(window_->SymbolSizes().CircleCount, 2);
}

TEST_F(Shape, SaveAndHideWritesEverythingAndReadsBack) {
    StoreSettings("[VESSEL_SENSORS]\nCount=4\n[SENSOR_0]\nName=a\n[SENSOR_1]\nName=b\n[SENSOR_2]\nName=c\n"
                  "[SENSOR_3]\nName=d\n");
    Create();
    ASSERT_EQ(nvs::VesselSensors.size(), 4u);
    // Deleted from the end, so a and b remain. Sections SENSOR_2 and SENSOR_3 are still in the
    // file at this point, and the save has to remove them.
    Select(3);
    QTest::mouseClick(window_->btnDeleteSensor, Qt::LeftButton);
    Select(2);
    QTest::mouseClick(window_->btnDeleteSensor, Qt::LeftButton);
    window_->cRunlineSpacing->lineEdit()->clear();
    // No Return is pressed, yet the saved sizes must follow the typed spacing: 5.00 for the
    // radius, the interval and the side arrow, 50.00 for the bow arrow.
    QTest::keyClicks(window_->cRunlineSpacing->lineEdit(), QStringLiteral("5"));
    window_->cbShowSensorLabels->setChecked(false);
    nvs::ActiveTrackingSensor = 1;
    EXPECT_TRUE(nvs::test::ReadAll(SettingsPath()).contains("SENSOR_3"));  // nothing saved before the button
    window_->show();
    const int writes = nvs::SettingsFile::Main().WriteCount();
    QTest::mouseClick(window_->BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(window_->isVisible());
    // Sizes, sensors and the removal of old sections all go to disk in a single write.
    EXPECT_EQ(nvs::SettingsFile::Main().WriteCount(), writes + 1);

    const nvs::IniFile ini = OnDisk();
    EXPECT_EQ(ini.ReadString("VESSEL_SHAPE", "Number of circles", ""), "2");
    EXPECT_EQ(ini.ReadString("VESSEL_SHAPE", "Radious of first circle", ""), "5.00");
    EXPECT_EQ(ini.ReadString("VESSEL_SHAPE", "Cirecle offset interval", ""), "5.00");
    EXPECT_EQ(ini.ReadString("VESSEL_SHAPE", "Left right offset of arrow", ""), "5.00");
    EXPECT_EQ(ini.ReadString("VESSEL_SHAPE", "Arrow length to bow", ""), "50.00");
    EXPECT_EQ(ini.ReadString("VESSEL_SHAPE", "Runline Spacing", ""), "5");
    EXPECT_EQ(ini.ReadInteger("VESSEL_SENSORS", "Count", -1), 2);
    EXPECT_EQ(ini.ReadString("VESSEL_SENSORS", "ShowLabels", ""), "0");
    EXPECT_EQ(ini.ReadInteger("VESSEL_SENSORS", "ActiveTrackingSensor", 0), 1);
    EXPECT_FALSE(ini.SectionExists("SENSOR_2"));
    EXPECT_FALSE(ini.SectionExists("SENSOR_3"));

    // A new window (next run) reads the same state back.
    window_.reset();
    // Create sets the labels to true and the tracked index to -1 before loading, so the false and
    // 1 checked below can only come from the file.
    Create();
    EXPECT_EQ(Lines(), (QStringList{"a [0.00, 0.00]", "b [0.00, 0.00]"}));
    EXPECT_EQ(Shapes(), (QStringList{"2", "5", "5", "5", "50", "5"}));
    EXPECT_FALSE(nvs::ShowSensorLabels);
    EXPECT_EQ(nvs::ActiveTrackingSensor, 1);
}

// A Count far beyond what the program keeps (a hand edit, a damaged file) is not followed:
// only the points stored are read, quickly, and the surveyor is told the stored number and how
// many were read; the
// list cannot be grown past the bound by hand either, and a save leaves no stale section.
TEST_F(Shape, AStoredSensorCountBeyondTheBoundIsCutAndReported) {
    struct Case {
        const char* count;
        size_t read;
        bool told;
    };
    // Past the bound, only the points stored in sections of their own below the Count are read.
    const Case cases[] = {{"2000000", 2, true}, {"101", 1, true}, {"100", 100, false}, {"-5", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        StoreSettings(QByteArray("[VESSEL_SENSORS]\nCount=") + c.count + "\n[SENSOR_0]\nName=first\n[SENSOR_150]\nName=far\n");
        nvs::MessageSink::ClearRecorded();
        QElapsedTimer clock;
        clock.start();
        Create();
        // A generous limit that catches a load whose work grows with the stored Count, not a
        // measure of speed.
        EXPECT_LT(clock.elapsed(), 20000);
        ASSERT_EQ(nvs::VesselSensors.size(), c.read);
        const QStringList told = nvs::MessageSink::RecordedTexts();
        if (c.told) {
            ASSERT_EQ(told.size(), 1) << told.join("|").toStdString();
            EXPECT_TRUE(told[0].contains(QString::fromLatin1(c.count))) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains("at most 100")) << told[0].toStdString();
            // The message has a singular form, which the 101 case reaches.
            EXPECT_TRUE(told[0].contains(c.read == 1 ? QStringLiteral(" 1 sensor point was read")
                                                     : QStringLiteral(" %1 sensor points were read").arg(c.read)))
                << told[0].toStdString();
        } else {
            EXPECT_TRUE(told.isEmpty()) << told.join("|").toStdString();
        }
        // Only this case fills the list to its bound, so only here can an add by hand be refused
        // for that reason.
        if (c.read == 100) {
            Add("one more", "1", "1");
            EXPECT_EQ(nvs::VesselSensors.size(), 100u);
            EXPECT_EQ(nvs::MessageSink::RecordedTexts().last(), "At most 100 sensor points can be kept.");
        }
        window_->show();
        QTest::mouseClick(window_->BitBtn1, Qt::LeftButton);
        const nvs::IniFile ini = OnDisk();
        // The save writes the number of points held in memory, not the Count that was loaded.
        EXPECT_EQ(ini.ReadInteger("VESSEL_SENSORS", "Count", -1), static_cast<int>(c.read));
        // The old section goes whether its point was read (Count 2000000) or not (Count 101).
        EXPECT_FALSE(ini.SectionExists("SENSOR_150"));
        window_.reset();
    }
}

}  // namespace
