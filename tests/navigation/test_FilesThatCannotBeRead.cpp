// What cannot be read is said at once: every kind of file File > Import takes (walked from the
// import's own table of formats) and a project opened with File > Open, given a missing file, a
// folder, a named pipe with no writer, a device and a file the user may not read. The command
// returns at once with one message naming the file and the system's reason, and the map is as
// it was. A file that holds no byte is said to be empty, by every way in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "canvas/NorvikCanvas.h"
#include "foundation/SettingsFile.h"
#include "foundation/SharedGlobals.h"
#include "navigation/MapImport.h"
#include "navigation/TFNav.h"
#include "platform/FileDialog.h"
#include "platform/MessageSink.h"
#include "support/PtyPort.h"
#include "support/TestSupport.h"
#include "support/UnusableFiles.h"
#include "support/FileDialogAnswer.h"

namespace {

// A datum and projection, so a KML file is read at all.
const char kGeodetic[] =
    "[GEODETIC_PARAMETERS]\nSemiMajorAxis=6378388.0\nInverseFlattening=0.0033670033670034\nScale_PPM=0\n"
    "X_Rotation=0\nY_Rotation=0\nZ_Rotation=0\nX_Shift=0\nY_Shift=0\nZ_Shift=0\n"
    "Central_Meridian=27\nReference_Latitude=0\nScale_Factor=0.9996\nFalse_Easting=500000\nFalse_Northing=0\n"
    "cbUseLCCProjection=0\n";

class FilesThatCannotBeRead : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = nvs::test::MakeTempDir("unreadable");
        qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());
        qputenv("NVS_DATA_ROOT", (root_ + "/data").toUtf8());
        nvs::MessageSink::ClearRecorded();
        nvs::FileDialog::ClearRecorded();
        nvs::InitSharedDefaults();
        nvs::test::WriteAll(root_ + "/config/Norvik/NVS/NorvikVS.ini", kGeodetic);
        nvs::SettingsFile::Main().Reload();
        window_ = std::make_unique<TFNav>();
        FNav = window_.get();
        window_->FormCreate();
        ASSERT_NE(window_->fcad, nullptr);
        // Something on the map that must stay as it is, with the layers the program keeps
        // (every import ends by making them).
        Map().AddPoint(500010, 4500010, Map().AddLayer("kept"));
        window_->EnsureCanvasLayers();
        nvs::MessageSink::ClearRecorded();
    }
    void TearDown() override {
        FNav = nullptr;
        window_.reset();
        const QString home = nvs::test::TempHome();
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("NVS_DATA_ROOT", (home + "/NVP").toUtf8());
    }
    TNorvikCanvas& Map() { return *window_->fcad; }
    // The map as far as a failed read could have changed it.
    std::string Census() {
        std::string out = std::to_string(Map().ShapeCount());
        for (const nvs::TNLayer& l : Map().Layers()) out += "|" + l.Name;
        return out;
    }
    // Runs one command on one unusable file: exactly one message, naming the file and the
    // reason, and the map as it was.
    void ExpectRefused(const nvs::test::UnusableFile& file, const std::function<void()>& command) {
        if (file.asUser) {
            nvs::test::AsOrdinaryUser user(true);
            if (!nvs::test::AsOrdinaryUser::Refused(file.path)) {
                // Root without the right to change its file-system identity (a restricted
                // container): the case cannot be made, and is not counted as passed.
                GTEST_LOG_(WARNING) << "no ordinary user can be taken on here; " << file.name << " is not tried";
                return;
            }
        }
        const std::string before = Census();
        nvs::MessageSink::ClearRecorded();
        {
            nvs::test::PipeRescue rescue(file.path);
            nvs::test::AsOrdinaryUser user(file.asUser);
            command();
        }
        EXPECT_EQ(Census(), before);
        const QStringList said = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
        EXPECT_TRUE(said[0].contains(file.path)) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(file.reason)) << said[0].toStdString();
    }
    QString root_;
    std::unique_ptr<TFNav> window_;
};

TEST_F(FilesThatCannotBeRead, EveryImportNamesTheFileAndTheSystemsReason) {
    // Every extension of the import's table, and one of none of its kinds (chosen through
    // "All Files", it goes to the DXF reader).
    std::vector<std::pair<std::string, std::string>> kinds;
    for (const nvs::MapImport::Format& format : nvs::MapImport::Formats())
        for (const std::string& extension : format.extensions) kinds.emplace_back(format.filter, extension);
    kinds.emplace_back("All Files (*)", ".dat");
    int folder = 0;
    for (const auto& [filter, extension] : kinds) {
        const QString dir = root_ + "/files" + QString::number(++folder);
        for (const nvs::test::UnusableFile& file : nvs::test::MakeUnusableFiles(dir, QString::fromStdString(extension))) {
            SCOPED_TRACE(filter + " " + extension + ": " + file.name);
            ExpectRefused(file, [&] {
                nvs::FileDialog::QueueAnswer(file.path, 4);
                window_->Import1Click();
            });
        }
    }
}

using nvs::test::AnswerFileDialog;

// The open dialog lets no missing file or folder through; whatever it lets through that is
// no file is refused with the reason.
TEST_F(FilesThatCannotBeRead, AProjectThatCannotBeOpenedNamesTheFileAndTheSystemsReason) {
    for (const nvs::test::UnusableFile& file : nvs::test::MakeUnusableFiles(root_ + "/projects", ".nvpx")) {
        if (!QFileInfo::exists(file.path) || QFileInfo(file.path).isDir()) continue;
        SCOPED_TRACE(file.name);
        ExpectRefused(file, [&] {
            // A dialog of its own each time: none keeps the last one's choice.
            delete window_->OpenDialog1;
            window_->OpenDialog1 = nullptr;
            AnswerFileDialog(file.path);
            window_->Open1Click();
        });
    }
}

// A file that holds no byte gives nothing to show, and no reader can say from nothing what is
// wrong with it: every kind File > Import takes (walked from the import's table of formats,
// and one of none of its kinds), a project opened with File > Open, an old settings file
// imported and grid text loaded onto the map say the file and that it is empty, once, and the
// map is as it was.
TEST_F(FilesThatCannotBeRead, AnEmptyFileIsSaidToBeEmptyByEveryWayIn) {
    struct Way {
        std::string name;
        QString path;
        std::function<void()> command;
    };
    std::vector<Way> ways;
    int folder = 0;
    auto importOf = [&](const std::string& name, const std::string& extension) {
        const QString path = root_ + "/empty" + QString::number(++folder) + "/plan" + QString::fromStdString(extension);
        ways.push_back({"File > Import, " + name + " " + extension, path, [this, path] {
                            nvs::FileDialog::QueueAnswer(path, 4);
                            window_->Import1Click();
                        }});
    };
    for (const nvs::MapImport::Format& format : nvs::MapImport::Formats())
        for (const std::string& extension : format.extensions) importOf(format.filter, extension);
    importOf("All Files (*)", ".dat");
    const QString project = root_ + "/empty-project/survey.nvpx";
    ways.push_back({"File > Open", project, [this, project] {
                        delete window_->OpenDialog1;
                        window_->OpenDialog1 = nullptr;
                        AnswerFileDialog(project);
                        window_->Open1Click();
                    }});
    const QString settings = root_ + "/empty-settings/NorvikVS.ini";
    ways.push_back({"Tools > Import old INI", settings, [this, settings] {
                        AnswerFileDialog(settings);
                        window_->ImportOldNVS1Click();
                    }});
    const QString grid = root_ + "/empty-grid/depths.txt";
    ways.push_back({"grid text", grid, [this, grid] {
                        EXPECT_FALSE(Map().LoadXyzGrid(grid.toStdString(), Map().FindLayer("kept"), 0, 0));
                    }});
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        nvs::test::WriteAll(way.path, QByteArray());
        ASSERT_EQ(QFileInfo(way.path).size(), 0);
        const std::string before = Census();
        const double left = Map().ViewLeft, top = Map().ViewTop;
        nvs::MessageSink::ClearRecorded();
        way.command();
        EXPECT_EQ(Census(), before);
        EXPECT_EQ(Map().ViewLeft, left);
        EXPECT_EQ(Map().ViewTop, top);
        const QStringList said = nvs::MessageSink::RecordedTexts();
        ASSERT_EQ(said.size(), 1) << said.join("|").toStdString();
        EXPECT_TRUE(said[0].contains(way.path)) << said[0].toStdString();
        // Said beside the path, whose folder may be named so too.
        EXPECT_TRUE(QString(said[0]).remove(way.path).contains("empty")) << said[0].toStdString();
    }
}

}  // namespace
