#pragma once
// The file of one capture, and the rules every capture keeps with the path it is given:
//
// - A regular file (or a name that does not exist yet) is written under a temporary
//   name beside it and renamed over it only when the capture is complete, so a run that
//   fails, or never starts, leaves whatever was there untouched. Only that temporary
//   file, which this run made, is ever removed. A symbolic link, even one that dangles,
//   is followed to the file it names, and that file is the one replaced; nothing is made
//   or replaced under /dev or /proc.
// - Anything else (a pipe, a terminal, a device, and "-" for standard output) is written
//   in place, in order, and never removed. Such a target may not be able to go back to
//   its start: can_rewrite_start() says whether a header can be completed afterwards,
//   at the capture's own start, leaving the file's offset where the capture ends.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace platform::pc::capture {

class CaptureFile {
public:
    // Opens the file for option (the name in messages, "--log"); throws HostError naming
    // both when it cannot be written.
    CaptureFile(const char* option, const std::string& path);
    // Without finish(), discards what was written.
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // The open descriptor, for another program to write the target in place (the
    // encoder's standard output); -1 once finished or discarded.
    int descriptor() const { return fd_; }
    // Buffered; a write that fails, or that a stopped run gives up on, fails finish().
    void write(const void* data, size_t bytes);
    // Hands what is buffered to the file now, for a reader that follows it as it grows.
    void flush();
    // The target is written in place, in order (a pipe, a device, standard output), not
    // under a temporary name.
    bool in_place() const { return temporary_.empty(); }
    // The first bytes can be written again (a header completed at the end).
    bool can_rewrite_start() const { return can_rewrite_start_; }
    // Writes bytes over the start of the file; only where can_rewrite_start().
    void rewrite_start(const void* data, size_t bytes);

    // The file written to until finish(), for another program to write (the encoder):
    // the temporary file's name in the folder folder_descriptor() holds open (AT_FDCWD:
    // the working folder); empty for a target written in place.
    const std::string& temporary_name() const { return temporary_; }
    int folder_descriptor() const { return folder_fd_; }

    // Completes the file: closes it and, for a regular file, renames it into place.
    // Throws HostError (and discards) when anything written did not reach it, and
    // CaptureCutShort when a stopped run gave up on a reader that did not read.
    void finish();
    // Gives the file up: a temporary file is removed, a target written in place left as it is.
    void discard();

private:
    int open_beside(const struct stat* existing);
    void find_start(int fd);
    void put(const void* data, size_t bytes);
    void failed(int error);
    std::string discard_and_tell();
    void forget_temporary();

    std::string option_;
    std::string path_;          // as given
    int folder_fd_ = -1;        // the folder of the real file the temporary one replaces, or AT_FDCWD
    std::string shown_folder_;  // that folder as messages name it
    std::string target_name_;   // the real file's name in it
    std::string temporary_;     // the temporary file's name in it; empty for a target written in place
    int leftover_note_ = -1;    // the temporary file's note for a signal that ends the run (leftovers.h)
    int fd_ = -1;
    std::vector<char> buffer_;
    bool can_rewrite_start_ = false;
    long start_ = 0;  // where this capture's bytes start in a target written in place
    mode_t replaced_mode_ = 0;
    uid_t replaced_owner_ = 0;
    gid_t replaced_group_ = 0;
    bool replaces_existing_ = false;
    static constexpr int unknown_error = -1;
    int write_error_ = 0;        // the errno of the first write that failed, or unknown_error
    bool gave_up_ = false;       // a stopped run gave up waiting for the reader
    bool owns_claimed_ = false;  // the target is an empty file this run made to claim it
};

// Two captures may not share one file. Each entry is an option and its path ("-" is
// standard output); gives a message naming the two where two name the same file (the
// same device and inode, or for files not made yet the same resolved path), else empty.
std::string shared_capture_file(const std::vector<std::pair<std::string, std::string>>& captures);

// The system's reason for a failed open or write (errno's text), with what to do where
// that is clear.
std::string failure_reason(int error);

// The path names the program's standard output ("-", /dev/stdout or the very file
// standard output goes to), so the console should write elsewhere.
bool is_standard_output(const std::string& path);

// Marks a file this run created empty to claim its name (the default recording): a
// capture that fails removes it, while it is still empty.
void note_claimed_file(int fd);

}  // namespace platform::pc::capture
