// Build-time tool: reads a gzip-compressed PSF1 8 × 8 console font and writes a C++
// source file holding the glyph of every character of code page 437, the PC's character
// set, so that the host carries its console font compiled in. A font with a Unicode
// table is read through it; one without is taken in the layout of console-data's
// ISO 8859-1 fonts: the PC's graphic symbols at 0x00 to 0x1F and 0x7F, ASCII, and
// Latin-1 from 0xA0 on. A character the font has no glyph for gets the font's
// replacement glyph (U+FFFD), or a blank cell where it has none.
//
//   psf_to_table FONT.psf.gz OUTPUT.cpp

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Glyph = std::array<uint8_t, 8>;

constexpr uint16_t replacement_character = 0xFFFD;

// Code page 437 bytes 0x00 to 0x1F: NUL, then the PC's graphic symbols.
// clang-format off
constexpr std::array<uint16_t, 32> cp437_low{
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// clang-format on

// Code page 437 bytes 0x80 to 0xFF.
// clang-format off
constexpr std::array<uint16_t, 128> cp437_high{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

uint16_t cp437_to_unicode(unsigned byte) {
    if (byte < 0x20) return cp437_low[byte];
    if (byte < 0x7F) return static_cast<uint16_t>(byte);  // ASCII
    if (byte == 0x7F) return 0x2302;                      // house
    return cp437_high[byte - 0x80];
}

struct Font {
    std::vector<Glyph> glyphs;
    std::map<uint16_t, size_t> glyph_of;  // code point → first glyph that shows it
};

// The code points of a 256-glyph font without a Unicode table, glyph by glyph, in the
// layout of console-data's ISO 8859-1 fonts; 0x80 to 0x9F show nothing of code page 437.
void add_latin1_layout(Font& font) {
    for (unsigned glyph = 0; glyph < 0x80; ++glyph) font.glyph_of.emplace(cp437_to_unicode(glyph), glyph);
    for (unsigned glyph = 0xA0; glyph < 0x100; ++glyph) font.glyph_of.emplace(static_cast<uint16_t>(glyph), glyph);
}

std::vector<uint8_t> read_gzip(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) throw std::runtime_error("cannot open font '" + path + "'");
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 4096> chunk;
    int got = 0;
    while ((got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0)
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    const bool failed = got < 0;
    gzclose(file);
    if (failed) throw std::runtime_error("font '" + path + "' is not a readable gzip file");
    return bytes;
}

// PSF1: magic 0x36 0x04, a mode byte (bit 0: 512 glyphs, bits 1 and 2: a Unicode
// table follows), the glyph height, the glyphs (one byte a row), then per glyph its
// 16-bit little-endian code points up to 0xFFFF, sequences after 0xFFFE.
Font parse_psf1(const std::vector<uint8_t>& bytes, const std::string& path) {
    auto fail = [&](const std::string& why) { return std::runtime_error("font '" + path + "': " + why); };
    if (bytes.size() < 4 || bytes[0] != 0x36 || bytes[1] != 0x04) throw fail("not a PSF1 font");
    const uint8_t mode = bytes[2];
    const size_t height = bytes[3];
    if (height != 8) throw fail("glyphs are " + std::to_string(height) + " rows high, not 8");
    const bool has_unicode_table = (mode & 0x06) != 0;
    const size_t count = (mode & 0x01) ? 512 : 256;
    size_t at = 4;
    if (bytes.size() < at + count * height) throw fail("glyphs cut short");

    Font font;
    font.glyphs.resize(count);
    for (Glyph& glyph : font.glyphs)
        for (uint8_t& row : glyph) row = bytes[at++];
    if (!has_unicode_table) {
        if (count != 256) throw fail("512 glyphs and no Unicode table");
        add_latin1_layout(font);
        return font;
    }

    auto next_code = [&]() -> uint16_t {
        if (at + 2 > bytes.size()) throw fail("Unicode table cut short");
        const auto code = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return code;
    };
    for (size_t glyph = 0; glyph < count; ++glyph) {
        bool in_sequences = false;
        for (uint16_t code = next_code(); code != 0xFFFF; code = next_code()) {
            if (code == 0xFFFE)
                in_sequences = true;
            else if (!in_sequences)
                font.glyph_of.emplace(code, glyph);
        }
    }
    return font;
}

std::string glyph_initialiser(const Glyph& glyph) {
    std::string text = "{";
    for (size_t row = 0; row < glyph.size(); ++row) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s0x%02x", row ? ", " : "", glyph[row]);
        text += hex;
    }
    return text + "}";
}

std::string table_source(const Font& font, const std::string& font_name) {
    std::string text = "// Made at build time by psf_to_table from " + font_name +
                       ".\n"
                       "// The glyph of every code page 437 character; characters the font lacks show its\n"
                       "// replacement glyph, or a blank cell.\n\n"
                       "#include \"platform/machine/console_font.h\"\n\n"
                       "namespace platform::pc {\n\n"
                       "const std::array<Glyph, 256> console_font_table{{\n";
    const auto replacement = font.glyph_of.find(replacement_character);
    const Glyph missing = replacement != font.glyph_of.end() ? font.glyphs[replacement->second] : Glyph{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto found = font.glyph_of.find(cp437_to_unicode(byte));
        const bool in_font = found != font.glyph_of.end();
        char comment[40];
        std::snprintf(comment, sizeof comment, "  // 0x%02X U+%04X%s\n", byte, cp437_to_unicode(byte),
                      in_font ? "" : ", not in the font");
        text += "    " + glyph_initialiser(in_font ? font.glyphs[found->second] : missing) + "," + comment;
    }
    return text + "}};\n\n}  // namespace platform::pc\n";
}

// Writes beside the output and renames, so that a failed run leaves no partial file.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path partial = path;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        out << text;
        if (!out.flush()) {
            std::filesystem::remove(partial);
            throw std::runtime_error("cannot write '" + path.string() + "'");
        }
    }
    std::filesystem::rename(partial, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: psf_to_table FONT.psf.gz OUTPUT.cpp\n");
        return 2;
    }
    try {
        const std::string font_path = argv[1];
        const Font font = parse_psf1(read_gzip(font_path), font_path);
        write_file(argv[2], table_source(font, std::filesystem::path(font_path).filename().string()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "psf_to_table: %s\n", error.what());
        return 1;
    }
    return 0;
}
