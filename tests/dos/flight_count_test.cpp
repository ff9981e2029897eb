// The flight count (bench/dos_flight_count) on the shipped intro.com: it runs the file
// to the end of its flight and finds the passes the host's flight makes, and its two
// ways of counting, by translated block and instruction by instruction, agree.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "intro/intro.h"
#include "tests/dos/dosbox_session.h"
#include "tests/support/program_run.h"

namespace dos_test {
namespace {

// The speed line of one cycles figure: passes, instructions a pass, ticks a pass.
struct SpeedLine {
    int passes = 0;
    double instructions_a_pass = 0;
    std::string ticks_a_pass;
};

SpeedLine count_flight(const std::vector<std::string>& options, const std::string& cycles) {
    std::vector<std::string> args = options;
    for (const std::string& file : {shipped("intro.com"), shipped("intro.elf"), cycles}) args.push_back(file);
    const test_support::ProgramRun run = test_support::run_program(DOS_FLIGHT_COUNT, args, false);
    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    std::smatch found;
    const std::regex line("cycles +" + cycles +
                          R"(: +(\d+) passes in .*, +(\d+) instructions a pass, +([0-9.]+) ticks a pass)");
    if (!std::regex_search(run.standard_output, found, line)) {
        ADD_FAILURE() << run.standard_output << run.standard_error;
        return {};
    }
    // The count by function names the functions from the program's symbols, demangled.
    EXPECT_NE(run.standard_output.find("intro::intro_main()"), std::string::npos) << run.standard_output;
    return {std::stoi(found[1]), std::stod(found[2]), found[3]};
}

class DosFlightCount : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(DOS_FLIGHT_COUNT)) GTEST_SKIP() << "the benchmarks are not built (PC_BUILD_BENCH)";
    }
};

TEST_F(DosFlightCount, FindsTheHostsPassesInTheShippedFile) {
    EXPECT_EQ(count_flight({}, "27000").passes, intro::flight_passes);
}

// A stretch of the flight at 3000 cycles, where the music timer's ticks, which the two
// ways deliver a few instructions apart, weigh most.
TEST_F(DosFlightCount, CountsByBlockAndByInstructionAgree) {
    const SpeedLine by_block = count_flight({"--passes", "40"}, "3000");
    const SpeedLine exact = count_flight({"--exact", "--passes", "40"}, "3000");
    EXPECT_EQ(by_block.passes, 40);
    EXPECT_EQ(exact.passes, 40);
    EXPECT_EQ(exact.ticks_a_pass, by_block.ticks_a_pass);
    EXPECT_NEAR(exact.instructions_a_pass, by_block.instructions_a_pass, by_block.instructions_a_pass * 0.0005);
    EXPECT_GT(exact.instructions_a_pass, 0);
}

// A figure of cycles that is no whole number from 1 to 1 000 000 (the script's options,
// handed on) gets the usage, not a division by zero.
TEST_F(DosFlightCount, RefusesACyclesFigureOutsideItsRange) {
    for (const char* cycles : {"0", "--help", "10000x", "-3000", "1000001"}) {
        const test_support::ProgramRun run =
            test_support::run_program(DOS_FLIGHT_COUNT, {shipped("intro.com"), shipped("intro.elf"), cycles}, false);
        EXPECT_EQ(run.exit_status, 2) << cycles;
        EXPECT_NE(run.standard_error.find("usage: dos_flight_count"), std::string::npos) << cycles;
    }
}

}  // namespace
}  // namespace dos_test
