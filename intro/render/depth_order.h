#pragma once
// The box field drawn far to near.

namespace intro {

void draw_box_field();

}  // namespace intro
