#pragma once
// The camera's sway and roll.

namespace intro {

void update_camera();

}  // namespace intro
