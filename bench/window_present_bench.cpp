// The window's share of a frame: the 320 x 240 framebuffer drawn into the
// window's pixels at the size a player sees it, in the 32-bit format of a
// usual desktop (and the 16-bit one of a small screen). What the display
// server then does with the pixels is its own work, not counted here.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/scaled_picture.hpp"
#include "platform/screen.hpp"

namespace {

void BM_WindowPresent(benchmark::State& bench) {
    const int32_t w = static_cast<int32_t>(bench.range(0)), h = static_cast<int32_t>(bench.range(1));
    const int32_t bytes = static_cast<int32_t>(bench.range(2));
    const WindowFormat format = bytes == 4 ? WindowFormat{4, 0, 0, 0, 16, 8, 0, 0}
                                           : WindowFormat{2, 3, 2, 3, 11, 5, 0, 0};
    ColourTables tables;
    make_colour_tables(format, tables);
    // Every colour a frame can hold, in no order a cache could lean on.
    std::vector<uint16_t> framebuffer(SCREEN_PIXELS);
    uint32_t x = 1;
    for (uint16_t& p : framebuffer) {
        x = x * 1103515245u + 12345u;
        p = static_cast<uint16_t>(x >> 16);
    }
    const int32_t pitch = w * bytes;
    std::vector<uint8_t> window(static_cast<size_t>(pitch) * h);
    const Placement at = place_picture(w, h);
    for (auto _ : bench) {
        draw_scaled_picture(framebuffer.data(), tables, bytes, at, window.data(), pitch, w, h);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
    bench.counters["scale"] = at.scale;
    bench.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(SCREEN_PIXELS) * at.scale * at.scale * bytes / 1e6,
        benchmark::Counter::kIsIterationInvariantRate);
}
// Scale 2 and 4 in a window of their own size, fullscreen on a 1920 x 1080
// and a 3840 x 2160 screen (the picture centred at scale 4 and 9), and scale 2
// in 16 bits.
BENCHMARK(BM_WindowPresent)
    ->ArgNames({"w", "h", "bytes"})
    ->Args({640, 480, 4})
    ->Args({1280, 960, 4})
    ->Args({1920, 1080, 4})
    ->Args({3840, 2160, 4})
    ->Args({640, 480, 2});

}  // namespace
