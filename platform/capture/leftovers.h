#pragma once
// What a run leaves behind that a signal ending the process at once must remove: the
// temporary files of captures not yet complete, each a name in a folder held open, and
// the encoders started to write them, which are ended and waited for first, so that
// none writes a file after it is removed. Kept ready for a signal handler, which may
// call only async-signal-safe functions: a fixed table of names copied up front.

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace platform::pc::capture {

// Holds off every signal on this thread while in scope, so that a signal's handler never
// comes between a note below and the file made (the process started) that it notes.
class SignalsHeldOff {
public:
    SignalsHeldOff();
    ~SignalsHeldOff();
    SignalsHeldOff(const SignalsHeldOff&) = delete;
    SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

private:
    sigset_t previous_;
};

// Notes a file this run is about to make (and forgets it again where it could not),
// name in the folder folder_fd (open until the note is forgotten, or AT_FDCWD); one
// noted only while empty is removed only where it still is. Gives the note's number
// for forget_leftover_file, or -1 where the table is full (it holds many more than a
// run's captures make at once).
int note_leftover_file(int folder_fd, const std::string& name, bool only_while_empty = false);
void forget_leftover_file(int note);

// Notes a child process this run has just started; forgotten before it is waited for,
// while its process id still cannot be another's.
void note_leftover_process(pid_t pid);
void forget_leftover_process(pid_t pid);

// For a signal handler that ends the process: ends each noted process and waits for it,
// then removes each noted file. Async-signal-safe; meant for the main thread, the one
// that makes and forgets the notes.
void remove_leftovers() noexcept;

}  // namespace platform::pc::capture
