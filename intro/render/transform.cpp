#include "intro/render/transform.h"

#include "intro/render/camera.h"
#include "intro/sine_table.h"

namespace intro {

namespace {

constexpr int32_t centre_column = 160;
constexpr int32_t centre_row = 100;
constexpr int32_t screen_distance = 300;  // D = 300 − Z
constexpr int32_t projection_scale = 100;

// Signed 32-bit arithmetic that keeps the low 32 bits, as the 386 does.
int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Truncating division. The one quotient that does not fit, −2³¹ ÷ −1, needs a depth of
// 301, far outside the field; it is given its low 32 bits rather than left undefined.
int32_t div32(int32_t a, int32_t b) {
    if (b == -1) return sub32(0, a);
    return a / b;
}

int16_t screen_coordinate(int32_t quotient, int32_t centre) {
    return static_cast<int16_t>(static_cast<uint16_t>(quotient) + static_cast<uint16_t>(centre));
}

}  // namespace

void transform_vertices() {
    const auto roll = static_cast<uint16_t>(camera.roll & angle_mask);
    const int32_t s = sine_of(roll);
    const int32_t c = cosine_of(roll);
    for (uint16_t i = 0; i < field_vertex_count; ++i) {
        const WorldVertex& v = box_field[i];
        ScreenVertex& out = screen_vertices[i];
        const int32_t z = add32(v.z, camera.depth_offset);
        const int32_t raised_y = add32(v.y, camera.y_offset);
        // The roll turns the picture; the row term uses the corner's own x, so the
        // picture's height also follows x_offset × s.
        const int32_t x = sub32(mul32(sub32(v.x, camera.x_offset), c), mul32(raised_y, s)) >> 7;
        const int32_t y = add32(mul32(v.x, s), mul32(raised_y, c)) >> 7;
        const int32_t d = sub32(screen_distance, z);
        const int32_t scaled_x = mul32(x, projection_scale);
        out.depth = static_cast<uint16_t>(z);
        if (d == 0) {
            out.sx = unprojected_column;
            out.sy = scaled_x < 0 ? -1 : 0;
            continue;
        }
        out.sx = screen_coordinate(div32(scaled_x, d), centre_column);
        out.sy = screen_coordinate(div32(mul32(y, projection_scale), d), centre_row);
    }
}

}  // namespace intro
