#pragma once
// A failure of the host itself (a file, a device, a missing program, a bad setting),
// with a message that names the thing and what to do. Every layer of the host may throw
// it; the process reports it in one line.

#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::pc {

struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A name as a message gives it (a file's, or a value from the command line): quoted as
// the shell quotes it, 'NAME', or $'NAME' with escapes where it holds a control byte,
// a C1 control character or bytes that are not UTF-8. The message stays one line, no
// escape sequence reaches the terminal, and pasted into a shell either form gives the
// name back. Every message that names a file names it through this.
std::string shell_quoted(std::string_view name);

// A word of a command the user may type (the program as it was started): as it is where
// the shell takes it so, else quoted.
std::string command_word(std::string_view word);

}  // namespace platform::pc
