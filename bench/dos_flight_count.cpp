// intro's DOS flight counted on the host, in emulated time: the DOS file run on the
// real-mode harness with the few BIOS and DOS services it calls, and the emulated PC's
// timer, VGA status, keyboard and OPL2 on a clock that the instruction count drives at a
// DOSBox cycles figure (one instruction a cycle). The same every run, and about a
// minute for four figures side by side where DOSBox takes eight (the emulator library
// runs some 30 million instructions a second); scripts/measure-dos-flight, DOSBox
// itself, stays the truth.
//   dos_flight_count [--exact] [--passes N] FILE.com FILE.elf [CYCLES...]
// (3000 10000 27000 60000 unless given.) Instructions are counted by translated block
// unless --exact asks for one at a time (the timer then exact to the instruction, about
// 1.5 times slower; both give the same figures, tests/dos/flight_count_test.cpp). With
// --passes the count ends at the start of pass N (N ≥ 2), without the rest of the flight.
// FILE.com is the shipped, self-extracting file (its unpacking is counted apart) or an
// image as linked; FILE.elf gives the functions, whose instructions a pass are listed
// at 27000 cycles where that was counted, else at the first figure.

#include <cxxabi.h>
#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/keyboard.h"
#include "platform/machine/opl2.h"
#include "platform/machine/timer.h"
#include "platform/machine/vga.h"
#include "platform/machine/virtual_time.h"
#include "platform/platform.h"
#include "tools/real_mode/harness.h"

namespace {

using platform::pc::units_per_second;
using platform::pc::VirtualTime;
using tools::real_mode::carry_flag;
using tools::real_mode::Counting;
using tools::real_mode::Harness;
using tools::real_mode::linear;
using tools::real_mode::Register;
using tools::real_mode::Stop;
using WideInt = platform::pc::WideInt;
namespace port = platform::port;

constexpr uint16_t bios_segment = 0xF000;
constexpr uint16_t bios_iret = 0xFF53;           // where every vector points until a program sets one
constexpr uint16_t first_free_segment = 0x2000;  // past the program's 64 KiB
constexpr uint16_t top_of_memory = 0xA000;
constexpr uint8_t timer_vector = 8;
constexpr uint8_t flush_keyboard = 0x0C;
// A program gone astray ends the count: the title screen and the unpacking take some
// 8 s of emulated time, a pass well under one.
constexpr VirtualTime longest_wait_for_a_pass = 30 * units_per_second;

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A function of the linked program: its offset in the segment and its extent.
struct Function {
    std::string name;
    uint32_t begin;
    uint32_t end;
};

std::string demangled(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string text = status == 0 ? plain : name;
    std::free(plain);
    return text;
}

// The linked program: its code symbols, each reaching to the next (the assembly ones
// carry no size), the last to the end of its section; and its first bytes of code.
struct LinkedProgram {
    std::vector<Function> functions;
    std::vector<uint8_t> code_start;
    uint32_t code_end = 0;  // offset past the last instruction
};

// The segment the program is loaded at: the one that puts a page boundary where its
// code ends, so that the processor's writes to the data after it are not taken for
// writes to code (which would throw away the page's translated code at each one).
uint16_t load_segment(const LinkedProgram& program) {
    const uint32_t code_paragraphs = (program.code_end + 15) / 16;
    return static_cast<uint16_t>(0x1000 - code_paragraphs);
}

LinkedProgram read_program(const std::string& path) {
    const std::vector<uint8_t> file = read_bytes(path);
    Elf32_Ehdr header;
    if (file.size() < sizeof header || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0 || file[EI_CLASS] != ELFCLASS32)
        throw std::runtime_error(path + " is not a 32-bit ELF file: give the DOS build's .elf");
    std::memcpy(&header, file.data(), sizeof header);
    std::vector<Elf32_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf32_Shdr));
    LinkedProgram program;
    std::vector<Function>& functions = program.functions;
    for (const Elf32_Shdr& section : sections) {
        if (section.sh_type == SHT_PROGBITS && (section.sh_flags & SHF_EXECINSTR) && section.sh_addr == 0x100) {
            const auto* start = file.data() + section.sh_offset;
            program.code_start.assign(start, start + std::min<size_t>(section.sh_size, 16));
        }
        if (section.sh_flags & SHF_EXECINSTR) {
            program.code_end = std::max(program.code_end, section.sh_addr + section.sh_size);
        }
    }
    for (const Elf32_Shdr& table : sections) {
        if (table.sh_type != SHT_SYMTAB) continue;
        const char* names = reinterpret_cast<const char*>(file.data() + sections[table.sh_link].sh_offset);
        for (uint32_t at = 0; at < table.sh_size; at += sizeof(Elf32_Sym)) {
            Elf32_Sym symbol;
            std::memcpy(&symbol, file.data() + table.sh_offset + at, sizeof symbol);
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= sections.size()) continue;
            const Elf32_Shdr& home = sections[symbol.st_shndx];
            const int type = ELF32_ST_TYPE(symbol.st_info);
            if (!(home.sh_flags & SHF_EXECINSTR) || (type != STT_FUNC && type != STT_NOTYPE) ||
                names[symbol.st_name] == 0)
                continue;
            functions.push_back({demangled(names + symbol.st_name), symbol.st_value, home.sh_addr + home.sh_size});
        }
    }
    std::sort(functions.begin(), functions.end(),
              [](const Function& a, const Function& b) { return a.begin < b.begin; });
    functions.erase(std::unique(functions.begin(), functions.end(),
                                [](const Function& a, const Function& b) { return a.begin == b.begin; }),
                    functions.end());
    for (size_t i = 0; i + 1 < functions.size(); ++i)
        functions[i].end = std::min(functions[i].end, functions[i + 1].begin);
    if (functions.empty() || program.code_start.empty())
        throw std::runtime_error(path + " has no code at 0x100 or no symbols");
    return program;
}

// What one run found: the instruction count at each pass's start (the keyboard flush
// that opens it), the unpacking's count, and by function between the first pass and
// the last.
struct FlightCount {
    int cycles = 0;
    uint64_t unpack_instructions = 0;
    std::vector<uint64_t> pass_starts;
    uint64_t ticks_in_flight = 0;
    std::vector<uint64_t> by_function;
};

// The PC around the program: DOS and BIOS services, and the emulated PC's own devices
// for the timer, the VGA's status, the keyboard and the OPL2 (platform/machine/), on a
// clock that the instruction count drives: the virtual time of instruction n is
// n cycles at the cycles figure (a thousand cycles a millisecond).
class FlightPc {
public:
    FlightPc(int cycles, const LinkedProgram& program, Counting counting)
        : cpu_(counting), cycles_(cycles), functions_(program.functions), program_segment_(load_segment(program)) {
        count_.cycles = cycles;
        for (uint16_t vector = 0; vector < 256; ++vector)
            set_vector(static_cast<uint8_t>(vector), bios_segment, bios_iret);
        cpu_.memory()[linear(bios_segment, bios_iret)] = 0xCF;  // IRET
        cpu_.on_interrupt(0x10, [this](Harness&) { video_service(); });
        cpu_.on_interrupt(0x21, [this](Harness&) { dos_service(); });
        cpu_.on_port_in([this](uint16_t port, int) { return port_in(port); });
        cpu_.on_port_out([this](uint16_t port, int, uint32_t value) { port_out(port, static_cast<uint8_t>(value)); });
        cpu_.count_by_address();
    }

    // packed: the file starts with the unpacking stub, not with the linked code. The
    // count ends at the fade after the flight, or at the start of pass `passes` (0: the
    // whole flight).
    FlightCount run(const std::vector<uint8_t>& com, bool packed, size_t passes) {
        passes_ = passes;
        cpu_.load_com(program_segment_, com);
        // The packed file's stub moves itself up and decodes the image to 0x100, then
        // jumps there: its first instruction is run, and the image's is the sentinel.
        if (packed) {
            cpu_.run(1);
            cpu_.set_sentinel(linear(program_segment_, 0x100));
        }
        while (!flight_over_) {
            const VirtualTime last_pass = count_.pass_starts.empty() ? 0 : time_of(count_.pass_starts.back());
            if (now() - last_pass > longest_wait_for_a_pass)
                throw std::runtime_error("the program began no pass for 30 s of emulated time");
            const uint64_t now = cpu_.instructions();
            const uint64_t next_tick = instruction_at(timer_.next_period_end());
            const auto result = cpu_.run(next_tick > now ? next_tick - now : 1);
            if (!failure_.empty()) throw std::runtime_error(failure_);
            if (result.stop == Stop::fault) throw std::runtime_error("the program faulted: " + result.fault);
            if (result.stop == Stop::halted) throw std::runtime_error("the program halted");
            if (result.stop == Stop::sentinel) {
                count_.unpack_instructions = cpu_.instructions();
                cpu_.set_sentinel(0xFFFFFFFF);
            }
            if (cpu_.instructions() >= instruction_at(timer_.next_period_end())) tick();
        }
        return count_;
    }

private:
    // The clock: instruction n runs at the virtual time of n cycles, and the first
    // instruction at or after a time is the one at which an event there takes effect.
    WideInt cycles_per_second() const { return WideInt{cycles_} * 1000; }
    VirtualTime time_of(uint64_t instruction) const {
        return static_cast<VirtualTime>(WideInt(instruction) * units_per_second / cycles_per_second());
    }
    VirtualTime now() const { return time_of(cpu_.instructions()); }
    uint64_t instruction_at(VirtualTime t) const {
        return static_cast<uint64_t>((WideInt(t) * cycles_per_second() + units_per_second - 1) / units_per_second);
    }

    void tick() {
        ++timer_.periods_ended;
        cpu_.interrupt(timer_vector);
        ++ticks_;
    }

    uint32_t port_in(uint16_t port) {
        if (port == port::input_status) {
            if (!count_.pass_starts.empty()) end_flight();
            return platform::pc::input_status_register(platform::pc::in_vertical_retrace(now()));
        }
        if (platform::pc::Keyboard::claims(port)) return keyboard_.read_port(port);  // no key is ever pressed
        if (platform::pc::Opl2::claims(port)) return opl_.read_port(port);
        fail("the program read port " + std::to_string(port) + ", which the count has no model of");
        return 0xFF;
    }

    // The timer's divisor sets the ticks' times; the OPL2's, the DAC's and the interrupt
    // controller's writes change nothing the count needs.
    void port_out(uint16_t port, uint8_t value) {
        if (platform::pc::IntervalTimer::claims(port)) return timer_.write_port(port, value, now());
        if (platform::pc::Opl2::claims(port) || platform::pc::Vga::claims(port) ||
            platform::pc::InterruptController::claims(port))
            return;
        fail("the program wrote port " + std::to_string(port) + ", which the count has no model of");
    }

    uint16_t reg16(Register r) const { return static_cast<uint16_t>(cpu_.read(r)); }
    void set_reg16(Register r, uint16_t value) { cpu_.write(r, (cpu_.read(r) & 0xFFFF0000u) | value); }
    void set_carry(bool on) {
        const uint32_t flags = cpu_.read(Register::eflags);
        cpu_.write(Register::eflags, on ? flags | carry_flag : flags & ~carry_flag);
    }

    void set_vector(uint8_t vector, uint16_t segment, uint16_t offset) {
        auto memory = cpu_.memory();
        const uint32_t entry = uint32_t{vector} * 4;
        memory[entry] = static_cast<uint8_t>(offset);
        memory[entry + 1] = static_cast<uint8_t>(offset >> 8);
        memory[entry + 2] = static_cast<uint8_t>(segment);
        memory[entry + 3] = static_cast<uint8_t>(segment >> 8);
    }

    // Mode sets and the cursor: nothing the count needs to keep.
    void video_service() {
        const uint8_t function = static_cast<uint8_t>(reg16(Register::eax) >> 8);
        if (function != 0x00 && function != 0x02) unknown("int 10h", function);
    }

    void dos_service() {
        const uint16_t ax = reg16(Register::eax);
        const auto function = static_cast<uint8_t>(ax >> 8);
        set_carry(false);
        switch (function) {
            case 0x09: return;  // the closing text: not kept
            case flush_keyboard: return pass_start();
            case 0x25: return set_vector(static_cast<uint8_t>(ax), reg16(Register::ds), reg16(Register::edx));
            case 0x35: return get_vector(static_cast<uint8_t>(ax));
            case 0x48: return allocate(reg16(Register::ebx));
            case 0x4A: return;  // the program's block shrinks: nothing else lives there
            case 0x4C:
                return fail("the program exited with status " + std::to_string(ax & 0xFF) + " before its flight ended");
            default: unknown("int 21h", function);
        }
    }

    void get_vector(uint8_t vector) {
        const auto memory = cpu_.memory();
        const uint32_t entry = uint32_t{vector} * 4;
        set_reg16(Register::ebx, static_cast<uint16_t>(memory[entry] | memory[entry + 1] << 8));
        cpu_.write(Register::es, static_cast<uint32_t>(memory[entry + 2] | memory[entry + 3] << 8));
    }

    void allocate(uint16_t paragraphs) {
        if (uint32_t{next_free_} + paragraphs > top_of_memory) {
            set_carry(true);
            set_reg16(Register::eax, 8);
            return;
        }
        set_reg16(Register::eax, next_free_);
        next_free_ = static_cast<uint16_t>(next_free_ + paragraphs);
    }

    void unknown(const char* service, uint8_t function) {
        fail(std::string("the program called ") + service + " function " + std::to_string(function) +
             ", which the count has no model of");
    }

    // From a callback, which the processor library calls and no exception may leave:
    // the run stops and the reason is thrown once it has.
    void fail(std::string reason) {
        if (failure_.empty()) failure_ = std::move(reason);
        cpu_.request_stop();
    }

    // The flight is over at the first wait for a retrace after it began (the fade that
    // follows it); the closing screens are not run.
    void end_flight() {
        flight_over_ = true;
        cpu_.request_stop();
    }

    // Each pass opens with the keyboard flush; the counts by function are kept at the
    // first pass and replaced at each later one, so that they cover first to last.
    void pass_start() {
        count_.pass_starts.push_back(cpu_.instructions());
        if (count_.pass_starts.size() == passes_) end_flight();
        if (count_.pass_starts.size() == 1) ticks_ = 0;
        count_.ticks_in_flight = ticks_;
        std::vector<uint64_t> now(functions_.size());
        for (size_t i = 0; i < functions_.size(); ++i)
            now[i] = cpu_.instructions_in(linear(program_segment_, static_cast<uint16_t>(functions_[i].begin)),
                                          linear(program_segment_, static_cast<uint16_t>(functions_[i].end)));
        if (count_.pass_starts.size() == 1) first_by_function_ = now;
        count_.by_function.resize(now.size());
        for (size_t i = 0; i < now.size(); ++i) count_.by_function[i] = now[i] - first_by_function_[i];
    }

    Harness cpu_;
    int cycles_;
    const std::vector<Function>& functions_;
    uint16_t program_segment_;
    FlightCount count_;
    std::vector<uint64_t> first_by_function_;
    platform::pc::IntervalTimer timer_;  // at the BIOS's divisor until the program sets one
    platform::pc::Keyboard keyboard_;
    platform::pc::Opl2 opl_;
    uint64_t ticks_ = 0;
    size_t passes_ = 0;
    uint16_t next_free_ = first_free_segment;
    bool flight_over_ = false;
    std::string failure_;
};

double passes_per_second(const FlightCount& count) {
    const uint64_t span = count.pass_starts.back() - count.pass_starts.front();
    return static_cast<double>(count.pass_starts.size() - 1) * count.cycles * 1000.0 / static_cast<double>(span);
}

void print_speed(const FlightCount& count) {
    const uint64_t span = count.pass_starts.back() - count.pass_starts.front();
    const auto intervals = static_cast<double>(count.pass_starts.size() - 1);
    std::printf(
        "cycles %6d: %5zu passes in %6.1f s, %6.2f passes a second, %9.0f instructions a pass, %5.2f ticks a pass\n",
        count.cycles, count.pass_starts.size(), static_cast<double>(span) / (count.cycles * 1000.0),
        passes_per_second(count), static_cast<double>(span) / intervals,
        static_cast<double>(count.ticks_in_flight) / intervals);
}

// The functions that take 0.1 % of a pass or more, most first.
void print_functions(const FlightCount& count, const std::vector<Function>& functions) {
    const auto intervals = static_cast<double>(count.pass_starts.size() - 1);
    const auto total = static_cast<double>(count.pass_starts.back() - count.pass_starts.front());
    std::vector<size_t> order(functions.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return count.by_function[a] > count.by_function[b]; });
    std::printf("a pass by function, at %d cycles (instructions, share):\n", count.cycles);
    for (size_t i : order) {
        const auto share = static_cast<double>(count.by_function[i]) / total;
        if (share < 0.001) break;
        std::printf("  %10.0f  %5.1f %%  %s\n", static_cast<double>(count.by_function[i]) / intervals, 100 * share,
                    functions[i].name.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Counting counting = Counting::by_block;
    size_t passes = 0;
    for (; argc > 1; --argc, ++argv) {
        if (std::strcmp(argv[1], "--exact") == 0) {
            counting = Counting::by_instruction;
        } else if (std::strcmp(argv[1], "--passes") == 0 && argc > 2) {
            passes = std::strtoul(argv[2], nullptr, 10);
            --argc;
            ++argv;
        } else {
            break;
        }
    }
    auto usage = [] {
        std::fprintf(stderr, "usage: dos_flight_count [--exact] [--passes N] FILE.com FILE.elf [CYCLES...]\n");
        return 2;
    };
    if (argc < 3 || passes == 1) return usage();
    // A figure of cycles is a whole number from 1 to 1 000 000: the clock divides by it.
    std::vector<int> cycles_list;
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long cycles = std::strtol(argv[i], &end, 10);
        if (end == argv[i] || *end != 0 || cycles <= 0 || cycles > 1000000) return usage();
        cycles_list.push_back(static_cast<int>(cycles));
    }
    if (cycles_list.empty()) cycles_list = {3000, 10000, 27000, 60000};
    try {
        const std::vector<uint8_t> com = read_bytes(argv[1]);
        const LinkedProgram program = read_program(argv[2]);
        const std::vector<Function>& functions = program.functions;
        const bool packed = !std::equal(program.code_start.begin(), program.code_start.end(), com.begin(),
                                        com.begin() + std::min(com.size(), program.code_start.size()));
        std::vector<FlightCount> counts(cycles_list.size());
        std::vector<std::string> errors(cycles_list.size());
        std::vector<std::thread> runs;
        for (size_t i = 0; i < cycles_list.size(); ++i)
            runs.emplace_back([&, i] {
                try {
                    counts[i] = FlightPc(cycles_list[i], program, counting).run(com, packed, passes);
                } catch (const std::exception& e) {
                    errors[i] = e.what();
                }
            });
        for (std::thread& run : runs) run.join();
        for (size_t i = 0; i < counts.size(); ++i) {
            if (!errors[i].empty())
                throw std::runtime_error("at " + std::to_string(cycles_list[i]) + " cycles: " + errors[i]);
            if (counts[i].pass_starts.size() < 2) throw std::runtime_error("the program made fewer than two passes");
        }
        std::printf("%s: unpacking %lu instructions\n", argv[1],
                    static_cast<unsigned long>(counts[0].unpack_instructions));
        for (const FlightCount& count : counts) print_speed(count);
        // By function at a 486DX2-66's speed where it was counted.
        const auto at_27000 =
            std::find_if(counts.begin(), counts.end(), [](const FlightCount& c) { return c.cycles == 27000; });
        print_functions(at_27000 != counts.end() ? *at_27000 : counts[0], functions);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dos_flight_count: %s\n", e.what());
        return 1;
    }
    return 0;
}
