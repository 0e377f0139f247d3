// The process set-up around the application object: a closed socket's peer never kills the
// process, numbers are read and written with a '.' whatever the desktop's locale, and the
// Windows font names resolve to their Debian equivalents everywhere in Qt.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>
#include <stdexcept>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Application.h"
#include "platform/MessageSink.h"

namespace {

TEST(ProcessSetup, BrokenPipesAreErrorsNotSignals) {
    std::signal(SIGPIPE, SIG_DFL);
    nvs::PrepareProcess();
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

// A survey file that grows past a file-size limit (a full quota) gets a failed write, which the
// writer handles, instead of the signal that would end the program.
TEST(ProcessSetup, FileSizeLimitIsAnErrorNotASignal) {
    std::signal(SIGXFSZ, SIG_DFL);
    nvs::PrepareProcess();
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST(ProcessSetup, NumbersAreCFormattedAfterTheApplicationObject) {
    // Qt's application object takes the environment's locale; here a UTF-8 locale stands in
    // for a desktop set to a language with a decimal comma.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) std::setlocale(LC_ALL, "");
    nvs::AfterApplicationCreated();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", 41.5);
    EXPECT_STREQ(text, "41.500");
    double read = 0;
    ASSERT_EQ(std::sscanf("29.125", "%lf", &read), 1);
    EXPECT_EQ(read, 29.125);
    std::setlocale(LC_ALL, before.c_str());
}

TEST(ProcessSetup, WindowsFontNamesResolveInQt) {
    nvs::AfterApplicationCreated();
    const QStringList substitutes = QFont::substitutes("Tahoma");
    EXPECT_TRUE(substitutes.contains("DejaVu Sans", Qt::CaseInsensitive)) << substitutes.join(",").toStdString();
    EXPECT_TRUE(QFont::substitutes("Consolas").contains("DejaVu Sans Mono", Qt::CaseInsensitive));
}

}  // namespace

namespace {

// A handler that throws inside the event loop: the message is shown once through the sink and
// the loop goes on delivering the next events.
TEST(ApplicationEvents, AnExceptionFromAHandlerIsShownAndTheLoopGoesOn) {
    nvs::MessageSink::ClearRecorded();
    QTimer thrower;
    thrower.setSingleShot(true);
    QObject::connect(&thrower, &QTimer::timeout, [] { throw std::runtime_error("handler failed"); });
    bool later = false;
    QTimer::singleShot(30, [&] { later = true; });
    thrower.start(0);
    QElapsedTimer clock;
    clock.start();
    while (!later && clock.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(later) << "the loop went on after the exception";
    EXPECT_EQ(nvs::MessageSink::RecordedTexts().count(QStringLiteral("handler failed")), 1)
        << nvs::MessageSink::RecordedTexts().join("|").toStdString();
}

}  // namespace
