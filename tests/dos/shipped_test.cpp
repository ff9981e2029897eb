// The shipped DOS files in DOSBox: each runs to its end and hands DOS back to the
// batch file with its exit status; with too little memory trails ends with its
// run-time error and intro refuses to start; intro gives back vector 8 and the timer so
// that DOS's clock runs on.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/dos/dosbox_session.h"
#include "tests/support/process.h"

namespace dos_test {
namespace {

TEST(DosShippedTest, FlagAndTrailsRunToTheirEndAndReturnToTheBatch) {
    DosboxSession session;
    session.files = {shipped("flag.com"), shipped("trails.com")};
    session.commands = {"flag.com", record_errorlevel("flag", 0), "trails.com", record_errorlevel("trails", 0),
                        "echo batch went on >> RESULTS.TXT"};
    Dosbox run(session);
    ASSERT_TRUE(run.finish()) << run.output();
    EXPECT_EQ(test_support::read_file(run.drive() + "/RESULTS.TXT"),
              "flag errorlevel 0\r\ntrails errorlevel 0\r\nbatch went on\r\n");
}

// LOADFIX takes memory before the program loads. trails, 500 KB lower: one of its frames
// fits in what is left, not both, so it ends with its run-time error. intro, pushed up
// past segment 0x6000 by 400 KB: its back buffer would overlap its own image, so it says
// so and ends with DOS's code for too little memory.
TEST(DosShippedTest, TooLittleMemoryEndsWithTheProgramsMessageAndCode) {
    struct Case {
        std::string program;
        std::string loadfix_kb;
        int errorlevel;
        std::string said;  // a pattern of its whole output
    };
    const std::vector<Case> cases{
        {"trails", "500", 203, "Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n"},
        {"intro", "400", 8, "Not enough memory\\.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        DosboxSession session;
        session.files = {shipped(c.program + ".com")};
        session.commands = {"loadfix -" + c.loadfix_kb, c.program + ".com > OUTPUT.TXT",
                            record_errorlevel(c.program, c.errorlevel), "loadfix -f"};
        Dosbox run(session);
        ASSERT_TRUE(run.finish()) << run.output();
        const std::string output = test_support::read_file(run.drive() + "/OUTPUT.TXT");
        EXPECT_TRUE(std::regex_match(output, std::regex(c.said))) << output;
        EXPECT_EQ(test_support::read_file(run.drive() + "/RESULTS.TXT"),
                  c.program + " errorlevel " + std::to_string(c.errorlevel) + "\r\n");
    }
}

struct TimerReport {
    std::string vector;
    int largest_count = -1;
    int clock_ticks = -1;
};

TimerReport timer_report(const std::string& path) {
    const std::string text = test_support::read_file(path);
    std::smatch m;
    TimerReport report;
    if (std::regex_search(text, m, std::regex("vector 8: ([0-9A-F]{4}:[0-9A-F]{4})"))) report.vector = m[1];
    if (std::regex_search(text, m, std::regex("timer count: up to ([0-9]+)"))) report.largest_count = std::stoi(m[1]);
    if (std::regex_search(text, m, std::regex("clock ticks in 20 refreshes: ([0-9]+)")))
        report.clock_ticks = std::stoi(m[1]);
    return report;
}

// veccheck, run before and after intro, reads vector 8, the timer's count and the BIOS
// clock: the vector is as found, the timer runs at divisor 59659 (its count never
// above it) and the clock advances, about 20 ticks a second.
TEST(DosShippedTest, IntroRunsToItsEndAndLeavesVector8AndTheClockRunning) {
    DosboxSession session;
    session.files = {shipped("intro.com"), shipped("veccheck.com")};
    session.cycles = 60000;
    session.commands = {"veccheck > BEFORE.TXT", "intro.com", record_errorlevel("intro", 0), "veccheck > AFTER.TXT"};
    Dosbox run(session);
    ASSERT_TRUE(run.finish()) << run.output();
    EXPECT_EQ(test_support::read_file(run.drive() + "/RESULTS.TXT"), "intro errorlevel 0\r\n");
    const TimerReport before = timer_report(run.drive() + "/BEFORE.TXT");
    const TimerReport after = timer_report(run.drive() + "/AFTER.TXT");
    ASSERT_FALSE(before.vector.empty()) << test_support::read_file(run.drive() + "/BEFORE.TXT");
    EXPECT_EQ(after.vector, before.vector);
    EXPECT_GT(after.largest_count, 59000);
    EXPECT_LE(after.largest_count, 59659);
    EXPECT_GE(after.clock_ticks, 3);
}

}  // namespace
}  // namespace dos_test
