// The names in the host's messages: quoted as the shell quotes them, so that a message
// stays one line, no escape sequence reaches the terminal, and the shell gives the name
// back.

#include "platform/machine/host_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

using platform::pc::command_word;
using platform::pc::shell_quoted;

TEST(HostError, NamesAreQuotedAsTheShellQuotesThemAndTheShellGivesThemBack) {
    struct Case {
        std::string name;
        std::string quoted;
    };
    const std::vector<Case> cases{
        {"a.png", "'a.png'"},
        {"", "''"},
        {"my file's.wav", "'my file'\\''s.wav'"},
        {"back\\slash", "'back\\slash'"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5", "'caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5'"},  // UTF-8 as it is
        {"a\nb", "$'a\\nb'"},
        {"\x1b]0;title\a\x1b[2J", "$'\\e]0;title\\a\\e[2J'"},
        {"tab\there\r", "$'tab\\there\\r'"},
        {"it's\\\x7f", "$'it\\'s\\\\\\x7f'"},
        {"\x01\x1f", "$'\\x01\\x1f'"},
        {"\xc2\x9b"
         "31m",
         "$'\\xc2\\x9b31m'"},                             // C1's CSI, in UTF-8
        {"\xff\xc3(", "$'\\xff\\xc3('"},                  // not UTF-8
        {"\xed\xa0\x80", "$'\\xed\\xa0\\x80'"},           // a surrogate
        {"\xe0\x80\xaf", "$'\\xe0\\x80\\xaf'"},           // an overlong '/'
        {"\xf4\x90\x80\x80", "$'\\xf4\\x90\\x80\\x80'"},  // past U+10FFFF
        {"\xe2\x82", "$'\\xe2\\x82'"},                    // cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shell_quoted(c.name), c.quoted) << c.name;
        const auto echoed = test_support::run(test_support::Child({"bash", "-c", "printf %s " + shell_quoted(c.name)}));
        EXPECT_EQ(echoed.out, c.name) << c.quoted;
    }
}

TEST(HostError, ACommandWordIsQuotedOnlyWhereTheShellNeedsIt) {
    EXPECT_EQ(command_word("./run.sh"), "./run.sh");
    EXPECT_EQ(command_word("build/test/flag/flag"), "build/test/flag/flag");
    EXPECT_EQ(command_word("/opt/my pc/run.sh"), "'/opt/my pc/run.sh'");
    EXPECT_EQ(command_word("~/run.sh"), "'~/run.sh'");
    EXPECT_EQ(command_word("a\nb"), "$'a\\nb'");
}

}  // namespace
