// transform_vertices on DOS: the 16-bit transform, handed what the C++ transform reads.

#include "intro/render/camera.h"
#include "intro/render/dos/transform_16.h"
#include "intro/sine_table.h"

namespace intro {

void transform_vertices() {
    const auto roll = static_cast<uint16_t>(camera.roll & angle_mask);
    transform_vertices_16(box_field.data(), screen_vertices.data(), box_count, camera.x_offset,
                          camera.y_offset, camera.depth_offset, sine_of(roll), cosine_of(roll));
}

}  // namespace intro
