// The window's drawing on the processor, where there is no graphics card (Xvfb): a
// 320 × 200 picture of palette indices scaled in two steps straight into a window's
// surface of 1280 × 960 (the default window: 4 across, 4.8 down) and of 1440 × 1080 (a
// linear rest across as well). 70 of them a second are drawn while a program plays.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/frame.h"
#include "platform/window/window_scaling.h"

namespace {

using namespace platform::pc;

void BM_ScaleIntoTheSurface(benchmark::State& state) {
    std::vector<uint8_t> pixels(platform::frame_bytes);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 + i / 320);
    std::array<uint32_t, 256> colours{};
    for (uint32_t i = 0; i < colours.size(); ++i) colours[i] = 0xFF000000u | i * 0x010203u;
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<uint32_t> surface(static_cast<size_t>(width) * static_cast<size_t>(height));
    window::SharpScaler scaler;
    scaler.set_layout(window::layout_picture(width, height));
    for (auto _ : state) {
        scaler.scale(pixels.data(), colours, surface.data(), static_cast<size_t>(width));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScaleIntoTheSurface)->Args({1280, 960})->Args({1440, 1080});

}  // namespace
