#include "intro/render/box_field.h"

namespace intro {

void generate_box_field() {}
void scroll_box_field() {}

}  // namespace intro
