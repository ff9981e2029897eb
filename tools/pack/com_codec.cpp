/*
 * Packs an image by choosing match and literal tokens, turning them into context and bit pairs,
 * and range-coding the pairs; decompress runs the same steps backwards. The emit functions define
 * the bit order once, and parse prices tokens through them with a summing sink while encode codes
 * through them with a coding one. compress alternates the two, since each encode yields the bit
 * counts that price the next parse. Coder and decoder must start from equal probabilities and
 * update probabilities and TokenState in step, or each later bit decodes wrongly. The call
 * rewriting wraps it all: first when packing, last when unpacking.
 */
#include "tools/pack/com_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace tools::pack {

namespace {

// A probability p is the chance of a 0 bit, in units of 1/4096.
constexpr uint32_t probability_one = 1u << probability_bits;
constexpr uint16_t probability_half = probability_one / 2;
// With the range kept at 2^24 or more, range >> 12 is at least 4096, so neither bit's share of it
// can be empty.
constexpr uint32_t top_of_range = 1u << 24;
// A length is sent as the gamma number length - 1, which cannot be 0, so 2 is the shortest match
// that can be coded.
constexpr uint32_t min_match = 2;
constexpr uint32_t long_match = 64;
constexpr int parse_rounds = 6;

// From 2048, a 1 bit gives 2048 - 128 = 1920 and a 0 bit gives 2048 + 128 = 2176. The shifts round
// down to no step near the ends, so p stays within 15 to 4081 and never makes either bit
// impossible.
void adapt(uint16_t& p, int bit) {
    if (bit)
        p = static_cast<uint16_t>(p - (p >> adaptation_shift));
    else
        p = static_cast<uint16_t>(p + ((probability_one - p) >> adaptation_shift));
}

// A range coder over 32 bits with the carry kept back in a pending byte and a count of
// 0xFF bytes behind it. Its first byte is always 0 and is left out.
class RangeEncoder {
public:
    // A 0 bit takes the lower part of the range, of size bound, and a 1 bit the rest. The split
    // uses p before adapt changes it, as the decoder's does.
    void encode(uint16_t& p, int bit) {
        const uint32_t bound = (range_ >> probability_bits) * p;
        if (bit) {
            low_ += bound;
            range_ -= bound;
        } else {
            range_ = bound;
        }
        adapt(p, bit);
        // An unlikely bit can cut the range to less than 2^16, which takes two bytes to restore,
        // hence a loop.
        while (range_ < top_of_range) {
            range_ <<= 8;
            shift_low();
        }
    }

    // Four shifts move out the four bytes of low_ and leave it 0, so the fifth releases whatever
    // is still held back. The output buffer is moved away, so the encoder is spent afterwards.
    std::vector<uint8_t> finish() {
        for (int i = 0; i < 5; ++i) shift_low();
        return std::move(out_);
    }

private:
    // Moves the top byte of low_ out. A top byte of 0xFF without a carry is only counted, because
    // a later carry could still ripple through it; any other value settles the bytes held. With
    // 0x12 and two 0xFF bytes held, a carry writes 0x13, 0x00, 0x00.
    void shift_low() {
        if (low_ < 0xFF000000u || low_ >= (uint64_t{1} << 32)) {
            const auto carry = static_cast<uint8_t>(low_ >> 32);
            uint8_t byte = pending_;
            do {
                put(static_cast<uint8_t>(byte + carry));
                byte = 0xFF;
            } while (--pending_count_ != 0);
            pending_ = static_cast<uint8_t>(low_ >> 24);
        }
        ++pending_count_;
        // Drops the carry and the top byte, both accounted for above, and makes room for eight new
        // bits.
        low_ = (low_ & 0x00FFFFFFu) << 8;
    }

    void put(uint8_t byte) {
        if (leading_zero_dropped_)
            out_.push_back(byte);
        else
            leading_zero_dropped_ = true;
    }

    // 64 bits wide so that the carry out of the low 32 shows as bit 32.
    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint8_t pending_ = 0;
    // Counts the pending byte itself as well as the 0xFF bytes after it, so it is at least 1
    // between calls.
    uint64_t pending_count_ = 1;
    bool leading_zero_dropped_ = false;
    std::vector<uint8_t> out_;
};

class RangeDecoder {
public:
    // Four bytes fill code_, not five, because the encoder leaves out its leading zero.
    explicit RangeDecoder(std::span<const uint8_t> in) : in_(in) {
        for (int i = 0; i < 4; ++i) code_ = code_ << 8 | next();
    }

    // The range is brought back to 24 bits before each bit rather than after it, as
    // the 16-bit decoder does: the same bytes are read, each as late as it can be,
    // which the lead of an image decoded in place must count with.
    int decode(uint16_t& p) {
        while (range_ < top_of_range) {
            range_ <<= 8;
            code_ = code_ << 8 | next();
        }
        const uint32_t bound = (range_ >> probability_bits) * p;
        int bit;
        if (code_ < bound) {
            range_ = bound;
            bit = 0;
        } else {
            // code_ is held relative to the bottom of the current range, so where the encoder
            // raises low_ by bound, this lowers code_ by it.
            code_ -= bound;
            range_ -= bound;
            bit = 1;
        }
        adapt(p, bit);
        return bit;
    }

    size_t consumed() const { return position_; }
    bool overran() const { return position_ > in_.size(); }

private:
    // Past the end it supplies zeros but still counts them, which is how overran can tell that the
    // input was too short.
    uint8_t next() {
        const uint8_t byte = position_ < in_.size() ? in_[position_] : 0;
        ++position_;
        return byte;
    }

    std::span<const uint8_t> in_;
    size_t position_ = 0;
    uint32_t code_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
};

// The top two bits of the previous byte pick one of four trees: 0xC3 gives 3, so its tree starts
// 768 words after literal_tree.
uint16_t literal_context(uint8_t previous) {
    return static_cast<uint16_t>(context::literal_tree + (previous >> (8 - literal_context_bits)) * 256);
}

struct Token {
    uint32_t length = 0;    // 0: a literal
    uint32_t distance = 0;  // for a match
};

// How a token's bits go: the same walk for coding, decoding and pricing, over a sink
// that is given each context index and bit.
template <typename Sink>
void emit_tree(Sink& sink, uint16_t base, int bits, uint32_t value) {
    // Each step doubles the node and adds the bit, ending at 256 + value. Six bits of value 5
    // (000101) use nodes 4, 8, 16, 32, 65 and 130 and end at 261.
    uint32_t node = 1u << (8 - bits);
    for (int i = bits - 1; i >= 0; --i) {
        const int bit = static_cast<int>(value >> i) & 1;
        sink(static_cast<uint16_t>(base + node), bit);
        node = node << 1 | static_cast<uint32_t>(bit);
    }
}

template <typename Sink>
void emit_gamma(Sink& sink, uint16_t base, uint32_t value) {
    // The value must lie between 1 and 0xFFFF: 0 has no top bit, and a wider number would run past
    // the contexts of its gamma_levels. 5 (101) goes as 1,0 then 1,1 then a closing 0; 1 is the
    // closing 0 alone.
    const int width = std::bit_width(value);
    for (int i = width - 2, level = 0; i >= 0; --i, ++level) {
        sink(static_cast<uint16_t>(base + 2 * level), 1);
        sink(static_cast<uint16_t>(base + 2 * level + 1), static_cast<int>(value >> i) & 1);
    }
    sink(static_cast<uint16_t>(base + 2 * (width - 1)), 0);
}

// The coder's state between tokens.
struct TokenState {
    bool after_match = false;
    // 0 until the first match. No real distance equals it, so the first match cannot be coded as a
    // repeat.
    uint32_t last_distance = 0;
};

template <typename Sink>
void emit_literal(Sink& sink, const TokenState& state, uint8_t previous, uint8_t byte) {
    sink(state.after_match ? context::after_match : context::after_literal, 0);
    emit_tree(sink, literal_context(previous), 8, byte);
}

template <typename Sink>
void emit_match(Sink& sink, const TokenState& state, uint32_t distance, uint32_t length) {
    sink(state.after_match ? context::after_match : context::after_literal, 1);
    // Straight after a match no repeat flag is sent, so even an equal distance is written out in
    // full; the decoder makes the same test.
    const bool repeat = !state.after_match && distance == state.last_distance;
    if (!state.after_match) sink(context::repeat, repeat ? 1 : 0);
    if (!repeat) {
        // Distance 200 gives d = 199 = 3 × 64 + 7: gamma 4, then 7 in the low-bit tree.
        const uint32_t d = distance - 1;
        emit_gamma(sink, context::distance_gamma, (d >> distance_low_bits) + 1);
        emit_tree(sink, context::distance_tree, distance_low_bits, d & ((1u << distance_low_bits) - 1));
    }
    emit_gamma(sink, context::length_gamma, length - 1);
}

// A literal leaves last_distance alone, so a match after any number of literals can still repeat
// it. Must run after the token is emitted, since emitting needs the state before it.
void advance(TokenState& state, const Token& token) {
    state.after_match = token.length != 0;
    if (token.length != 0) state.last_distance = token.distance;
}

// Bit prices (in bits) of each context, from how often it saw each bit.
struct Prices {
    std::array<std::array<double, 2>, context::count> bits;

    // One bit per decision, for the first parse, when no counts exist yet.
    static Prices uniform() {
        Prices p;
        for (auto& b : p.bits) b = {1.0, 1.0};
        return p;
    }
    // Half a count is added to each side so that an unseen bit has a finite price. Counts of 3 and
    // 0 give about 0.19 and 3 bits; an unused context costs 1 bit either way.
    static Prices from_counts(const std::vector<std::array<uint32_t, 2>>& counts) {
        Prices p;
        for (size_t i = 0; i < counts.size(); ++i) {
            const double total = counts[i][0] + counts[i][1] + 1.0;
            for (int b = 0; b < 2; ++b) p.bits[i][b] = -std::log2((counts[i][b] + 0.5) / total);
        }
        return p;
    }
};

struct PriceSink {
    const Prices& prices;
    double total = 0;
    void operator()(uint16_t ctx, int bit) { total += prices.bits[ctx][bit]; }
};

template <typename Emit>
double price_of(const Prices& prices, Emit emit) {
    PriceSink sink{prices};
    emit(sink);
    return sink.total;
}

// distance must be from 1 to at. The source may run into the bytes being matched, so a run of one
// repeated byte is a single match at distance 1.
uint32_t match_length(std::span<const uint8_t> image, size_t at, size_t distance) {
    uint32_t length = 0;
    while (at + length < image.size() && image[at + length] == image[at + length - distance]) ++length;
    return length;
}

// The cheapest tokens for the whole image under prices: each position reached by a
// literal or by a match of any length from the nearest distance that gives it; the
// state at each position is the one of the cheapest way there.
std::vector<Token> parse(std::span<const uint8_t> image, const Prices& prices) {
    const size_t n = image.size();
    constexpr double unreached = std::numeric_limits<double>::infinity();
    // cost[i] is final once the loop reaches i, because every token leads forward. The literal
    // step reaches each position, so none stays infinite.
    std::vector<double> cost(n + 1, unreached);
    std::vector<Token> way(n + 1);
    std::vector<TokenState> state(n + 1);
    std::vector<uint32_t> nearest(n + 1);
    cost[0] = 0;
    // A tie keeps the way found first. Only one state survives per position although later prices
    // depend on it, so the result is a close estimate of the least cost rather than a proven
    // minimum.
    auto relax = [&](size_t from, const Token& token, double price) {
        const size_t to = from + std::max<uint32_t>(token.length, 1);
        if (cost[from] + price < cost[to]) {
            cost[to] = cost[from] + price;
            way[to] = token;
            state[to] = state[from];
            advance(state[to], token);
        }
    };
    size_t inside_long_match_until = 0;
    for (size_t i = 0; i < n; ++i) {
        const TokenState& here = state[i];
        const uint8_t previous = i == 0 ? 0 : image[i - 1];
        relax(i, {}, price_of(prices, [&](auto& s) { emit_literal(s, here, previous, image[i]); }));
        // Within a long match no match is looked for: it would cost time, not bytes.
        if (i < inside_long_match_until) continue;
        // The nearest distance for each length.
        uint32_t longest = 0;
        // Distances rise, so the first to reach a length is the nearest. If distance 3 matches 4
        // bytes and distance 10 matches 6, lengths 1 to 4 get 3 and lengths 5 and 6 get 10.
        for (size_t d = 1; d <= i; ++d) {
            // A distance that differs at the byte just past the longest match cannot lengthen it,
            // so one comparison rules it out.
            if (i + longest < n && image[i + longest] != image[i + longest - d]) continue;
            const uint32_t length = match_length(image, i, d);
            for (uint32_t l = longest + 1; l <= length; ++l) nearest[l] = static_cast<uint32_t>(d);
            longest = std::max(longest, length);
            if (i + longest == n) break;
        }
        if (longest >= long_match) inside_long_match_until = i + longest;
        // A long match is taken whole: its shorter lengths would only cost time.
        for (uint32_t l = longest >= long_match ? longest : min_match; l <= longest; ++l) {
            const TokenState at = here;
            relax(i, {l, nearest[l]}, price_of(prices, [&](auto& s) { emit_match(s, at, nearest[l], l); }));
        }
        // The last distance is tried separately because its repeat flag replaces the whole
        // distance code, so it may be cheaper than a nearer one.
        if (!here.after_match && here.last_distance != 0 && here.last_distance <= i) {
            const uint32_t length = match_length(image, i, here.last_distance);
            for (uint32_t l = length >= long_match ? length : min_match; l <= length; ++l) {
                const TokenState at = here;
                relax(i, {l, here.last_distance},
                      price_of(prices, [&](auto& s) { emit_match(s, at, at.last_distance, l); }));
            }
        }
    }
    std::vector<Token> tokens;
    // way[at] is the token that ends at at, so the path is walked back from the end and then
    // reversed.
    for (size_t at = n; at > 0; at -= std::max<uint32_t>(way[at].length, 1)) tokens.push_back(way[at]);
    std::reverse(tokens.begin(), tokens.end());
    return tokens;
}

struct Encoded {
    std::vector<uint8_t> bytes;
    std::vector<std::array<uint32_t, 2>> counts;
};

// The tokens must cover the image exactly. Counts are gathered as the bits are coded, ready for
// Prices::from_counts.
Encoded encode(std::span<const uint8_t> image, const std::vector<Token>& tokens) {
    std::vector<uint16_t> probabilities(context::count, probability_half);
    Encoded result;
    result.counts.assign(context::count, {0, 0});
    RangeEncoder coder;
    auto sink = [&](uint16_t ctx, int bit) {
        ++result.counts[ctx][bit];
        coder.encode(probabilities[ctx], bit);
    };
    TokenState state;
    size_t at = 0;
    for (const Token& token : tokens) {
        if (token.length == 0) {
            emit_literal(sink, state, at == 0 ? 0 : image[at - 1], image[at]);
            ++at;
        } else {
            emit_match(sink, state, token.distance, token.length);
            at += token.length;
        }
        advance(state, token);
    }
    result.bytes = coder.finish();
    return result;
}

// The 32-bit near calls (0x66 0xE8 and a 32-bit displacement): the low word of each
// displacement is made the target's offset, so that calls to one function are the same
// bytes wherever they stand. Found left to right, each call passed over whole.
constexpr size_t call_bytes = 6;

bool is_call(std::span<const uint8_t> image, size_t at) {
    return at + call_bytes <= image.size() && image[at] == 0x66 && image[at + 1] == 0xE8;
}

// Only the two displacement bytes of a call change, and the scan steps over them, so a second pass
// finds the same places. That makes the rewriting reversible even where the two opcode bytes are
// really data.
template <typename Change>
void for_each_call(std::vector<uint8_t>& image, Change change) {
    for (size_t at = 0; at + call_bytes <= image.size();) {
        if (!is_call(image, at)) {
            ++at;
            continue;
        }
        // The address after the call, to which its displacement is relative, modulo 2^16. A call
        // at image offset 0x10 has next = 0x116, so displacement 0x0200 becomes target 0x0316.
        const auto next = static_cast<uint16_t>(load_offset + at + call_bytes);
        const auto word = static_cast<uint16_t>(image[at + 2] | image[at + 3] << 8);
        const uint16_t changed = change(word, next);
        image[at + 2] = static_cast<uint8_t>(changed);
        image[at + 3] = static_cast<uint8_t>(changed >> 8);
        at += call_bytes;
    }
}

}  // namespace

std::vector<uint8_t> calls_to_targets(std::span<const uint8_t> image) {
    std::vector<uint8_t> out(image.begin(), image.end());
    for_each_call(out, [](uint16_t displacement, uint16_t next) { return static_cast<uint16_t>(displacement + next); });
    return out;
}

std::vector<uint8_t> targets_to_calls(std::span<const uint8_t> image) {
    std::vector<uint8_t> out(image.begin(), image.end());
    for_each_call(out, [](uint16_t target, uint16_t next) { return static_cast<uint16_t>(target - next); });
    return out;
}

std::vector<uint8_t> compress(std::span<const uint8_t> original) {
    const std::vector<uint8_t> image = calls_to_targets(original);
    Prices prices = Prices::uniform();
    std::vector<uint8_t> best;
    // A parse with new prices can come out longer than an earlier one, so the shortest result is
    // kept while the prices always follow the latest round.
    for (int round = 0; round < parse_rounds; ++round) {
        Encoded encoded = encode(image, parse(image, prices));
        if (round == 0 || encoded.bytes.size() < best.size()) best = std::move(encoded.bytes);
        prices = Prices::from_counts(encoded.counts);
    }
    return best;
}

Decoded decompress(std::span<const uint8_t> packed, size_t size) {
    Decoded result;
    std::vector<uint16_t> probabilities(context::count, probability_half);
    RangeDecoder coder(packed);
    auto bit = [&](uint16_t ctx) { return coder.decode(probabilities[ctx]); };
    // Inverse of emit_tree: every tree ends at node 256 or above, so the start node alone sets how
    // many bits are read.
    auto tree = [&](uint16_t base, int bits) {
        uint32_t node = 1u << (8 - bits);
        while (node < 256) node = node << 1 | static_cast<uint32_t>(bit(static_cast<uint16_t>(base + node)));
        return node - 256;
    };
    // The limit on level keeps the contexts inside this gamma's own block whatever the input
    // holds.
    auto gamma = [&](uint16_t base) {
        uint32_t value = 1;
        for (uint16_t level = 0; level < gamma_levels && bit(static_cast<uint16_t>(base + 2 * level)); ++level)
            value = value << 1 | static_cast<uint32_t>(bit(static_cast<uint16_t>(base + 2 * level + 1)));
        return value;
    };
    auto write = [&](uint8_t byte) {
        // Compares before subtracting, as the unsigned difference would wrap while input is ahead
        // of output. With 10 bytes out and 6 read, a 64-byte match peaks at 74 - 6 = 68.
        const size_t ahead =
            result.image.size() + 1 > coder.consumed() ? result.image.size() + 1 - coder.consumed() : 0;
        result.lead = std::max(result.lead, ahead);
        result.image.push_back(byte);
    };
    TokenState state;
    auto& out = result.image;
    while (out.size() < size) {
        if (!bit(state.after_match ? context::after_match : context::after_literal)) {
            write(static_cast<uint8_t>(tree(literal_context(out.empty() ? 0 : out.back()), 8)));
            state.after_match = false;
            continue;
        }
        // The && matters: after a match no repeat bit is in the stream, so none may be read.
        const bool repeat = !state.after_match && bit(context::repeat);
        if (!repeat) {
            const uint32_t high = gamma(context::distance_gamma) - 1;
            state.last_distance = (high << distance_low_bits | tree(context::distance_tree, distance_low_bits)) + 1;
        }
        const uint32_t length = gamma(context::length_gamma) + 1;
        // A distance reaching back before the first output byte ends decoding with ok still false
        // and the call words not yet turned back.
        if (state.last_distance > out.size()) return result;
        // One byte at a time, since a match longer than its distance copies bytes it has just
        // written.
        for (uint32_t i = 0; i < length; ++i) write(out[out.size() - state.last_distance]);
        state.after_match = true;
    }
    // Done only once the image is whole: the literal contexts and match sources above rely on the
    // rewritten bytes that the encoder saw.
    result.image = targets_to_calls(result.image);
    result.ok = !coder.overran();
    return result;
}

}  // namespace tools::pack
