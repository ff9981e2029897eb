#pragma once
// A real-mode PC processor on the host, for tests and counting tools that run DOS code
// (never linked into a shipped program): Debian's libunicorn as the processor, 1 MiB of
// memory with a guard past it, and the services around it left to the caller as
// callbacks — an `int` instruction's vector, each port read and write. It counts the
// instructions it executes, each iteration of a `rep` string instruction as one, as
// DOSBox counts its cycles.
//
// Counting instruction by instruction is exact but slow (about 30 million a second);
// counting by translated block is several times faster, and a limit or a held
// interrupt then takes effect at the start of the next block (a few instructions late),
// and the counts by address fall on each block's first instruction.
//
// A run goes from CS:IP until the code reaches the return sentinel, a callback asks it
// to stop (a DOS exit), the code halts, a fault, or an instruction limit.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tools::real_mode {

// The first megabyte, and the 64 KiB less 16 bytes that FFFF:xxxx reaches past it.
inline constexpr uint32_t memory_bytes = 0x110000;

inline constexpr uint32_t linear(uint16_t segment, uint16_t offset) { return uint32_t{segment} * 16 + offset; }

enum class Register { eax, ebx, ecx, edx, esi, edi, ebp, esp, eip, eflags, cs, ds, es, ss, fs, gs };

inline constexpr uint32_t interrupt_flag = 0x200;
inline constexpr uint32_t carry_flag = 0x001;

enum class Stop {
    sentinel,           // the code reached the return sentinel
    requested,          // a callback called request_stop (a DOS exit)
    halted,             // HLT
    instruction_limit,  // the run's limit was reached
    fault,              // an unmapped access, an invalid opcode, an unhandled `int`
};

// A run's end; where it stopped at a fault, what the fault was.
struct RunResult {
    Stop stop;
    std::string fault;
};

enum class Counting { by_instruction, by_block };

class Harness {
public:
    // An `int` callback sees the registers as the instruction left them (IP past it); it
    // stands for the whole service, so the interrupt vector table is not consulted.
    using InterruptService = std::function<void(Harness&)>;
    using PortIn = std::function<uint32_t(uint16_t port, int bytes)>;
    using PortOut = std::function<void(uint16_t port, int bytes, uint32_t value)>;

    explicit Harness(Counting counting = Counting::by_instruction);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The whole address space, readable and writable directly.
    std::span<uint8_t> memory();

    // A .COM image at segment: a program segment prefix at offset 0 (INT 20h, the top of
    // memory at 0xA000, an empty command tail), the image at 0x100, every segment
    // register at segment, IP 0x100 and SP 0xFFFE over a zero word, as DOS starts one.
    void load_com(uint16_t segment, std::span<const uint8_t> image);
    // Bytes at segment:offset, nothing else set.
    void load(uint16_t segment, uint16_t offset, std::span<const uint8_t> bytes);

    uint32_t read(Register r) const;
    void write(Register r, uint32_t value);
    void push16(uint16_t value);

    // Callbacks; a vector or direction without one makes an `int` go through the
    // interrupt vector table, a port read give 0xFF and a port write do nothing.
    void on_interrupt(uint8_t vector, InterruptService service);
    void on_port_in(PortIn handler);
    void on_port_out(PortOut handler);

    // The return sentinel, a linear address: a run stops before executing there.
    void set_sentinel(uint32_t linear_address);
    // Pushes a return address of offset 0 in segment (2 bytes, or 4 for code compiled as
    // 32-bit code run in real mode), makes segment:0 the sentinel and runs from
    // segment:offset until the routine returns there, or at most max_instructions (0: no
    // limit).
    RunResult call(uint16_t segment, uint16_t offset, int return_bytes = 2, uint64_t max_instructions = 0);
    // Runs from CS:IP, at most max_instructions more (0: no limit).
    RunResult run(uint64_t max_instructions = 0);
    // From a callback: the run stops once the callback returns.
    void request_stop();

    // A hardware interrupt: taken at once where IF is set (FLAGS, CS and IP pushed, IF
    // and TF cleared, CS:IP from the vector table), else held until the code sets IF.
    void interrupt(uint8_t vector);
    bool interrupt_pending() const;

    // Instructions executed since the harness was made.
    uint64_t instructions() const { return instructions_; }
    // Counts executions by instruction address from now on; instructions_in then gives
    // the count of those starting in [begin, end) (linear addresses).
    void count_by_address();
    uint64_t instructions_in(uint32_t begin, uint32_t end) const;

private:
    struct Engine;
    void enter_interrupt(uint8_t vector);
    bool repeat_ran_out(uint64_t address) const;
    // The stop due before the instruction or block at address, if any.
    bool stop_before(uint64_t address);
    // The instructions of the instruction or block of `size` bytes at address.
    void count(uint64_t address, uint32_t size, uint64_t instructions);
    static void on_code(void* engine, uint64_t address, uint32_t size, void* self);
    static void on_block(void* engine, uint64_t address, uint32_t size, void* self);
    static void on_int(void* engine, uint32_t vector, void* self);
    static uint32_t on_in(void* engine, uint32_t port, int bytes, void* self);
    static void on_out(void* engine, uint32_t port, int bytes, uint32_t value, void* self);

    std::unique_ptr<Engine> engine_;
    std::vector<uint8_t> memory_;
    std::vector<InterruptService> services_;
    PortIn port_in_;
    PortOut port_out_;
    uint64_t instructions_ = 0;
    uint64_t limit_ = 0;  // instructions_ at which the run stops; 0: none
    std::vector<uint64_t> by_address_;
    std::vector<uint16_t> block_instructions_;  // by block address; 0: not yet known
    uint64_t last_address_ = ~uint64_t{0};      // the last instruction or block counted, and its end
    uint64_t last_end_ = 0;
    uint32_t sentinel_ = 0xFFFFFFFF;
    static constexpr uint64_t no_address = ~uint64_t{0};
    uint64_t stopped_before_ = no_address;  // the instruction a hook stopped the run before
    std::string fault_;
    int pending_vector_ = -1;
};

}  // namespace tools::real_mode
