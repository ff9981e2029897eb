#include "intro/render/transform.h"

namespace intro {

void transform_vertices() {}

}  // namespace intro
