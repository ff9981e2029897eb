// The programs' list is written once, in platform/programs.h. The executables and the
// page's table take their names from it in C++; run.sh, the scripts and the page's
// script cannot, so their lists are kept equal to it here.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/programs.h"
#include "tests/support/process.h"

namespace {

std::vector<std::string> the_list() { return {std::begin(platform::program_names), std::end(platform::program_names)}; }

// Every list of programs in a script's text: two or more of their names in one line with
// nothing but spaces, punctuation and "or" between them ("programs=(intro flag trails)",
// "intro | flag | trails)", ["intro", "flag", "trails"], "intro, flag or trails"), each
// as its names. A name the list does not hold ends a list, as any other word does.
std::vector<std::vector<std::string>> lists_in(const std::string& text) {
    std::string names;
    for (const std::string& name : the_list()) names += (names.empty() ? "" : "|") + name;
    const std::string between = R"((?:[\s|,()\[\]"'^$]|\bor\b)+)";
    const std::regex list("\\b(?:" + names + ")\\b(?:" + between + "\\b(?:" + names + ")\\b)+");
    const std::regex name("\\b(?:" + names + ")\\b");
    std::vector<std::vector<std::string>> lists;
    for (std::sregex_iterator found(text.begin(), text.end(), list), end; found != end; ++found) {
        const std::string words = found->str();
        std::vector<std::string>& one = lists.emplace_back();
        for (std::sregex_iterator word(words.begin(), words.end(), name); word != end; ++word)
            one.push_back(word->str());
    }
    return lists;
}

TEST(ProgramList, RunShTheScriptsAndThePageListTheProgramsAsTheCppListDoes) {
    for (const char* file : {"run.sh", "scripts/lib.sh", "scripts/build-dos", "scripts/release",
                             "scripts/make-readme-images", "web/page.js"}) {
        SCOPED_TRACE(file);
        const auto lists = lists_in(test_support::read_file(std::string(SOURCE_DIR) + "/" + file));
        ASSERT_FALSE(lists.empty()) << "no list of the programs found";
        for (const auto& list : lists) EXPECT_EQ(list, the_list());
    }
}

// The reader finds the lists in the forms the scripts write them, and a list that lacks
// a program, or holds one by another name, is not the list.
TEST(ProgramList, TheListsAreFoundInTheFormsTheScriptsWrite) {
    const std::vector<std::string> all = the_list();
    const std::vector<std::vector<std::string>> one_list{all};
    const std::string words = all[0] + " " + all[1] + " " + all[2];
    EXPECT_EQ(lists_in("programs=(" + words + ")\n"), one_list);
    EXPECT_EQ(lists_in("  " + all[0] + " | " + all[1] + " | " + all[2] + ") program=$1 ;;"), one_list);
    EXPECT_EQ(lists_in("=~ ^(" + all[0] + "|" + all[1] + "|" + all[2] + ")$ ]]"), one_list);
    EXPECT_EQ(lists_in("const programs = [\"" + all[0] + "\", \"" + all[1] + "\", \"" + all[2] + "\"];"), one_list);
    EXPECT_EQ(lists_in("name " + all[0] + ", " + all[1] + " or " + all[2] + " (or none)"), one_list);
    EXPECT_EQ(lists_in("(" + all[1] + " and " + all[2] + " never write to it)"),
              (std::vector<std::vector<std::string>>{}));
    EXPECT_EQ(lists_in("programs=(" + all[0] + " " + all[1] + "s " + all[2] + ")"),
              (std::vector<std::vector<std::string>>{}));
    EXPECT_EQ(lists_in("programs=(" + all[0] + " " + all[1] + ")").at(0), (std::vector<std::string>{all[0], all[1]}));
}

// Each executable is built under the list's name and calls itself by it.
TEST(ProgramList, EachExecutableHasTheNameTheListGivesIt) {
    const std::vector<std::string> binaries{INTRO_BINARY, FLAG_BINARY, TRAILS_BINARY};
    ASSERT_EQ(binaries.size(), the_list().size());
    for (size_t i = 0; i < binaries.size(); ++i) {
        EXPECT_EQ(std::filesystem::path(binaries[i]).filename(), the_list()[i]);
        const auto version = test_support::run(test_support::Child({binaries[i], "--version"}));
        EXPECT_EQ(version.out.substr(0, version.out.find(' ')), the_list()[i]);
    }
}

}  // namespace
