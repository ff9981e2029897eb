/*
 * Reports the missing window through a null result and why_not, without throwing HostError.
 */
#include "platform/host/front_end.h"

namespace platform::host {

std::unique_ptr<FrontEnd> open_window(const Program&, const HostOptions&, Machine&, std::string& why_not) {
    why_not = "this build has no window front end";
    return nullptr;
}

}  // namespace platform::host
