/*
 * Opens a capture's output for binary writing, emptying an existing file, or throws HostError; the
 * caller must close it.
 */
#include "platform/capture/capture.h"

#include <cerrno>
#include <cstring>

namespace platform::host {

std::FILE* open_capture_file(const char* option, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw HostError(std::string("cannot write ") + option + " file '" + path + "': " + std::strerror(errno));
    return file;
}

}  // namespace platform::host
