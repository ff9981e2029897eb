// generate_box_field on DOS: 16-bit code (box_field.S), for its size.

#include "intro/random_source.h"
#include "intro/render/box_field.h"

// What box_field.S takes as its own.
static_assert(sizeof(intro::WorldVertex) == 12 && intro::box_count == 70 && intro::box_corners == 8);
static_assert(intro::random_multiplier == 0x41FBF0E7 && intro::random_increment == 0x17B99);
static_assert(sizeof(intro::SizedCorners) == 12 && intro::sized_corners.top.size() == 4);

namespace intro {

void generate_box_field() {
    WorldVertex* field = box_field.data();
    const int16_t* model = BoxModel.data();
    const SizedCorners* corners = &sized_corners;
    asm volatile("callw generate_box_field_16"
                 : "+b"(field), "+S"(model), "+d"(corners)
                 : "D"(&random_source.state)
                 : "eax", "ecx", "memory", "cc");
}

}  // namespace intro
