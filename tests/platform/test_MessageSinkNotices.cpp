// Keyed notices, counted as the boxes the user would see: one box per lasting condition, its
// text brought up to date by a repeated report, gone when the condition is withdrawn.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>

#include <string>
#include <vector>

#include "platform/MessageSink.h"

namespace {

// One step: a report (key and text) or the withdrawal of a key; then the boxes standing and
// how many boxes were made in all (each one recorded once, when it opens).
struct Step {
    enum { Report, Withdraw } what;
    const char* key;
    const char* text;
    QStringList boxes;
    int made;
};

struct NoticeCase {
    const char* name;
    std::vector<Step> steps;
};

class Notices : public ::testing::TestWithParam<NoticeCase> {
protected:
    void SetUp() override { nvs::MessageSink::ClearRecorded(); }
    void TearDown() override { nvs::MessageSink::ClearRecorded(); }
};

TEST_P(Notices, OneBoxPerConditionWhileItLasts) {
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& s = GetParam().steps[i];
        SCOPED_TRACE(i);
        if (s.what == Step::Report)
            nvs::MessageSink::NotifyOnce(QString::fromLatin1(s.key), QString::fromLatin1(s.text));
        else
            nvs::MessageSink::Withdraw(QString::fromLatin1(s.key));
        // Let a closed box go the way it goes on screen.
        QTest::qWait(1);
        QStringList boxes = nvs::MessageSink::NoticeBoxes();
        boxes.sort();
        EXPECT_EQ(boxes, s.boxes) << boxes.join("|").toStdString();
        // A repeated report changes the text of the box standing; it makes no new one.
        EXPECT_EQ(nvs::MessageSink::Recorded().size(), s.made);
    }
}

const NoticeCase kCases[] = {
    {"RepeatedReportKeepsOneBoxWithTheNewestText",
     {{Step::Report, "boat-1", "Boat 1 is idle!", {"Boat 1 is idle!"}, 1},
      {Step::Report, "boat-1", "Boat 1 is idle!", {"Boat 1 is idle!"}, 1},
      {Step::Report, "boat-1", "Boat 1 was lost: hang-up", {"Boat 1 was lost: hang-up"}, 1}}},
    {"TwoBoatsTwoBoxes",
     {{Step::Report, "boat-1", "Boat 1 is idle!", {"Boat 1 is idle!"}, 1},
      {Step::Report, "boat-2", "Boat 2 is idle!", {"Boat 1 is idle!", "Boat 2 is idle!"}, 2},
      {Step::Report, "boat-2", "Boat 2 is idle!", {"Boat 1 is idle!", "Boat 2 is idle!"}, 2},
      {Step::Withdraw, "boat-1", "", {"Boat 2 is idle!"}, 2}}},
    {"SilentAgainAfterReturningIsOneBoxAgain",
     {{Step::Report, "boat-1", "Boat 1 is idle!", {"Boat 1 is idle!"}, 1},
      {Step::Withdraw, "boat-1", "", {}, 1},
      {Step::Report, "boat-1", "Boat 1 is idle!", {"Boat 1 is idle!"}, 2},
      {Step::Report, "boat-1", "Boat 1 is idle!", {"Boat 1 is idle!"}, 2},
      {Step::Withdraw, "boat-1", "", {}, 2},
      {Step::Withdraw, "boat-1", "", {}, 2}}},
};

INSTANTIATE_TEST_SUITE_P(Table, Notices, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
