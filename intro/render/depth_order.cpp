#include "intro/render/depth_order.h"

namespace intro {

void draw_box_field() {}

}  // namespace intro
