/*
 * Runs 16-bit code on a Unicorn processor and turns its hooks into run ends, interrupt entries and
 * instruction counts. Registers live in the engine and are reached through read and write, while
 * memory is one vector that the engine and this code share. A hook that stops the processor leaves
 * a Reason in Engine; run reads it after uc_emu_start returns, then either returns a RunResult or
 * enters an interrupt and starts the processor again. The hooks are static and get the Harness as
 * their last argument.
 */
#include "tools/real_mode/harness.h"

#include <unicorn/unicorn.h>

#include <array>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace tools::real_mode {
namespace {

// Indexed by the numeric value of Register, so the order here must follow that enum's.
constexpr std::array<int, 16> unicorn_register = {
    UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,    UC_X86_REG_ESI, UC_X86_REG_EDI,
    UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_EIP, UC_X86_REG_EFLAGS, UC_X86_REG_CS,  UC_X86_REG_DS,
    UC_X86_REG_ES,  UC_X86_REG_SS,  UC_X86_REG_FS,  UC_X86_REG_GS,
};

constexpr uint32_t trap_flag = 0x100;
constexpr uint8_t hlt_opcode = 0xF4;

// Whether the instruction at address is a repeated string instruction, and if so
// whether its count is ECX (an address-size prefix) rather than CX.
struct RepeatPrefix {
    bool repeated = false;
    bool wide_count = false;
};

// Prefixes may come in any order, so up to four bytes are scanned, ending at the first that is no
// prefix: 67 F3 A4 gives repeated with ECX, 26 F3 A4 repeated with CX.
RepeatPrefix repeat_prefix(std::span<const uint8_t> memory, uint64_t address) {
    RepeatPrefix found;
    for (uint64_t at = address; at < address + 4 && at < memory.size(); ++at) {
        switch (memory[at]) {
            case 0xF2:
            case 0xF3: found.repeated = true; break;
            case 0x67: found.wide_count = true; break;
            case 0x66:
            case 0x26:
            case 0x2E:
            case 0x36:
            case 0x3E:
            case 0x64:
            case 0x65: break;
            default: return found;
        }
    }
    return found;
}

void check(uc_err error, const char* what) {
    if (error != UC_ERR_OK)
        throw std::runtime_error(std::string("real-mode harness: ") + what + ": " + uc_strerror(error));
}

}  // namespace

// Why the processor last stopped, as the hooks saw it.
enum class Reason { none, sentinel, requested, halted, limit, fault, deliver };

struct Harness::Engine {
    uc_engine* uc = nullptr;
    Reason reason = Reason::none;
    int dispatch_vector = -1;  // an `int` with no service, to go through the vector table
};

// The hooks are given this as their user pointer. The range 1 to 0, begin above end, makes a hook
// apply at every address.
Harness::Harness(Counting counting) : engine_(std::make_unique<Engine>()), memory_(memory_bytes), services_(256) {
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &engine_->uc), "cannot open the processor");
    uc_engine* uc = engine_->uc;
    // The engine works directly on memory_'s storage, so the vector must not be resized or
    // reallocated while the engine is open.
    check(uc_mem_map_ptr(uc, 0, memory_bytes, UC_PROT_ALL, memory_.data()), "cannot map the memory");
    uc_hook hook;
    if (counting == Counting::by_instruction) {
        check(uc_hook_add(uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Harness::on_code), this, 1, 0),
              "code hook");
    } else {
        block_instructions_.assign(memory_bytes, 0);
        check(uc_hook_add(uc, &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&Harness::on_block), this, 1, 0),
              "block hook");
    }
    check(uc_hook_add(uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Harness::on_int), this, 1, 0), "int hook");
    check(uc_hook_add(uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Harness::on_in), this, 1, 0, UC_X86_INS_IN),
          "in hook");
    check(uc_hook_add(uc, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&Harness::on_out), this, 1, 0, UC_X86_INS_OUT),
          "out hook");
}

// The body runs before the members are destroyed, so the engine is closed while the memory mapped
// into it still exists.
Harness::~Harness() { uc_close(engine_->uc); }

std::span<uint8_t> Harness::memory() { return memory_; }

// Throws before copying anything if the bytes do not fit. Offsets do not wrap at 64 KiB: bytes
// past offset 0xFFFF go on into the linear addresses that follow.
void Harness::load(uint16_t segment, uint16_t offset, std::span<const uint8_t> bytes) {
    const uint32_t start = linear(segment, offset);
    if (start + bytes.size() > memory_bytes) throw std::runtime_error("real-mode harness: the bytes run past memory");
    std::copy(bytes.begin(), bytes.end(), memory_.begin() + start);
}

void Harness::load_com(uint16_t segment, std::span<const uint8_t> image) {
    // The largest image, 65278 bytes from 0x100, ends at 0xFFFD, just below the stack's zero word
    // at 0xFFFE.
    if (image.size() > 0xFF00 - 2) throw std::runtime_error("real-mode harness: a .COM image is at most 65278 bytes");
    const std::array<uint8_t, 4> prefix_start = {0xCD, 0x20, 0x00, 0xA0};  // INT 20h; the top of memory, 0xA000
    load(segment, 0, prefix_start);
    const std::array<uint8_t, 2> empty_tail = {0x00, 0x0D};
    load(segment, 0x80, empty_tail);
    load(segment, 0x100, image);
    for (Register r : {Register::cs, Register::ds, Register::es, Register::ss, Register::fs, Register::gs})
        write(r, segment);
    write(Register::eip, 0x100);
    write(Register::esp, 0xFFFE);
    // A near RET from the program pops this zero and lands on the INT 20h at offset 0.
    memory_[linear(segment, 0xFFFE)] = 0;
    memory_[linear(segment, 0xFFFF)] = 0;
}

uint32_t Harness::read(Register r) const {
    // The library may fill in fewer than eight bytes, as for a segment register, so the rest must
    // start at zero.
    uint64_t value = 0;
    check(uc_reg_read(engine_->uc, unicorn_register[static_cast<size_t>(r)], &value), "cannot read a register");
    return static_cast<uint32_t>(value);
}

void Harness::write(Register r, uint32_t value) {
    uint64_t wide = value;
    check(uc_reg_write(engine_->uc, unicorn_register[static_cast<size_t>(r)], &wide), "cannot write a register");
}

// SP wraps within 16 bits, from 0 to 0xFFFE, and the upper half of ESP is kept.
void Harness::push16(uint16_t value) {
    const auto sp = static_cast<uint16_t>(read(Register::esp) - 2);
    write(Register::esp, (read(Register::esp) & 0xFFFF0000u) | sp);
    const uint32_t at = linear(static_cast<uint16_t>(read(Register::ss)), sp);
    memory_[at] = static_cast<uint8_t>(value);
    memory_[at + 1] = static_cast<uint8_t>(value >> 8);
}

// A later service replaces an earlier one, and an empty function sends the vector back to the
// interrupt vector table.
void Harness::on_interrupt(uint8_t vector, InterruptService service) { services_[vector] = std::move(service); }
void Harness::on_port_in(PortIn handler) { port_in_ = std::move(handler); }
void Harness::on_port_out(PortOut handler) { port_out_ = std::move(handler); }

void Harness::set_sentinel(uint32_t linear_address) { sentinel_ = linear_address; }

// SS:SP must already point at a usable stack; of the segment registers only CS is set here. For a
// 4-byte return the two zero words form one 32-bit zero. The sentinel stays set after the call.
RunResult Harness::call(uint16_t segment, uint16_t offset, int return_bytes, uint64_t max_instructions) {
    if (return_bytes == 4) push16(0);
    push16(0);
    set_sentinel(linear(segment, 0));
    write(Register::cs, segment);
    write(Register::eip, offset);
    return run(max_instructions);
}

void Harness::request_stop() {
    // run clears the reason before each start of the processor, so a request made before then is
    // lost.
    engine_->reason = Reason::requested;
    uc_emu_stop(engine_->uc);
}

void Harness::interrupt(uint8_t vector) {
    // There is one slot: a second vector raised while IF is clear replaces the first.
    pending_vector_ = vector;
    if (read(Register::eflags) & interrupt_flag) {
        pending_vector_ = -1;
        enter_interrupt(vector);
    }
}

bool Harness::interrupt_pending() const { return pending_vector_ >= 0; }

// IP must already be the instruction to resume at, since it is pushed as the return address. FLAGS
// is pushed before IF and TF are cleared, so that IRET brings them back. Vector 8 has its offset
// at 0x20 and its segment at 0x22.
void Harness::enter_interrupt(uint8_t vector) {
    const uint32_t flags = read(Register::eflags);
    push16(static_cast<uint16_t>(flags));
    push16(static_cast<uint16_t>(read(Register::cs)));
    push16(static_cast<uint16_t>(read(Register::eip)));
    write(Register::eflags, flags & ~(interrupt_flag | trap_flag));
    const uint32_t entry = uint32_t{vector} * 4;
    write(Register::eip, uint32_t{memory_[entry]} | uint32_t{memory_[entry + 1]} << 8);
    write(Register::cs, uint32_t{memory_[entry + 2]} | uint32_t{memory_[entry + 3]} << 8);
}

void Harness::count_by_address() {
    // A second call keeps the counts gathered so far.
    if (by_address_.empty()) by_address_.assign(memory_bytes, 0);
}

uint64_t Harness::instructions_in(uint32_t begin, uint32_t end) const {
    // Also gives 0 when counting by address was never turned on or the range runs past memory.
    if (by_address_.empty() || begin >= end || end > memory_bytes) return 0;
    return std::accumulate(by_address_.begin() + begin, by_address_.begin() + end, uint64_t{0});
}

RunResult Harness::run(uint64_t max_instructions) {
    // The limit is a total, not a remainder: with 1000 instructions already executed and a maximum
    // of 500, the run stops at 1500.
    limit_ = max_instructions == 0 ? 0 : instructions_ + max_instructions;
    fault_.clear();
    for (;;) {
        // Held interrupts are entered here, between starts of the processor, both at the beginning
        // of a run and after stop_before has stopped it to deliver one.
        if (pending_vector_ >= 0 && (read(Register::eflags) & interrupt_flag)) {
            enter_interrupt(static_cast<uint8_t>(pending_vector_));
            pending_vector_ = -1;
        }
        engine_->reason = Reason::none;
        // The library takes a linear start address. Its own end address, timeout and count are set
        // so as not to end the run; that is left to the hooks.
        const uint64_t start = linear(static_cast<uint16_t>(read(Register::cs)), 0) + (read(Register::eip) & 0xFFFF);
        stopped_before_ = no_address;
        const uc_err error = uc_emu_start(engine_->uc, start, std::numeric_limits<uint64_t>::max(), 0, 0);
        // Stopped by a hook before an instruction part way through a block, the library
        // reports that instruction's linear address as IP; IP is its offset in CS.
        if (stopped_before_ != no_address)
            write(Register::eip,
                  static_cast<uint32_t>(stopped_before_ - linear(static_cast<uint16_t>(read(Register::cs)), 0)));
        // A fault that a hook has already described keeps its own text; any other library error
        // overrides the reason.
        if (error != UC_ERR_OK && engine_->reason != Reason::fault) {
            engine_->reason = Reason::fault;
            fault_ = uc_strerror(error);
        }
        switch (engine_->reason) {
            case Reason::sentinel: return {Stop::sentinel, {}};
            case Reason::requested: return {Stop::requested, {}};
            case Reason::halted: return {Stop::halted, {}};
            case Reason::limit: return {Stop::instruction_limit, {}};
            case Reason::fault: return {Stop::fault, fault_};
            case Reason::deliver:
                // A software interrupt is entered here. For a held hardware interrupt
                // dispatch_vector is -1, and the top of the loop enters it.
                if (engine_->dispatch_vector >= 0) enter_interrupt(static_cast<uint8_t>(engine_->dispatch_vector));
                engine_->dispatch_vector = -1;
                break;
            // When counting by block, stop_before looks only at a block's first byte, so a HLT
            // further in does execute. One that stop_before catches leaves IP on the HLT instead.
            case Reason::none:
                // A HLT that ends a block stops the processor with IP past it.
                if (memory_[linear(static_cast<uint16_t>(read(Register::cs)), 0) +
                            ((read(Register::eip) - 1) & 0xFFFF)] == hlt_opcode)
                    return {Stop::halted, {}};
                return {Stop::fault, "the processor stopped for no reason the harness knows"};
        }
    }
}

// Before each instruction (each iteration of a `rep` instruction), or each block: the
// stops due there, then the count. A stop here keeps the instruction from executing,
// so it is counted only when it runs. The processor comes back to a repeated
// instruction once more after its last iteration, to find the count run out: that
// visit is no iteration and is not counted. A repeated instruction ends its block, so
// that visit starts a block at an instruction of the block before.
void Harness::on_code(void*, uint64_t address, uint32_t size, void* self) {
    auto& h = *static_cast<Harness*>(self);
    if (h.stop_before(address)) return;
    h.count(address, size, 1);
}

// A block's instruction count comes from the translator once, the first time it starts.
void Harness::on_block(void* engine, uint64_t address, uint32_t size, void* self) {
    auto& h = *static_cast<Harness*>(self);
    if (h.stop_before(address) || address >= memory_bytes) return;
    uint16_t& known = h.block_instructions_[address];
    if (known == 0) {
        uc_tb block{};
        check(uc_ctl_request_cache(static_cast<uc_engine*>(engine), address, &block), "cannot read a block");
        known = block.icount;
    }
    h.count(address, size, known);
}

// The order decides ties: a routine that returns just as its limit is reached counts as returned,
// and a deliverable interrupt goes ahead of a HLT.
bool Harness::stop_before(uint64_t address) {
    Reason reason = Reason::none;
    if (address == sentinel_) {
        reason = Reason::sentinel;
    } else if (limit_ != 0 && instructions_ >= limit_) {
        reason = Reason::limit;
    } else if (pending_vector_ >= 0 && (read(Register::eflags) & interrupt_flag)) {
        reason = Reason::deliver;
    } else if (address < memory_bytes && memory_[address] == hlt_opcode) {
        reason = Reason::halted;
    }
    if (reason == Reason::none) return false;
    engine_->reason = reason;
    stopped_before_ = address;
    uc_emu_stop(engine_->uc);
    return true;
}

void Harness::count(uint64_t address, uint32_t size, uint64_t instructions) {
    // Only a return into the range last counted can be the extra visit. A repeat with CX 3 is
    // counted at 3, 2 and 1 but not at 0, while one first reached with CX 0 counts once.
    const bool again = address >= last_address_ && address < last_end_;
    last_address_ = address;
    last_end_ = address + size;
    if (again && repeat_ran_out(address)) return;
    instructions_ += instructions;
    if (!by_address_.empty() && address < memory_bytes) by_address_[address] += instructions;
}

bool Harness::repeat_ran_out(uint64_t address) const {
    const RepeatPrefix prefix = repeat_prefix(memory_, address);
    if (!prefix.repeated) return false;
    const uint32_t count = read(Register::ecx);
    // With ECX 0x10000 a repeat on CX has run out, one on ECX has not.
    return (prefix.wide_count ? count : count & 0xFFFF) == 0;
}

void Harness::on_int(void* engine, uint32_t vector, void* self) {
    auto& h = *static_cast<Harness*>(self);
    // The service stands for the handler, so execution goes on after the `int` unless the service
    // requested a stop.
    if (vector < h.services_.size() && h.services_[vector]) {
        h.services_[vector](h);
        return;
    }
    const uint32_t entry = vector * 4;
    // The range test comes first and keeps the table lookup within its 256 entries. An entry of
    // 0000:0000 counts as no handler.
    if (vector > 0xFF || (h.memory_[entry] | h.memory_[entry + 1] | h.memory_[entry + 2] | h.memory_[entry + 3]) == 0) {
        h.engine_->reason = Reason::fault;
        h.fault_ = "int " + std::to_string(vector) + " with no service and no vector";
    } else {
        // The entry itself waits for run, once the processor has stopped, with IP already past the
        // `int` as the return address.
        h.engine_->reason = Reason::deliver;
        h.engine_->dispatch_vector = static_cast<int>(vector);
    }
    uc_emu_stop(static_cast<uc_engine*>(engine));
}

uint32_t Harness::on_in(void*, uint32_t port, int bytes, void* self) {
    auto& h = *static_cast<Harness*>(self);
    // With no handler every bit reads as set, 0xFF for a byte and 0xFFFF for anything wider.
    if (!h.port_in_) return bytes == 1 ? 0xFF : 0xFFFF;
    return h.port_in_(static_cast<uint16_t>(port), bytes);
}

void Harness::on_out(void*, uint32_t port, int bytes, uint32_t value, void* self) {
    auto& h = *static_cast<Harness*>(self);
    if (h.port_out_) h.port_out_(static_cast<uint16_t>(port), bytes, value);
}

}  // namespace tools::real_mode
