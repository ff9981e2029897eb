#pragma once
// The DOS build's 16-bit code, run on the host in a real-mode processor: the flat binary
// of intro/render/dos/*.S and intro/sound/dos/*.S (laid out by tests/intro/flight_16.ld)
// at 1000:0100, where it is linked, each routine called as the compiled code calls it
// (32-bit arguments and return, or registers and CALLW), with its data in the same
// segment and the frames in segments of their own.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "intro/render/camera.h"
#include "intro/render/dos/drawn_rows.h"
#include "intro/render/dos/fill_triangle_16.h"
#include "intro/render/dos/transform_16.h"
#include "intro/sine_table.h"
#include "tools/real_mode/harness.h"

namespace intro_test {

class Flight16 {
public:
    using Register = tools::real_mode::Register;

    // The routines, in the order of the binary's table of offsets.
    enum class Entry {
        fill_triangle,
        transform_vertices,
        draw_boxes,
        scroll_box_field,
        update_camera,
        generate_box_field,
        fm_reset,
        fm_load_patch,
        music_tick,
    };

    static constexpr uint16_t code_segment = 0x1000;
    static constexpr uint16_t load_offset = 0x100;
    static constexpr uint16_t stack_top = 0xFFF0;

    explicit Flight16(const std::string& binary_path) {
        std::ifstream file(binary_path, std::ios::binary);
        const std::vector<uint8_t> code{std::istreambuf_iterator<char>(file), {}};
        if (code.empty()) throw std::runtime_error("cannot read the 16-bit code " + binary_path + ": build it first");
        cpu_.load(code_segment, load_offset, code);
    }

    // Offset a of the code segment, where the routines' data go.
    uint8_t* at(uint16_t a) { return cpu_.memory().data() + tools::real_mode::linear(code_segment, a); }
    // A whole 64 KiB segment.
    std::span<uint8_t> segment(uint16_t s) { return cpu_.memory().subspan(tools::real_mode::linear(s, 0), 65536); }

    // One call with the given 32-bit arguments; false where the code did not return as a
    // routine does, registers and all, with whatever went wrong in `failure`.
    bool call(Entry entry, std::span<const uint32_t> arguments) {
        start();
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
            cpu_.push16(static_cast<uint16_t>(*it >> 16));
            cpu_.push16(static_cast<uint16_t>(*it));
        }
        const auto stack = static_cast<uint16_t>(stack_top - 4 * arguments.size());
        return finish(cpu_.call(code_segment, entry_offset(entry), 4, call_limit), stack, {});
    }

    // A routine the DOS build's C++ calls with CALLW and its arguments in registers: those
    // set, the others holding markers; false as call() gives it, or where a register
    // outside `changed` (the asm statement's outputs and clobbers) was not kept.
    struct RegisterValue {
        Register r;
        uint32_t value;
    };
    bool call_with_registers(Entry entry, std::initializer_list<RegisterValue> arguments,
                             std::initializer_list<Register> changed) {
        start();
        for (const RegisterValue& a : arguments) {
            cpu_.write(a.r, a.value);
            marker(a.r) = a.value;
        }
        return finish(cpu_.call(code_segment, entry_offset(entry), 2, call_limit), stack_top, changed);
    }

    // Each port access the code makes; without a handler a read gives 0xFF.
    void on_port_in(tools::real_mode::Harness::PortIn handler) { cpu_.on_port_in(std::move(handler)); }
    void on_port_out(tools::real_mode::Harness::PortOut handler) { cpu_.on_port_out(std::move(handler)); }

    // transform_vertices_16 of intro's box_field, copied to field_address, into the
    // records at screen_address, through intro's camera as the DOS build hands it over.
    bool transform_vertices(uint16_t field_address, uint16_t screen_address) {
        std::memcpy(at(field_address), intro::box_field.data(), sizeof intro::box_field);
        const auto roll = static_cast<uint16_t>(intro::camera.roll & intro::angle_mask);
        const std::array<uint32_t, intro::transform_vertices_16_arguments> arguments{
            field_address,
            screen_address,
            intro::box_count,
            static_cast<uint32_t>(intro::camera.x_offset),
            static_cast<uint32_t>(intro::camera.y_offset),
            static_cast<uint32_t>(intro::camera.depth_offset),
            static_cast<uint32_t>(intro::sine_of(roll)),
            static_cast<uint32_t>(intro::cosine_of(roll))};
        return call(Entry::transform_vertices, arguments);
    }

    uint64_t instructions() const { return cpu_.instructions(); }

    // The rows the fill noted (intro/render/dos/drawn_rows.inc), whose address follows the
    // routines' in the binary's table.
    intro::DrawnRows drawn_rows() {
        intro::DrawnRows rows{};
        std::memcpy(&rows, at(table_word(drawn_rows_slot)), sizeof rows);
        return rows;
    }
    void set_drawn_rows(const intro::DrawnRows& rows) {
        std::memcpy(at(table_word(drawn_rows_slot)), &rows, sizeof rows);
    }

    std::string failure;

private:
    static constexpr std::array saved{Register::eax, Register::ebx, Register::ecx, Register::edx,
                                      Register::esi, Register::edi, Register::ebp};

    uint32_t& marker(Register r) {
        return markers_[static_cast<size_t>(std::find(saved.begin(), saved.end(), r) - saved.begin())];
    }

    // The segments and the stack as the program has them, and each register a marker.
    void start() {
        for (Register r : {Register::ds, Register::es, Register::ss}) cpu_.write(r, code_segment);
        cpu_.write(Register::esp, stack_top);
        markers_ = {0x11112222, 0x33334444, 0x55556666, 0x77778888, 0x9999AAAA, 0xBBBBCCCC, 0xDDDDEEEE};
        for (size_t i = 0; i < saved.size(); ++i) cpu_.write(saved[i], markers_[i]);
    }

    // Far past the longest call of any routine here (a whole pass of the box loop is some
    // 200 000, a triangle of 32767 rows a few million): a fault that loops fails the test
    // rather than hanging it.
    static constexpr uint64_t call_limit = 50'000'000;

    bool finish(const tools::real_mode::RunResult& result, uint16_t stack, std::initializer_list<Register> changed) {
        failure.clear();
        if (result.stop == tools::real_mode::Stop::instruction_limit)
            failure = "did not return within " + std::to_string(call_limit) + " instructions;";
        else if (result.stop != tools::real_mode::Stop::sentinel)
            failure = "stopped early: " + result.fault;
        for (size_t i = 0; i < saved.size(); ++i)
            if (std::find(changed.begin(), changed.end(), saved[i]) == changed.end() &&
                cpu_.read(saved[i]) != markers_[i])
                failure += " a register was not kept;";
        if (cpu_.read(Register::es) != code_segment) failure += " ES was not given back;";
        if (cpu_.read(Register::esp) != stack) failure += " the stack was not kept;";
        return failure.empty();
    }

    // The fill's noted rows follow the routines' addresses in the table.
    static constexpr int drawn_rows_slot = static_cast<int>(Entry::music_tick) + 1;

    uint16_t entry_offset(Entry entry) { return table_word(static_cast<int>(entry)); }
    uint16_t table_word(int slot) {
        const uint8_t* table = at(static_cast<uint16_t>(load_offset + 2 * slot));
        return static_cast<uint16_t>(table[0] | table[1] << 8);
    }

    // Counted by block, the faster way: the tests want the bytes, not the counts.
    tools::real_mode::Harness cpu_{tools::real_mode::Counting::by_block};
    std::array<uint32_t, saved.size()> markers_{};
};

// The 16-bit triangle fill, with the row start table in its segment and the runs and
// single pixels bound to frames of their own.
class FillTriangle16 : public Flight16 {
public:
    static constexpr uint16_t row_offsets_address = 0x8000;
    static constexpr uint16_t reciprocals_address = 0x9000;  // intro::FillReciprocals, built by the first call
    static constexpr uint16_t span_segment = 0x6000;
    static constexpr uint16_t pixel_segment = 0x5000;  // as a test binds it; the program binds both alike

    explicit FillTriangle16(const std::string& binary_path) : Flight16(binary_path) {
        for (uint16_t row = 0; row < 200; ++row) {
            const auto offset = static_cast<uint16_t>(320 * row);
            std::memcpy(at(static_cast<uint16_t>(row_offsets_address + 2 * row)), &offset, 2);
        }
    }

    std::span<uint8_t> spans() { return segment(span_segment); }
    std::span<uint8_t> pixels() { return segment(pixel_segment); }

    bool fill(const std::array<int16_t, 6>& corners, uint8_t colour, uint16_t pixels_at = span_segment) {
        std::array<uint32_t, intro::fill_triangle_16_arguments> arguments{
            0, 0, 0, 0, 0, 0, colour, span_segment, pixels_at, row_offsets_address, reciprocals_address};
        // Each argument as the compiled code pushes it: 32 bits, the upper half unused.
        for (size_t i = 0; i < corners.size(); ++i) arguments[i] = 0xDEAD0000u | static_cast<uint16_t>(corners[i]);
        for (size_t i = corners.size(); i < arguments.size(); ++i) arguments[i] |= 0xDEAD0000u;
        return call(Entry::fill_triangle, arguments);
    }
};

}  // namespace intro_test
