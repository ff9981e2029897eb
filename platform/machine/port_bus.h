#pragma once
// The I/O ports as the devices claim them: each device registers a handler for every
// port it answers (its attach_ports), and the machine hands each access of the program
// to that port's handler. A port that no device claims reads 0xFF, as an undriven bus
// does, and ignores writes.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform::host {

class PortBus {
public:
    using Reader = std::function<uint8_t()>;
    using Writer = std::function<void(uint8_t)>;

    void on_read(uint16_t port, Reader reader) { readers_.emplace_back(port, std::move(reader)); }
    void on_write(uint16_t port, Writer writer) { writers_.emplace_back(port, std::move(writer)); }

    uint8_t read(uint16_t port) const;
    void write(uint16_t port, uint8_t value) const;

private:
    // A handful of ports each way, so a scan is as quick as any map.
    std::vector<std::pair<uint16_t, Reader>> readers_;
    std::vector<std::pair<uint16_t, Writer>> writers_;
};

}  // namespace platform::host
