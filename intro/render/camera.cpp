#include "intro/render/camera.h"

namespace intro {

void update_camera() {}

}  // namespace intro
