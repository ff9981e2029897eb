#pragma once
// Projection of the box corners to the screen.

namespace intro {

void transform_vertices();

}  // namespace intro
