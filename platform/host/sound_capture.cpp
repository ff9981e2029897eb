/*
 * Both factories throw HostError whatever the argument, so a caller never gets a null Capture.
 */
#include "platform/host/capture.h"

namespace platform::host {

std::unique_ptr<Capture> make_wav_capture(const std::string&) { throw HostError("--wav is not available yet"); }
std::unique_ptr<Capture> make_dro_capture(const std::string&) { throw HostError("--dro is not available yet"); }

}  // namespace platform::host
