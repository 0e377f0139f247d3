// Exception reporting of the event delivery, visual styles, fonts and the tick count.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <stdexcept>
#include <thread>

#include "platform/Application.h"
#include "platform/Fonts.h"
#include "platform/MessageSink.h"
#include "platform/SilentAbort.h"
#include "platform/TickCount.h"
#include "platform/VisualStyles.h"

namespace {

// Four independent tests call the platform services directly and compare the results with fixed
// tables. The first two share the process-wide message record, so each clears it before reading it
// and again at the end. The style test also changes the look of the running application, and its
// last, failing request puts the default back.
TEST(EventDelivery, ExceptionsAreShownOnceAndSilentAbortIsDropped) {
    struct Case { const char* name; std::function<void()> thrower; QStringList shown; };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("Port COM3 cannot be opened"); },
         {"Port COM3 cannot be opened"}},
        {"silent abort", [] { throw nvs::SilentAbort(); }, {}},
        {"value of unknown type", [] { throw 42; }, {"Unknown error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nvs::MessageSink::ClearRecorded();
        // The throw skips the `return true`, so the false result can only come from the delivery
        // having caught the exception.
        const bool result = nvs::DeliverReportingErrors([&] {
            c.thrower();
            return true;
        });
        EXPECT_FALSE(result);
        EXPECT_EQ(nvs::MessageSink::RecordedTexts(), c.shown);
    }
    // Drops the "Unknown error" left by the last case, which would fail the emptiness check below.
    nvs::MessageSink::ClearRecorded();
    EXPECT_TRUE(nvs::DeliverReportingErrors([] { return true; }));
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());
}

TEST(VisualStyles, TableAndLookup) {
    const QStringList names = nvs::VisualStyleNames();
    EXPECT_EQ(names.size(), 35);
    EXPECT_TRUE(names.contains("Light"));
    EXPECT_TRUE(names.contains("Windows10 SlateGray"));
    EXPECT_FALSE(names.contains(nvs::kDefaultStyleName));

    nvs::MessageSink::ClearRecorded();
    // Lookup ignores case, and the current name is reported in the table's spelling: "light" gives
    // "Light".
    EXPECT_TRUE(nvs::ApplyVisualStyle("light"));
    EXPECT_EQ(nvs::CurrentVisualStyle(), "Light");
    EXPECT_TRUE(nvs::ApplyVisualStyle("WINDOWS10 DARK"));
    EXPECT_EQ(nvs::CurrentVisualStyle(), "Windows10 Dark");
    // Lightness runs from 0 to 255, so a value below 100 shows that the dark palette reached the
    // whole application.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 100);
    EXPECT_TRUE(nvs::MessageSink::RecordedTexts().isEmpty());

    // The Turkish dotless i does not fold to i.
    EXPECT_FALSE(nvs::VisualStyleExists(QString::fromUtf8("L\xC4\xB1ght")));
    // The existence query above records nothing, so this failed request accounts for the single
    // message expected.
    EXPECT_FALSE(nvs::ApplyVisualStyle("Neon"));
    EXPECT_EQ(nvs::MessageSink::RecordedTexts(), QStringList{"Style 'Neon' not found"});
    EXPECT_EQ(nvs::MessageSink::Recorded().first().kind, nvs::MessageKind::Error);
    EXPECT_EQ(nvs::CurrentVisualStyle(), QString()) << "the default look is back";
    nvs::MessageSink::ClearRecorded();
}

TEST(Fonts, WindowsNamesMapToDebianFonts) {
    struct Case { const char* windows; const char* family; };
    // "Arial Black" shares Arial's family and differs by the bold flag checked below; "Courier
    // New" passes through unchanged.
    const Case cases[] = {{"Arial", "Liberation Sans"}, {"Arial Black", "Liberation Sans"},
                          {"Tahoma", "DejaVu Sans"}, {"Consolas", "DejaVu Sans Mono"},
                          {"consolas", "DejaVu Sans Mono"}, {"Courier New", "Courier New"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(nvs::MappedFontFamily(c.windows), c.family);
    }
    EXPECT_TRUE(nvs::WindowsFont("Arial Black", 12).bold());
    EXPECT_FALSE(nvs::WindowsFont("Arial", 12).bold());
    EXPECT_EQ(nvs::WindowsFont("Arial", 12).pixelSize(), 16) << "12 pt at 96 DPI";
    // 40 * 96 / 72 = 53.33, which becomes 53 whole pixels.
    EXPECT_EQ(nvs::WindowsFont("Arial", 40).pixelSize(), 53);
}

TEST(TickCount, IsMonotonicMilliseconds) {
    const uint64_t a = nvs::TickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const uint64_t b = nvs::TickCount();
    EXPECT_GE(b - a, 30u);
    // Also catches a clock running backwards: the unsigned difference would wrap to a huge value
    // and pass the lower bound.
    EXPECT_LT(b - a, 2000u);
}

}  // namespace
