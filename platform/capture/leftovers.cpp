/*
 * Keeps two fixed tables, one of file names and one of child process ids, which ordinary code
 * fills and empties and remove_leftovers works through at the end. A slot is free while its atomic
 * holds null or 0, so no lock is taken. Names are allocated when noted and freed when forgotten,
 * not during the removal.
 */
#include "platform/capture/leftovers.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform::pc::capture {
namespace {

// A note is in use while it holds a name, which is set last and taken back first, so
// that a handler that comes between two steps sees a whole note or none.
struct FileNote {
    std::atomic<char*> name{nullptr};
    int folder_fd = AT_FDCWD;
    bool only_while_empty = false;
};
static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

std::array<FileNote, 64> file_notes;
std::array<std::atomic<pid_t>, 8> process_notes{};

bool still_empty(int folder_fd, const char* name) {
    struct stat info {};
    // A failed fstatat counts as not empty, so the file is then left alone.
    return fstatat(folder_fd, name, &info, 0) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

}  // namespace

SignalsHeldOff::SignalsHeldOff() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
}

SignalsHeldOff::~SignalsHeldOff() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

int note_leftover_file(int folder_fd, const std::string& name, bool only_while_empty) {
    for (size_t i = 0; i < file_notes.size(); ++i) {
        FileNote& note = file_notes[i];
        if (note.name.load() != nullptr) continue;
        char* copy = new char[name.size() + 1];
        std::memcpy(copy, name.c_str(), name.size() + 1);
        note.folder_fd = folder_fd;
        note.only_while_empty = only_while_empty;
        note.name.store(copy);
        return static_cast<int>(i);
    }
    return -1;
}

void forget_leftover_file(int note) {
    // The exchange empties the slot before the name is freed, so a handler arriving in between
    // finds null, not freed memory. The -1 of a full table is ignored.
    if (note >= 0) delete[] file_notes[static_cast<size_t>(note)].name.exchange(nullptr);
}

void note_leftover_process(pid_t pid) {
    for (auto& note : process_notes) {
        // Set again for each slot, since a failed exchange overwrites it with the pid found there.
        pid_t none = 0;
        if (note.compare_exchange_strong(none, pid)) return;
    }
}

void forget_leftover_process(pid_t pid) {
    for (auto& note : process_notes) {
        pid_t noted = pid;
        note.compare_exchange_strong(noted, 0);
    }
}

void remove_leftovers() noexcept {
    for (auto& note : process_notes) {
        const pid_t pid = note.exchange(0);
        // 0 marks a free slot, and kill would take 0 or a negative number as a group of processes.
        if (pid <= 0) continue;
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    for (auto& note : file_notes) {
        const char* name = note.name.load();
        if (name && (!note.only_while_empty || still_empty(note.folder_fd, name))) unlinkat(note.folder_fd, name, 0);
    }
}

}  // namespace platform::pc::capture
