// The flight count (bench/dos_flight_count) on the shipped intro.com: it runs the file
// to the end of its flight and finds the passes the host's flight makes.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "intro/intro.h"
#include "tests/dos/dosbox_session.h"
#include "tests/support/program_run.h"

namespace dos_test {
namespace {

TEST(DosFlightCount, FindsTheHostsPassesInTheShippedFile) {
    if (!std::filesystem::exists(DOS_FLIGHT_COUNT)) GTEST_SKIP() << "the benchmarks are not built (PC_BUILD_BENCH)";
    const test_support::ProgramRun run =
        test_support::run_program(DOS_FLIGHT_COUNT, {shipped("intro.com"), shipped("intro.elf"), "27000"}, false);
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    std::smatch found;
    ASSERT_TRUE(std::regex_search(run.standard_output, found, std::regex(R"(cycles +27000: +(\d+) passes)")))
        << run.standard_output;
    EXPECT_EQ(std::stoi(found[1]), intro::flight_passes);
    // The count by function names the functions from the program's symbols.
    EXPECT_NE(run.standard_output.find("fill_triangle_16"), std::string::npos) << run.standard_output;
}

}  // namespace
}  // namespace dos_test
