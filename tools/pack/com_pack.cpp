// Makes a self-extracting .COM: the mover and the decoder of unpack_stub.S around the
// compressed image, the stub's marker immediates filled in; or the image itself where
// that is no larger.
//   com_pack MOVER.BIN DECODER.BIN IMAGE.COM PACKED.COM

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/pack/com_codec.h"

namespace {

using namespace tools::pack;

constexpr uint16_t decoder_top = 0xC000;  // as in unpack_stub.S
// The decoder's table of contexts, as unpack_stub.S lays it out.
static_assert(context::count == 1347 && context::length_gamma == 3 && context::distance_gamma == 35 &&
              context::distance_tree == 67 && context::literal_tree == 323);
static_assert(literal_context_bits == 2 && distance_low_bits == 6 && adaptation_shift == 4 && probability_bits == 12);

constexpr uint16_t marker_move_last = 0x7A11;
constexpr uint16_t marker_move_count = 0x7A22;
constexpr uint16_t marker_packed = 0x7A33;
constexpr uint16_t marker_image_end = 0x7A44;

struct Failure {
    std::string message;
};

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{"cannot read " + path};
    return {std::istreambuf_iterator<char>(in), {}};
}

// The one 16-bit immediate in part that holds marker becomes value.
void fill_marker(std::vector<uint8_t>& part, uint16_t marker, size_t value, const char* part_name) {
    if (value > 0xFFFF) throw Failure{"a value for the stub does not fit in 16 bits"};
    size_t found = part.size();
    for (size_t i = 0; i + 1 < part.size(); ++i) {
        if (part[i] != (marker & 0xFF) || part[i + 1] != marker >> 8) continue;
        if (found != part.size()) throw Failure{std::string("the stub's ") + part_name + " holds a marker twice"};
        found = i;
    }
    if (found == part.size()) throw Failure{std::string("the stub's ") + part_name + " lacks a marker"};
    part[found] = static_cast<uint8_t>(value);
    part[found + 1] = static_cast<uint8_t>(value >> 8);
}

std::vector<uint8_t> pack(std::vector<uint8_t> mover, std::vector<uint8_t> decoder, const std::vector<uint8_t>& image) {
    if (image.size() > max_image_bytes) throw Failure{"the image is too large for one segment"};
    // The decoder's pass over the calls reads six bytes at a time.
    if (image.size() < 6) return image;
    const std::vector<uint8_t> packed = compress(image);
    const Decoded check = decompress(packed, image.size());
    if (!check.ok || check.image != image) throw Failure{"the packed image does not decode to the image"};
    const size_t moved = packed.size() + decoder.size();
    const size_t file_size = mover.size() + moved;
    const size_t packed_start = decoder_top - moved;
    // Moved up, the packed bytes must lie past the mover's copy and far enough ahead of
    // the image growing toward them.
    if (decoder_top < moved || packed_start < load_offset + mover.size() || packed_start < load_offset + check.lead)
        throw Failure{"the image is too large to be decoded in place below the decoder"};
    fill_marker(mover, marker_move_last, load_offset + file_size - 1, "mover");
    fill_marker(mover, marker_move_count, moved, "mover");
    fill_marker(decoder, marker_packed, packed_start, "decoder");
    fill_marker(decoder, marker_image_end, load_offset + image.size(), "decoder");
    // A file that packing would not make smaller (a small one) is shipped as it is.
    if (file_size >= image.size()) return image;
    std::vector<uint8_t> file = std::move(mover);
    file.insert(file.end(), packed.begin(), packed.end());
    file.insert(file.end(), decoder.begin(), decoder.end());
    return file;
}

// Written beside the target and renamed, so that no half-written file is left.
void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::filesystem::remove(temporary);
            throw Failure{"cannot write " + path};
        }
    }
    std::filesystem::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: com_pack MOVER.BIN DECODER.BIN IMAGE.COM PACKED.COM\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> image = read_file(argv[3]);
        write_file(argv[4], pack(read_file(argv[1]), read_file(argv[2]), image));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "com_pack: %s: %s\n", argv[3], failure.message.c_str());
        return 1;
    }
    return 0;
}
