#pragma once
// Box field: 70 boxes, generated once and scrolled towards the viewer.

namespace intro {

void generate_box_field();
void scroll_box_field();

}  // namespace intro
