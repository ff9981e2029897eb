// The DOS build's 16-bit generation of the box field (intro/render/dos/box_field.S)
// against the C++ generate_box_field, run in a real-mode processor on the host: from the
// flight's state of the random source and others, and from states whose first x offset
// is drawn at the edges of the path's clearance (±8000 rejected, ±8016 kept), both must
// make the same field, corner for corner, and leave the random source in the same state.

#include <gtest/gtest.h>

#include <cstring>

#include "intro/program_reset.h"
#include "intro/random_source.h"
#include "intro/render/box_field.h"
#include "tests/intro/flight_16_runner.h"

namespace {

using namespace intro;
using tools::real_mode::Register;

// The multiplier's inverse modulo 2^32, by Newton's steps: an odd number is its own
// inverse to 3 bits, and each step doubles the bits.
constexpr uint32_t inverse(uint32_t odd) {
    uint32_t x = odd;
    for (int step = 0; step < 4; ++step) x *= 2 - odd * x;
    return x;
}
static_assert(inverse(random_multiplier) * random_multiplier == 1);

// A state from which the next draw is `draw`: bits 15 to 27 of the next state, the
// others arbitrary.
constexpr uint32_t state_before_draw(int32_t draw) {
    constexpr uint32_t draw_bits = 0x1FFFu << 15;
    const uint32_t next = (0x9E3779B9 & ~draw_bits) | static_cast<uint32_t>(draw + 4096) << 15;
    return (next - random_increment) * inverse(random_multiplier);
}
static_assert(((state_before_draw(-500) * random_multiplier + random_increment) >> 15 & 0x1FFF) == 4096 - 500);

class BoxField16Test : public ::testing::Test {
protected:
    static constexpr uint16_t field_address = 0x2000;
    static constexpr uint16_t model_address = 0x4000;
    static constexpr uint16_t sized_address = 0x4040;
    static constexpr uint16_t state_address = 0x4050;

    void SetUp() override {
        reset_program();
        std::memcpy(flight16.at(model_address), BoxModel.data(), sizeof BoxModel);
        std::memcpy(flight16.at(sized_address), &sized_corners, sizeof sized_corners);
    }

    intro_test::Flight16 flight16{PC_FLIGHT_16};
};

TEST_F(BoxField16Test, FieldAndRandomSourceAlike) {
    const struct {
        const char* what;
        uint32_t state;
    } cases[] = {
        {"the flight's state", 0},
        {"state 1", 1},
        {"state 0x80000000", 0x80000000},
        {"state 0xFFFFFFFF", 0xFFFFFFFF},
        {"state 0x12345678", 0x12345678},
        {"a first x offset of 8000, rejected", state_before_draw(500)},
        {"a first x offset of -8000, rejected", state_before_draw(-500)},
        {"a first x offset of 8016, kept", state_before_draw(501)},
        {"a first x offset of -8016, kept", state_before_draw(-501)},
        {"a first x offset of 0, rejected", state_before_draw(0)},
        {"a first x offset of -65536, kept", state_before_draw(-4096)},
        {"a first x offset of 65520, kept", state_before_draw(4095)},
    };
    for (const auto& c : cases) {
        random_source.state = c.state;
        std::memset(flight16.at(field_address), 0xA5, sizeof box_field);  // no corner left from the case before
        std::memcpy(flight16.at(state_address), &c.state, sizeof c.state);
        generate_box_field();
        ASSERT_TRUE(
            flight16.call_with_registers(intro_test::Flight16::Entry::generate_box_field,
                                         {{Register::ebx, field_address},
                                          {Register::esi, model_address},
                                          {Register::edi, state_address},
                                          {Register::edx, sized_address}},
                                         {Register::eax, Register::ebx, Register::ecx, Register::edx, Register::esi}))
            << c.what << ": " << flight16.failure;
        const auto* field = reinterpret_cast<const WorldVertex*>(flight16.at(field_address));
        for (uint16_t i = 0; i < field_vertex_count; ++i)
            ASSERT_EQ(field[i], box_field[i])
                << c.what << ", corner " << i << ": 16-bit (" << field[i].x << ", " << field[i].y << ", " << field[i].z
                << "), C++ (" << box_field[i].x << ", " << box_field[i].y << ", " << box_field[i].z << ")";
        uint32_t state = 0;
        std::memcpy(&state, flight16.at(state_address), sizeof state);
        EXPECT_EQ(state, random_source.state) << c.what;
    }
}

}  // namespace
