#include "platform/capture/capture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/capture/leftovers.h"
#include "platform/capture/stop_wait.h"
#include "platform/machine/host_error.h"

namespace platform::pc::capture {
namespace {

constexpr size_t buffer_bytes = 1 << 16;

struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

std::vector<FileId>& claimed_files() {
    static std::vector<FileId> files;
    return files;
}

FileId id_of(const struct stat& info) { return {info.st_dev, info.st_ino}; }

bool standard_output_id(FileId& id) {
    struct stat info {};
    if (fstat(STDOUT_FILENO, &info) != 0) return false;
    id = id_of(info);
    return true;
}

bool is_standard_output_file(const struct stat& info) {
    FileId out;
    return standard_output_id(out) && out == id_of(info);
}

[[noreturn]] void cannot_write(const std::string& option, const std::string& path, const std::string& why) {
    throw HostError("cannot write " + option + " file " + shell_quoted(path) + ": " + why);
}

// The file a path names once every symbolic link in it is followed, even where the last
// link dangles (its target is then the file to make); the path itself where it is no link.
std::string final_target(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string link(static_cast<size_t>(info.st_size) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<size_t>(length) >= link.size()) return path;
        link.resize(static_cast<size_t>(length));
        const std::filesystem::path given(path);
        path = link.front() == '/' || !given.has_parent_path() ? link : (given.parent_path() / link).string();
    }
    return path;
}

// /dev and /proc hold devices and the system's own files, never a capture's: nothing is
// made or renamed there (/dev/shm, memory for files of one's own, excepted).
bool is_system_folder(const std::string& folder) {
    auto within = [&](const std::string& root) { return folder == root || folder.starts_with(root + "/"); };
    return (within("/dev") && !within("/dev/shm")) || within("/proc");
}

// The folder as messages show it: resolved where it can be, as given where it cannot (a
// folder deeper than a path can name).
std::string shown_folder(const std::string& folder) {
    char resolved[PATH_MAX];
    return realpath(folder.c_str(), resolved) ? resolved : folder;
}

size_t longest_name(int folder_fd) {
    const long longest = folder_fd == AT_FDCWD ? pathconf(".", _PC_NAME_MAX) : fpathconf(folder_fd, _PC_NAME_MAX);
    return longest > 0 ? static_cast<size_t>(longest) : NAME_MAX;
}

uint32_t fnv1a(const std::string& text) {
    uint32_t hash = 2166136261u;
    for (const char c : text) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return hash;
}

// The hidden name of a temporary file for name: ".NAME-PID-N.part", or, where that would
// be longer than the folder takes, NAME cut short (at a character's start) and marked
// with a hash of the whole name, so that every name that fits has a temporary that fits.
std::string temporary_name(size_t room, const std::string& name, int n) {
    const std::string tail = "-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".part";
    if (1 + name.size() + tail.size() <= room) return "." + name + tail;
    char mark[10];
    std::snprintf(mark, sizeof mark, "~%08x", fnv1a(name));
    const size_t fixed = 1 + std::strlen(mark) + tail.size();
    size_t kept = room > fixed ? std::min(room - fixed, name.size()) : 0;
    while (kept > 0 && (static_cast<uint8_t>(name[kept]) & 0xC0) == 0x80) --kept;
    return "." + name.substr(0, kept) + mark + tail;
}

// A new file beside target that no one else has, noted as a leftover for a signal that
// ends the run at once; -1 with errno where none can be made.
int create_temporary(int folder_fd, const std::string& name, std::string& temporary, int& note) {
    const size_t room = longest_name(folder_fd);
    for (int n = 0;; ++n) {
        temporary = temporary_name(room, name, n);
        const SignalsHeldOff held_off;
        note = note_leftover_file(folder_fd, temporary);
        if (note < 0) {
            errno = EMFILE;  // more captures at once than a run can note
            return -1;
        }
        const int fd = openat(folder_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        forget_leftover_file(note);  // keeps errno, as free() does
        note = -1;
        if (errno != EEXIST) return -1;
    }
}

// Why standard output cannot take a capture, or empty where it can. A closed one is
// taken by /dev/null opened for reading at the start, so that it stays unwritable.
std::string standard_output_refusal() {
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) return {};
    struct stat info {};
    const bool null_device = fstat(STDOUT_FILENO, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == makedev(1, 3);
    if (flags < 0 || null_device) return "standard output is closed (give a file name, or run with it open)";
    return "standard output is open only for reading (give a file name, or open it for writing: >FILE)";
}

}  // namespace

CaptureFile::CaptureFile(const char* option, const std::string& path) : option_(option), path_(path) {
    buffer_.reserve(buffer_bytes);  // before any file is made, so that running out of memory leaves none
    if (path.empty()) cannot_write(option_, path, "the file name is empty");
    struct stat info {};
    const bool exists = path != "-" && stat(path.c_str(), &info) == 0;
    if (path != "-" && !exists && errno != ENOENT) cannot_write(option_, path, std::strerror(errno));
    if (exists && S_ISDIR(info.st_mode)) cannot_write(option_, path, "it is a folder");

    int fd = -1;
    if (path == "-" || (exists && is_standard_output_file(info))) {
        if (const std::string refusal = standard_output_refusal(); !refusal.empty())
            cannot_write(option_, path, refusal);
        fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    } else if (exists && !S_ISREG(info.st_mode))
        fd = open_for_writing(path.c_str(), O_WRONLY | O_CLOEXEC);  // never created, never emptied
    else
        fd = open_beside(exists ? &info : nullptr);
    if (fd < 0 && errno == EINTR)
        throw CaptureCutShort("no " + option_ + " file " + shell_quoted(path) +
                              " written: the run was stopped before a reader opened it");
    if (fd < 0) cannot_write(option_, path, failure_reason(errno));
    find_start(fd);
    fd_ = fd;
}

int CaptureFile::open_beside(const struct stat* existing) {
    // Through any links to the real file, a link that dangles to the file it names, so
    // that a link stays a link. Everything in the folder is done beside it, the working
    // folder's or one held open, so that a folder too deep for a path to name takes
    // relative names.
    const std::filesystem::path target(final_target(path_));
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    target_name_ = target.filename().string();
    folder_fd_ = folder == "." ? AT_FDCWD : open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ == -1) cannot_write(option_, path_, std::strerror(errno));
    shown_folder_ = shown_folder(folder);
    if (is_system_folder(shown_folder_))
        cannot_write(option_, path_,
                     "no file is made or replaced in " + shown_folder_ + " (give a device there, or a file elsewhere)");
    if (target_name_.size() > longest_name(folder_fd_)) cannot_write(option_, path_, std::strerror(ENAMETOOLONG));
    if (existing) {
        if (faccessat(folder_fd_, target_name_.c_str(), W_OK, 0) != 0)
            cannot_write(option_, path_, std::strerror(errno));
        replaces_existing_ = true;
        replaced_mode_ = existing->st_mode & 07777;
        replaced_owner_ = existing->st_uid;
        replaced_group_ = existing->st_gid;
        const auto& claimed = claimed_files();
        owns_claimed_ =
            existing->st_size == 0 && std::find(claimed.begin(), claimed.end(), id_of(*existing)) != claimed.end();
    }
    const int fd = create_temporary(folder_fd_, target_name_, temporary_, leftover_note_);
    if (fd < 0) {
        const int error = errno;
        temporary_.clear();
        const bool folder_refused = error == EACCES || error == EPERM || error == EROFS;
        cannot_write(option_, path_,
                     folder_refused ? failure_reason(error) + " (its folder must take a temporary file beside it)"
                                    : failure_reason(error));
    }
    return fd;
}

// A target written in place starts where its descriptor stands; its start can be
// written again only where it can seek and does not append.
void CaptureFile::find_start(int fd) {
    if (!in_place()) {
        can_rewrite_start_ = true;
        return;
    }
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    const int flags = fcntl(fd, F_GETFL);
    can_rewrite_start_ = offset >= 0 && flags >= 0 && !(flags & O_APPEND);
    start_ = std::max<off_t>(offset, 0);
}

CaptureFile::~CaptureFile() {
    discard();
    if (folder_fd_ >= 0) close(folder_fd_);
}

void CaptureFile::write(const void* data, size_t bytes) {
    if (buffer_.size() + bytes > buffer_bytes) flush();
    if (bytes >= buffer_bytes) {
        put(data, bytes);
        return;
    }
    const auto* first = static_cast<const char*>(data);
    buffer_.insert(buffer_.end(), first, first + bytes);
}

void CaptureFile::flush() {
    put(buffer_.data(), buffer_.size());
    buffer_.clear();
}

// Once a write has failed or been given up, nothing more is written: the file is lost
// or cut short either way, and the reason is the first one.
void CaptureFile::put(const void* data, size_t bytes) {
    if (fd_ < 0 || write_error_ != 0 || gave_up_ || bytes == 0) return;
    const WriteResult result = write_fully(fd_, data, bytes);
    if (result == WriteResult::failed) failed(errno);
    gave_up_ = result == WriteResult::gave_up;
}

void CaptureFile::failed(int error) {
    if (!write_error_) write_error_ = error ? error : unknown_error;
}

// Written at the capture's own start without moving the file's offset, which another
// writer of the same file (a shell's redirection) goes on from.
void CaptureFile::rewrite_start(const void* data, size_t bytes) {
    if (fd_ < 0) return;
    flush();
    if (pwrite(fd_, data, bytes, start_) != static_cast<ssize_t>(bytes)) failed(errno);
}

void CaptureFile::finish() {
    if (fd_ < 0) return;
    flush();
    if (replaces_existing_) {
        // The owner and group where this process may give them (the group alone where
        // it belongs to it), then the mode, which a change of owner may have cut.
        if (fchown(fd_, replaced_owner_, replaced_group_) != 0) fchown(fd_, -1, replaced_group_);
        fchmod(fd_, replaced_mode_);
    }
    if (close(fd_) != 0 && errno != EINTR) failed(errno);
    fd_ = -1;
    if (gave_up_) {
        discard();
        throw CaptureCutShort(option_ + " file " + shell_quoted(path_) + " is cut short: its reader did not read for " +
                              "half a second after the run was stopped");
    }
    if (write_error_) {
        const std::string left = discard_and_tell();
        const std::string why = write_error_ == unknown_error ? "a write to it failed" : failure_reason(write_error_);
        throw HostError("could not write " + option_ + " file " + shell_quoted(path_) + ": " + why + left);
    }
    if (temporary_.empty()) return;
    if (renameat(folder_fd_, temporary_.c_str(), folder_fd_, target_name_.c_str()) != 0) {
        const int error = errno;
        const std::string left = discard_and_tell();
        throw HostError("could not put " + option_ + " file " + shell_quoted(path_) +
                        " in place: " + std::strerror(error) + left);
    }
    forget_temporary();
}

void CaptureFile::forget_temporary() {
    forget_leftover_file(leftover_note_);
    leftover_note_ = -1;
    temporary_.clear();
}

// Discards, and where the temporary file could not be removed says where it is.
std::string CaptureFile::discard_and_tell() {
    const std::string temporary = temporary_;
    discard();
    if (temporary.empty() || faccessat(folder_fd_, temporary.c_str(), F_OK, 0) != 0) return {};
    return "; what was written is left in " + shell_quoted(shown_folder_ + "/" + temporary) + " (remove it)";
}

void CaptureFile::discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    buffer_.clear();
    if (!temporary_.empty()) unlinkat(folder_fd_, temporary_.c_str(), 0);
    forget_temporary();
    struct stat info {};
    if (owns_claimed_ && fstatat(folder_fd_, target_name_.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode) &&
        info.st_size == 0)
        unlinkat(folder_fd_, target_name_.c_str(), 0);
    owns_claimed_ = false;
}

namespace {
std::string same_file_message(const std::pair<std::string, std::string>& first,
                              const std::pair<std::string, std::string>& second) {
    return second.first + " " + shell_quoted(second.second) + " is the same file as " + first.first + " " +
           shell_quoted(first.second) + ": give each capture a file of its own";
}

std::string standard_error_message(const std::string& option, const std::string& path) {
    return option + " " + shell_quoted(path) +
           " is the file standard error goes to, where this run's messages go: give the capture a file of its own";
}

std::string inode_text(const FileId& id) {
    return "inode " + std::to_string(id.device) + ":" + std::to_string(id.inode);
}

// The file standard error goes to, where it is one that a capture would take over (a
// file, replaced, or a pipe, mixed into): a terminal or other device loses no message.
std::string standard_error_identity() {
    struct stat info {};
    if (fstat(STDERR_FILENO, &info) != 0 || S_ISCHR(info.st_mode)) return {};
    return inode_text(id_of(info));
}
}  // namespace

std::string shared_capture_file(const std::vector<std::pair<std::string, std::string>>& captures) {
    // A file that exists is known by its device and inode, one not made yet by its path
    // with the links to it and the folders resolved.
    auto identity = [](const std::string& path) {
        FileId id;
        struct stat info {};
        if (path == "-" ? standard_output_id(id) : stat(path.c_str(), &info) == 0) {
            if (path != "-") id = id_of(info);
            return inode_text(id);
        }
        // Where the working folder is gone no path is absolute; the open then says why.
        // Where it is too deep to resolve, the path is compared as written.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(final_target(path), error);
        if (error) return "path " + final_target(path);
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
        return "path " + (error ? absolute.lexically_normal() : resolved).string();
    };
    const std::string standard_error = standard_error_identity();
    std::vector<std::string> seen;
    for (const auto& [option, path] : captures) {
        const std::string id = identity(path);
        if (id == standard_error) return standard_error_message(option, path);
        const auto match = std::find(seen.begin(), seen.end(), id);
        if (match != seen.end())
            return same_file_message(captures[static_cast<size_t>(match - seen.begin())], {option, path});
        seen.push_back(id);
    }
    return {};
}

std::string failure_reason(int error) {
    std::string text = std::strerror(error);
    switch (error) {
        case EMFILE:
        case ENFILE: return text + " (raise the limit with ulimit -n, or ask for fewer captures at once)";
        case ENOSPC:
        case EDQUOT: return text + " (free some space, or write elsewhere)";
        case EPIPE: return text + " (the program reading it has ended)";
        case EBADF: return text + " (it is not open for writing)";
        default: return text;
    }
}

bool is_standard_output(const std::string& path) {
    struct stat info {};
    return path == "-" || (stat(path.c_str(), &info) == 0 && is_standard_output_file(info));
}

void note_claimed_file(int fd) {
    struct stat info {};
    if (fstat(fd, &info) == 0) claimed_files().push_back(id_of(info));
}

}  // namespace platform::pc::capture
