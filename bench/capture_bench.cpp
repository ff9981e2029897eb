// The run log's share of a refresh: the CRC-32 of the 64000 bytes of video memory, and
// a whole refresh line written, for a picture that changes every refresh (flag, trails)
// and one that stays (half of intro's refreshes).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/capture/crc32.h"
#include "platform/capture/run_log.h"
#include "platform/machine/default_palette.h"

namespace {

using namespace platform::pc;

std::vector<uint8_t> random_picture() {
    std::mt19937 random(7);
    std::vector<uint8_t> picture(platform::frame_bytes);
    for (auto& byte : picture) byte = static_cast<uint8_t>(random());
    return picture;
}

void BM_Crc32OfAPicture(benchmark::State& state) {
    auto picture = random_picture();
    size_t n = 0;
    for (auto _ : state) {
        picture[n++ % picture.size()] ^= 1;
        benchmark::DoNotOptimize(capture::crc32_of(picture.data(), picture.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * platform::frame_bytes);
}
BENCHMARK(BM_Crc32OfAPicture);

// Argument 1: the picture changes on every refresh; 0: it stays.
void BM_RunLogRefresh(benchmark::State& state) {
    auto picture = random_picture();
    capture::RunLog log("/dev/null");
    RefreshView view{0, 0, {platform::video_mode::graphics_320x200, picture.data(), &default_vga_palette()}};
    for (auto _ : state) {
        if (state.range(0)) picture[static_cast<size_t>(view.n) % picture.size()] ^= 1;
        ++view.n;
        log.on_refresh(view);
    }
    log.finish();
}
BENCHMARK(BM_RunLogRefresh)->Arg(1)->Arg(0);

}  // namespace
