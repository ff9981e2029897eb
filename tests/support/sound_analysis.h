#pragma once
// Reading 16-bit PCM WAV files and finding the pitch in a stretch of samples, for the
// tests of the emulated OPL2 and its captures.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace test_support {

struct WavFile {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    std::vector<int16_t> samples;  // interleaved
    size_t frames() const { return channels ? samples.size() / channels : 0; }
};

inline uint32_t read_le(const std::vector<uint8_t>& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes.at(at + i);
    return value;
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    const std::string bytes = read_file(path);
    return {bytes.begin(), bytes.end()};
}

// A PCM WAV file whose chunk sizes agree with its length; nothing if it is not one.
inline std::optional<WavFile> read_wav(const std::string& path) {
    const std::vector<uint8_t> bytes = read_bytes(path);
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE" || read_le(bytes, 4, 4) + 8 != bytes.size())
        return std::nullopt;
    WavFile wav;
    bool have_format = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
        const uint32_t size = read_le(bytes, at + 4, 4);
        if (at + 8 + size > bytes.size()) return std::nullopt;
        if (id == "fmt ") {
            if (read_le(bytes, at + 8, 2) != 1) return std::nullopt;  // PCM only
            wav.channels = static_cast<uint16_t>(read_le(bytes, at + 10, 2));
            wav.rate = read_le(bytes, at + 12, 4);
            wav.bits = static_cast<uint16_t>(read_le(bytes, at + 22, 2));
            have_format = wav.bits == 16;
        } else if (id == "data" && have_format) {
            for (size_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(static_cast<int16_t>(read_le(bytes, at + 8 + i, 2)));
            return wav;
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

inline double rms(const std::vector<int16_t>& samples) {
    if (samples.empty()) return 0;
    double mean = 0, square = 0;
    for (int16_t s : samples) mean += s;
    mean /= static_cast<double>(samples.size());
    for (int16_t s : samples) square += (s - mean) * (s - mean);
    return std::sqrt(square / static_cast<double>(samples.size()));
}

// The magnitude of one frequency in Hann-windowed samples (Goertzel's recurrence).
inline double magnitude_at(const std::vector<int16_t>& samples, double rate, double frequency) {
    const double n = static_cast<double>(samples.size());
    const double k = 2 * std::cos(2 * std::numbers::pi * frequency / rate);
    double mean = 0;
    for (int16_t s : samples) mean += s;
    mean /= n;
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (n - 1));
        const double s0 = (samples[i] - mean) * window + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2));
}

// The frequency between low and high, in steps of step Hz, with the greatest magnitude.
inline double strongest_frequency(const std::vector<int16_t>& samples, double rate, double low, double high,
                                  double step) {
    double best = low, best_magnitude = -1;
    for (double f = low; f <= high; f += step) {
        const double m = magnitude_at(samples, rate, f);
        if (m > best_magnitude) {
            best_magnitude = m;
            best = f;
        }
    }
    return best;
}

// The strongest frequency between low and high to within 0.02 Hz: a 1 Hz search,
// then a fine one around its best.
inline double peak_frequency(const std::vector<int16_t>& samples, double rate, double low, double high) {
    const double coarse = strongest_frequency(samples, rate, low, high, 1.0);
    return strongest_frequency(samples, rate, coarse - 1.0, coarse + 1.0, 0.02);
}

}  // namespace test_support
