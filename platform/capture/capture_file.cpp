#include "platform/capture/capture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/capture/stop_wait.h"
#include "platform/machine/host_error.h"

namespace platform::host {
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
    throw HostError("cannot write " + option + " file '" + path + "': " + why);
}

// The folder a new file of this name goes in, resolved, and the name in it.
std::pair<std::string, std::string> folder_and_name(const std::string& path) {
    const std::filesystem::path given(path);
    std::string folder = given.has_parent_path() ? given.parent_path().string() : ".";
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved)) return {"", ""};
    return {resolved, given.filename().string()};
}

// A new file beside target that no one else has: ".NAME-PID-N.part".
int create_temporary(const std::string& folder, const std::string& name, std::string& temporary) {
    const std::string stem = folder + "/." + name + "-" + std::to_string(getpid()) + "-";
    for (int n = 0;; ++n) {
        temporary = stem;
        temporary.append(std::to_string(n)).append(".part");
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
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
    if (path == "-" || (exists && is_standard_output_file(info)))
        fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    else if (exists && !S_ISREG(info.st_mode))
        fd = open_for_writing(path.c_str(), O_WRONLY | O_CLOEXEC);  // never created, never emptied
    else
        fd = open_beside(exists ? &info : nullptr);
    if (fd < 0 && errno == EINTR)
        throw CaptureCutShort("no " + option_ + " file '" + path +
                              "' written: the run was stopped before a reader opened it");
    if (fd < 0) cannot_write(option_, path, std::strerror(errno));
    find_start(fd);
    fd_ = fd;
}

int CaptureFile::open_beside(const struct stat* existing) {
    char resolved[PATH_MAX];
    // Through any links to the real file, so that a link stays a link.
    const auto [folder, name] =
        existing && realpath(path_.c_str(), resolved) ? folder_and_name(resolved) : folder_and_name(path_);
    if (folder.empty()) cannot_write(option_, path_, std::strerror(errno));
    target_ = folder + "/" + name;
    if (existing) {
        if (access(target_.c_str(), W_OK) != 0) cannot_write(option_, path_, std::strerror(errno));
        replaces_existing_ = true;
        replaced_mode_ = existing->st_mode & 07777;
        const auto& claimed = claimed_files();
        owns_claimed_ =
            existing->st_size == 0 && std::find(claimed.begin(), claimed.end(), id_of(*existing)) != claimed.end();
    }
    const int fd = create_temporary(folder, name, temporary_);
    if (fd < 0) {
        const int error = errno;
        temporary_.clear();
        cannot_write(option_, path_, std::string(std::strerror(error)) + " (its folder must take a temporary file)");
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

CaptureFile::~CaptureFile() { discard(); }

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
    if (result == WriteResult::failed) write_error_ = errno;
    gave_up_ = result == WriteResult::gave_up;
}

void CaptureFile::rewrite_start(const void* data, size_t bytes) {
    if (fd_ < 0) return;
    flush();
    if (lseek(fd_, start_, SEEK_SET) < 0) {
        write_error_ = write_error_ ? write_error_ : errno;  // a header that could not be completed fails finish()
        return;
    }
    put(data, bytes);
}

void CaptureFile::finish() {
    if (fd_ < 0) return;
    flush();
    if (replaces_existing_) fchmod(fd_, replaced_mode_);
    if (close(fd_) != 0 && write_error_ == 0 && errno != EINTR) write_error_ = errno;
    fd_ = -1;
    if (gave_up_) {
        discard();
        throw CaptureCutShort(option_ + " file '" + path_ + "' is cut short: its reader did not read for " +
                              "half a second after the run was stopped");
    }
    if (write_error_ != 0) {
        discard();
        throw HostError("could not write " + option_ + " file '" + path_ + "': " + std::strerror(write_error_));
    }
    if (temporary_.empty()) return;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        discard();
        throw HostError("could not put " + option_ + " file '" + path_ + "' in place: " + std::strerror(error));
    }
    temporary_.clear();
}

void CaptureFile::discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    buffer_.clear();
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    struct stat info {};
    if (owns_claimed_ && stat(target_.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0)
        unlink(target_.c_str());
    owns_claimed_ = false;
}

namespace {
std::string same_file_message(const std::pair<std::string, std::string>& first,
                              const std::pair<std::string, std::string>& second) {
    return second.first + " '" + second.second + "' is the same file as " + first.first + " '" + first.second +
           "': give each capture a file of its own";
}
}  // namespace

std::string shared_capture_file(const std::vector<std::pair<std::string, std::string>>& captures) {
    // A file that exists is known by its device and inode, one not made yet by its path
    // with the folders resolved.
    auto identity = [](const std::string& path) {
        FileId id;
        struct stat info {};
        if (path == "-" ? standard_output_id(id) : stat(path.c_str(), &info) == 0) {
            if (path != "-") id = id_of(info);
            return "inode " + std::to_string(id.device) + ":" + std::to_string(id.inode);
        }
        std::error_code ignored;
        return "path " + std::filesystem::weakly_canonical(std::filesystem::absolute(path), ignored).string();
    };
    std::vector<std::string> seen;
    for (const auto& [option, path] : captures) {
        const std::string id = identity(path);
        const auto match = std::find(seen.begin(), seen.end(), id);
        if (match != seen.end())
            return same_file_message(captures[static_cast<size_t>(match - seen.begin())], {option, path});
        seen.push_back(id);
    }
    return {};
}

bool is_standard_output(const std::string& path) {
    struct stat info {};
    return path == "-" || (stat(path.c_str(), &info) == 0 && is_standard_output_file(info));
}

void note_claimed_file(int fd) {
    struct stat info {};
    if (fstat(fd, &info) == 0) claimed_files().push_back(id_of(info));
}

}  // namespace platform::host
