#pragma once
// The I/O ports as the devices claim them: each device claims the ports it answers (its
// attach_ports) and decodes its own accesses, and the machine hands each access of the
// program to the device that claimed its port. A port that no device claims reads
// 0xFF, as an undriven bus does, and ignores writes; so does a device for a direction
// of one of its ports that it does not answer.

#include <array>
#include <cstdint>

namespace platform::host {

class PortDevice {
public:
    virtual uint8_t read_port(uint16_t /*port*/) { return 0xFF; }
    virtual void write_port(uint16_t /*port*/, uint8_t /*value*/) {}

protected:
    ~PortDevice() = default;
};

class PortBus {
public:
    // The ports on the PC's bus: the 1024 that its address lines decode.
    static constexpr uint16_t port_count = 0x400;

    // port: below port_count, as every port the devices claim is.
    void claim(uint16_t port, PortDevice& device) { devices_[port] = &device; }

    uint8_t read(uint16_t port) const {
        PortDevice* device = device_at(port);
        return device ? device->read_port(port) : 0xFF;
    }
    void write(uint16_t port, uint8_t value) const {
        if (PortDevice* device = device_at(port)) device->write_port(port, value);
    }

private:
    // A port above them is no device's.
    PortDevice* device_at(uint16_t port) const { return port < port_count ? devices_[port] : nullptr; }

    std::array<PortDevice*, port_count> devices_{};
};

}  // namespace platform::host
