/*
 * Turns a bitmap into the bytes of a PNG file and back, with its own zlib and deflate code. Encode
 * filters the rows, packs them with Deflate through TBitWriter and wraps the results in chunks
 * that carry a CRC. Decode walks the chunks, joins the IDAT bodies, unpacks them with
 * InflateAtMost, undoes the row filters and puts alpha on black. Inside the inflater, damage is
 * thrown as TBad and turned into a false result with a reason at that one place. Output goes to a
 * caller's object only after the last check has passed.
 */
#include "platform/graphics/PngCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zemtor::png {

namespace {

// ---- checksums

const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        // Each entry is what one byte value becomes after eight shift steps, so Crc32 can take a
        // whole byte per lookup. For n = 128, seven plain shifts leave 1, and the eighth gives
        // t[128] = 0xEDB88320.
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// ---- deflate's tables (RFC 1951)

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// The base and extra tables run in parallel: entry l covers the lengths from its base up by as
// much as its extra bits can count. The distance tables work the same way, and PutMatch and
// InflateCodes share all four, so writer and reader agree.
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// ---- writing

class TBitWriter {
public:
    // Only a reference is kept, so out must outlive the writer. Bytes appended to it directly must
    // come before the first Put or after Flush.
    explicit TBitWriter(std::vector<uint8_t>& out) : out_(out) {}
    // value's low n bits, least significant first.
    void Put(uint32_t value, int n) {
        // value is not masked: bits above n would be ORed into the place of whatever is put next.
        // Fewer than 8 bits wait here between calls, so the 64-bit accumulator has ample room.
        acc_ |= static_cast<uint64_t>(value) << count_;
        count_ += n;
        while (count_ >= 8) {
            out_.push_back(static_cast<uint8_t>(acc_));
            acc_ >>= 8;
            count_ -= 8;
        }
    }
    // A Huffman code goes most significant bit first.
    void PutCode(uint32_t code, int n) {
        uint32_t reversed = 0;
        // Put sends the low bit first, so the code is mirrored beforehand. Code 110 in 3 bits
        // becomes 011, which Put then sends as 1, 1, 0.
        for (int i = 0; i < n; ++i) reversed |= ((code >> i) & 1u) << (n - 1 - i);
        Put(reversed, n);
    }
    void Flush() {
        // Zero bits fill up the last byte. On a byte boundary nothing is added.
        if (count_ > 0) Put(0, 8 - count_);
    }

private:
    std::vector<uint8_t>& out_;
    uint64_t acc_ = 0;
    int count_ = 0;
};

// The fixed literal/length code of RFC 1951, 3.2.6.
void PutLiteral(TBitWriter& w, int symbol) {
    // The four ranges have code lengths of 8, 9, 7 and 8 bits, and FixedLengths must list the same
    // ones. Symbol 65 goes out as 0x71 in 8 bits, symbol 256 as seven zero bits.
    if (symbol < 144) w.PutCode(0x30 + symbol, 8);
    else if (symbol < 256) w.PutCode(0x190 + symbol - 144, 9);
    else if (symbol < 280) w.PutCode(symbol - 256, 7);
    else w.PutCode(0xC0 + symbol - 280, 8);
}

// Needs a length of 3 to 258 and a distance of 1 to 32768. The searches run down from the largest
// base and stop at the first that fits, with no other bound than the smallest entry.
void PutMatch(TBitWriter& w, int length, int distance) {
    int l = 28;
    while (kLengthBase[l] > length) --l;
    // Length 14 stops at base 13, l = 9: symbol 266 goes out, then the remainder 1 in one extra
    // bit.
    PutLiteral(w, 257 + l);
    w.Put(static_cast<uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
    int d = 29;
    while (kDistBase[d] > distance) --d;
    // Distance codes are five plain bits in the fixed code. Distance 100 stops at base 97, d = 13,
    // and the remainder 3 follows in five extra bits.
    w.PutCode(static_cast<uint32_t>(d), 5);
    w.Put(static_cast<uint32_t>(distance - kDistBase[d]), kDistExtra[d]);
}

// ---- reading

struct TBad : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads bits from the low end of each byte, mirroring TBitWriter. The data is not copied and must
// outlive the reader.
class TBitReader {
public:
    TBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Bits(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            // The end is tested only when a new byte is begun, since a partly read byte has
            // already passed the test. Bits(0) reads nothing and gives 0, which codes without
            // extra bits rely on.
            if (bit_ == 0 && pos_ >= size_) throw TBad("deflate stream cut short");
            v |= static_cast<uint32_t>((data_[pos_] >> bit_) & 1) << i;
            if (++bit_ == 8) {
                bit_ = 0;
                ++pos_;
            }
        }
        return v;
    }
    // Drops the rest of a partly read byte. Byte and Position ignore bit_, so this must come
    // before them whenever bits have been read.
    void ToByte() {
        if (bit_ != 0) {
            bit_ = 0;
            ++pos_;
        }
    }
    uint8_t Byte() {
        if (pos_ >= size_) throw TBad("deflate stream cut short");
        return data_[pos_++];
    }
    size_t Position() const { return pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    int bit_ = 0;
};

constexpr int kMaxBits = 15;

// A canonical Huffman code by its code lengths, as RFC 1951 builds it.
struct THuffman {
    // count[len] is the number of codes of each length, and count[0] the number of symbols without
    // a code. symbol lists the coded symbols by length, then by value.
    uint16_t count[kMaxBits + 1]{};
    uint16_t symbol[288]{};
    // Negative: more codes than the lengths allow; positive: some codes left
    // unused (an incomplete code); 0: complete.
    int Build(const uint8_t* lengths, int n) {
        std::fill(std::begin(count), std::end(count), 0);
        // Lengths must not exceed kMaxBits. Both sources of them in a stream keep to that:
        // three-bit fields, and code-length symbols below 16.
        for (int s = 0; s < n; ++s) ++count[lengths[s]];
        // A table without codes is accepted, as a block of literals alone needs no distances.
        // Decode throws if such a table is used after all.
        if (count[0] == n) return 0;
        int left = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            // left counts the codes still free at this length; each one doubles when a bit is
            // added. Lengths 2, 1, 2 give 1, then 0: complete.
            left = left * 2 - count[len];
            if (left < 0) return left;
        }
        uint16_t offs[kMaxBits + 1]{};
        // offs[len] is where the symbols of that length start in symbol. Filling in symbol order
        // below then keeps each group sorted, as a canonical code requires.
        for (int len = 1; len < kMaxBits; ++len) offs[len + 1] = static_cast<uint16_t>(offs[len] + count[len]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0) symbol[offs[lengths[s]]++] = static_cast<uint16_t>(s);
        return left;
    }
    // Reads one bit at a time. first is the lowest code of the current length and index the place
    // of its symbol. With lengths 2, 1, 2, symbol holds 1, 0, 2. The bits 1, 0 miss at length 1,
    // which leaves first = 2 and index = 1; at length 2 code 2 matches and gives symbol[1] = 0.
    int Decode(TBitReader& in) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= static_cast<int>(in.Bits(1));
            const int n = count[len];
            if (code - n < first) return symbol[index + (code - first)];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        throw TBad("deflate stream has a code its table does not hold");
    }
};

// A stream that would grow past what its picture can hold is damaged (or
// made to fill the memory).
void CheckRoom(const std::vector<uint8_t>& out, size_t more, size_t limit) {
    // more is compared with limit first, so that limit - more cannot wrap around.
    if (more > limit || out.size() > limit - more) throw TBad("deflate stream holds more than its picture");
}

void InflateCodes(TBitReader& in, std::vector<uint8_t>& out, const THuffman& lengths, const THuffman& distances,
                  size_t limit) {
    for (;;) {
        int symbol = lengths.Decode(in);
        if (symbol < 256) {
            CheckRoom(out, 1, limit);
            out.push_back(static_cast<uint8_t>(symbol));
            continue;
        }
        if (symbol == 256) return;
        symbol -= 257;
        // Symbols 286 and 287 have codes in the fixed table but no entry in kLengthBase, so they
        // must stop here.
        if (symbol >= 29) throw TBad("deflate stream has a length code out of range");
        const size_t length = kLengthBase[symbol] + in.Bits(kLengthExtra[symbol]);
        const int d = distances.Decode(in);
        if (d >= 30) throw TBad("deflate stream has a distance code out of range");
        const size_t distance = kDistBase[d] + in.Bits(kDistExtra[d]);
        if (distance > out.size()) throw TBad("deflate stream reaches back before its start");
        CheckRoom(out, length, limit);
        // An index, not a pointer, because push_back may move the buffer. The copy goes byte by
        // byte since it may read what it has just written: distance 1 with length 5 repeats the
        // last byte five times.
        const size_t from = out.size() - distance;
        for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
    }
}

// Reads the tables that precede the data of a type 2 block: first a small code for code lengths,
// then, packed with it, the lengths of the literal and distance codes.
void InflateDynamic(TBitReader& in, std::vector<uint8_t>& out, size_t limit) {
    const int nlen = static_cast<int>(in.Bits(5)) + 257;
    const int ndist = static_cast<int>(in.Bits(5)) + 1;
    const int ncode = static_cast<int>(in.Bits(4)) + 4;
    if (nlen > 286 || ndist > 30) throw TBad("deflate stream has too many codes");
    // The lengths arrive in this order, and only the first ncode are sent. The others keep the
    // zero from the array's initialisation, meaning no code.
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint8_t lengths[286 + 30]{};
    for (int i = 0; i < ncode; ++i) lengths[kOrder[i]] = static_cast<uint8_t>(in.Bits(3));
    THuffman codeLengths;
    // Both an overfull and an incomplete code are refused here. One with no codes at all passes as
    // 0 and fails at the first Decode.
    if (codeLengths.Build(lengths, 19) != 0) throw TBad("deflate stream has an incomplete code-length code");
    std::fill(std::begin(lengths), std::end(lengths), 0);
    // Literal and distance lengths form one sequence, so a repeat may run across the border
    // between them. They are split only once all have been read.
    for (int i = 0; i < nlen + ndist;) {
        const int symbol = codeLengths.Decode(in);
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t value = 0;
        int repeat = 0;
        // 16 repeats the previous length 3 to 6 times; 17 gives 3 to 10 zeros, and 18 gives 11 to
        // 138.
        if (symbol == 16) {
            if (i == 0) throw TBad("deflate stream repeats a length before the first");
            value = lengths[i - 1];
            repeat = 3 + static_cast<int>(in.Bits(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(in.Bits(3));
        } else {
            repeat = 11 + static_cast<int>(in.Bits(7));
        }
        // Tested before the run is written, which keeps i inside lengths.
        if (i + repeat > nlen + ndist) throw TBad("deflate stream has more code lengths than codes");
        while (repeat--) lengths[i++] = value;
    }
    // Without a code for symbol 256, InflateCodes could not leave its loop except by throwing.
    if (lengths[256] == 0) throw TBad("deflate stream has no end-of-block code");
    THuffman lit, dist;
    // An incomplete code is allowed only when it has a single code.
    const int litLeft = lit.Build(lengths, nlen);
    // nlen - count[0] is the number of symbols that have a code.
    if (litLeft < 0 || (litLeft > 0 && nlen - lit.count[0] != 1)) throw TBad("deflate stream has a bad literal code");
    const int distLeft = dist.Build(lengths + nlen, ndist);
    if (distLeft < 0 || (distLeft > 0 && ndist - dist.count[0] != 1))
        throw TBad("deflate stream has a bad distance code");
    InflateCodes(in, out, lit, dist, limit);
}

const THuffman& FixedLengths() {
    static const THuffman h = [] {
        uint8_t l[288];
        // All 288 symbols are listed, though lengths end at 285, because the codes of 280 to 285
        // come out right only in the complete set.
        for (int i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        THuffman t;
        t.Build(l, 288);
        return t;
    }();
    return h;
}
const THuffman& FixedDistances() {
    static const THuffman h = [] {
        uint8_t l[30];
        std::fill(std::begin(l), std::end(l), uint8_t{5});
        THuffman t;
        // 30 codes of five bits leave two patterns unused, so Build returns a positive number,
        // which is expected here. Decode throws on those two patterns.
        t.Build(l, 30);
        return t;
    }();
    return h;
}

uint32_t BigEndian32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
void PutBigEndian32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    PutBigEndian32(out, static_cast<uint32_t>(data.size()));
    // An offset is kept rather than a pointer, as the inserts may move the buffer. The CRC covers
    // type and data but not the length before them.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBigEndian32(out, Crc32(out.data() + start, out.size() - start));
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 10, b = 20, c =
// 12 the target is 18, the distances are 8, 2 and 6, and b wins. The order of ties must stay, or
// rows decode wrongly.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Composed on black, as ReadPng promises.
uint8_t OnBlack(uint8_t c, uint8_t alpha) { return static_cast<uint8_t>((c * alpha + 127) / 255); }

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    const auto& table = CrcTable();
    // The inversion here undoes the one at the end of an earlier call, so passing that call's
    // result as crc continues the same checksum.
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler) {
    constexpr uint32_t kMod = 65521;
    // The low half sums the bytes, the high half sums the running totals. From the default 1, a
    // single byte 97 makes both 98, hence 0x00620062; no bytes leave 1.
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (size > 0) {
        // 5552 bytes at most before the sums could overflow 32 bits.
        const size_t n = std::min<size_t>(size, 5552);
        for (size_t i = 0; i < n; ++i) {
            a += data[i];
            b += a;
        }
        a %= kMod;
        b %= kMod;
        data += n;
        size -= n;
    }
    return (b << 16) | a;
}

std::vector<uint8_t> Deflate(const uint8_t* data, size_t size) {
    // Empty input still gives a full stream: these two bytes, then 03 00 for the block header and
    // end code, then the Adler-32 value 1.
    std::vector<uint8_t> out{0x78, 0x01};  // deflate, 32 KiB window, no dictionary
    TBitWriter w(out);
    w.Put(1, 1);  // the one and last block
    w.Put(1, 2);  // fixed Huffman codes
    // Greedy matching over hash chains of three-byte prefixes.
    constexpr size_t kWindow = 32768, kMinMatch = 3, kMaxMatch = 258, kChain = 48;
    constexpr uint32_t kHashBits = 15;
    // head holds the newest position for each hash, and prev, used as a ring, the position before
    // it with the same hash. -1 ends a chain.
    std::vector<int64_t> head(size_t{1} << kHashBits, -1);
    std::vector<int64_t> prev(kWindow, -1);
    auto hash = [&](size_t i) {
        // Reads three bytes, so callers first check that i + kMinMatch <= size. Different prefixes
        // may share a hash; the byte comparison in the search sorts them out.
        const uint32_t v = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](size_t i) {
        if (i + kMinMatch > size) return;
        const uint32_t h = hash(i);
        prev[i % kWindow] = head[h];
        head[h] = static_cast<int64_t>(i);
    };
    size_t i = 0;
    while (i < size) {
        size_t bestLength = 0, bestDistance = 0;
        if (i + kMinMatch <= size) {
            const size_t limit = std::min(kMaxMatch, size - i);
            int64_t candidate = head[hash(i)];
            // kChain bounds the work on repetitive data, at the price of sometimes missing a
            // longer match further back.
            for (size_t tries = 0; candidate >= 0 && tries < kChain; ++tries) {
                const size_t c = static_cast<size_t>(candidate);
                // Chains run from newer to older positions, so once one is too far back, the rest
                // are too.
                if (i - c > kWindow - 1) break;
                size_t n = 0;
                while (n < limit && data[c + n] == data[i + n]) ++n;
                // Strictly longer only: among equal lengths the nearest stays, which never needs
                // more distance bits. A match may run on past i itself: in "aaaaa", one literal is
                // followed by length 4 at distance 1.
                if (n > bestLength) {
                    bestLength = n;
                    bestDistance = i - c;
                    if (n == limit) break;
                }
                const int64_t next = prev[c % kWindow];
                if (next >= candidate) break;  // the slot was taken by a later position
                candidate = next;
            }
        }
        if (bestLength >= kMinMatch) {
            PutMatch(w, static_cast<int>(bestLength), static_cast<int>(bestDistance));
            // Positions inside the match are entered too, so later matches can start there. This
            // follows the search, or i would find itself at distance 0.
            for (size_t k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            PutLiteral(w, data[i]);
            insert(i);
            ++i;
        }
    }
    PutLiteral(w, 256);
    // The checksum must start on a whole byte, so the waiting bits go out first.
    w.Flush();
    PutBigEndian32(out, Adler32(data, size));
    return out;
}

namespace {

// limit caps the unpacked size. The work is done in result, so out keeps its contents on failure.
// Bytes after the checksum are ignored.
bool InflateAtMost(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string* error, size_t limit) {
    try {
        // Two header bytes and four of checksum are the least a stream can have.
        if (size < 6) throw TBad("zlib stream too short");
        const uint8_t cmf = data[0], flg = data[1];
        if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0)
            throw TBad("no zlib stream of deflate");
        if (flg & 0x20) throw TBad("zlib stream needs a preset dictionary");
        std::vector<uint8_t> result;
        TBitReader in(data + 2, size - 2);
        for (bool last = false; !last;) {
            last = in.Bits(1) != 0;
            const uint32_t type = in.Bits(2);
            if (type == 0) {
                in.ToByte();
                const uint32_t len = in.Byte() | (in.Byte() << 8);
                const uint32_t nlen = in.Byte() | (in.Byte() << 8);
                // The second length must be the first with all 16 bits inverted.
                if (len != (~nlen & 0xFFFF)) throw TBad("deflate stream has a stored block of two lengths");
                CheckRoom(result, len, limit);
                for (uint32_t k = 0; k < len; ++k) result.push_back(in.Byte());
            } else if (type == 1) {
                InflateCodes(in, result, FixedLengths(), FixedDistances(), limit);
            } else if (type == 2) {
                InflateDynamic(in, result, limit);
            } else {
                throw TBad("deflate stream has a block of the reserved type");
            }
        }
        in.ToByte();
        // The reader began after the two header bytes, so they are added back. Its range included
        // the checksum, hence the test that four bytes remain.
        const size_t at = 2 + in.Position();
        if (at + 4 > size) throw TBad("zlib stream has no checksum");
        if (BigEndian32(data + at) != Adler32(result.data(), result.size()))
            throw TBad("zlib stream's checksum does not match");
        out = std::move(result);
        return true;
    } catch (const TBad& e) {
        if (error) *error = e.what();
        return false;
    }
}

}  // namespace

bool Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string* error) {
    // A bare stream has no picture to give its size, so no limit is set.
    return InflateAtMost(data, size, out, error, SIZE_MAX);
}

std::vector<uint8_t> Encode(const TBitmap& bmp) {
    const int w = bmp.Width(), h = bmp.Height();
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    // Each row behind its filter byte: none, sub or up, whichever leaves
    // the smallest sum of bytes taken as signed (the usual rule of thumb).
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<size_t>(h));
    std::vector<uint8_t> row(rowBytes), above(rowBytes, 0), candidate(rowBytes), best(rowBytes);
    for (int y = 0; y < h; ++y) {
        const uint32_t* px = bmp.ScanLine(y);
        for (size_t x = 0; x < static_cast<size_t>(w); ++x) {
            // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in the lowest 8; the
            // file wants them in the order red, green, blue.
            row[3 * x] = static_cast<uint8_t>(px[x] >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(px[x] >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(px[x]);
        }
        auto cost = [](const std::vector<uint8_t>& r) {
            uint64_t sum = 0;
            // Bytes stand for small differences in either direction, so 255 counts as 1, not 255.
            for (uint8_t b : r) sum += b < 128 ? b : 256 - b;
            return sum;
        };
        uint8_t bestFilter = 0;
        best = row;
        uint64_t bestCost = cost(row);
        for (uint8_t filter = 1; filter <= 2; ++filter) {
            for (size_t k = 0; k < rowBytes; ++k) {
                // Left means the same colour of the pixel before, three bytes back. In a first row
                // of four pixels of grey 100, no filter costs 1200 and sub only 300.
                const uint8_t left = k >= 3 ? row[k - 3] : 0;
                candidate[k] = static_cast<uint8_t>(row[k] - (filter == 1 ? left : above[k]));
            }
            const uint64_t c = cost(candidate);
            if (c < bestCost) {
                bestCost = c;
                bestFilter = filter;
                // candidate is left with the old best, which does no harm as the next filter
                // overwrites all of it.
                best.swap(candidate);
            }
        }
        raw.push_back(bestFilter);
        raw.insert(raw.end(), best.begin(), best.end());
        // The next row is predicted from this one unfiltered, so row is handed on, not best.
        above.swap(row);
    }
    std::vector<uint8_t> out(std::begin(kSignature), std::end(kSignature));
    std::vector<uint8_t> header;
    PutBigEndian32(header, static_cast<uint32_t>(w));
    PutBigEndian32(header, static_cast<uint32_t>(h));
    // With width and height this makes the 13 bytes that Decode demands.
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, adaptive filters, not interlaced
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", Deflate(raw.data(), raw.size()));
    PutChunk(out, "IEND", {});
    return out;
}

bool Decode(const uint8_t* data, size_t size, TBitmap& bmp, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return fail("not a PNG file");
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, colorType = 0, interlace = 0;
    bool haveHeader = false, ended = false;
    std::vector<uint8_t> idat, palette, trns;
    for (size_t at = 8; !ended;) {
        // 12 bytes are a chunk's length, type and CRC. With them known to fit, the subtraction in
        // the next length test cannot wrap.
        if (at + 12 > size) return fail("PNG file cut short");
        const uint32_t length = BigEndian32(data + at);
        if (length > size - at - 12) return fail("PNG file cut short");
        const uint8_t* type = data + at + 4;
        const uint8_t* body = type + 4;
        if (BigEndian32(body + length) != Crc32(type, length + 4))
            return fail("PNG chunk " + std::string(reinterpret_cast<const char*>(type), 4) + " is damaged (CRC)");
        const std::string name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR") {
            if (length != 13) return fail("PNG header of the wrong size");
            width = BigEndian32(body);
            height = BigEndian32(body + 4);
            depth = body[8];
            colorType = body[9];
            interlace = body[12];
            if (body[10] != 0 || body[11] != 0) return fail("PNG of an unknown compression or filter method");
            haveHeader = true;
        } else if (!haveHeader) {
            return fail("PNG file does not begin with its header");
        } else if (name == "PLTE") {
            palette.assign(body, body + length);
        } else if (name == "tRNS") {
            trns.assign(body, body + length);
        } else if (name == "IDAT") {
            // The compressed stream may be cut anywhere between IDAT chunks, so the bodies are
            // joined before unpacking.
            idat.insert(idat.end(), body, body + length);
        } else if (name == "IEND") {
            ended = true;
        } else if (!(type[0] & 0x20)) {
            return fail("PNG has a critical chunk " + name + " that is not read");
        }
        at += 12 + length;
    }
    if (!haveHeader) return fail("PNG file has no header");
    if (width == 0 || height == 0 || width > (1u << 16) || height > (1u << 16))
        return fail("PNG of size " + std::to_string(width) + " by " + std::to_string(height));
    if (depth != 8) return fail("PNG of " + std::to_string(depth) + " bits per sample (only 8 are read)");
    if (interlace != 0) return fail("interlaced PNG (not read)");
    int channels = 0;
    switch (colorType) {
        case 0:
            channels = 1;
            break;
        case 2:
            channels = 3;
            break;
        case 3:
            channels = 1;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            return fail("PNG of colour type " + std::to_string(colorType));
    }
    if (colorType == 3 && (palette.empty() || palette.size() % 3 != 0 || palette.size() > 768))
        return fail("PNG with a palette but no valid PLTE chunk");
    std::vector<uint8_t> raw;
    std::string why;
    const size_t stride = static_cast<size_t>(width) * channels;
    // The exact size is the limit: a filter byte and stride bytes per row, so 2 by 2 pixels of RGB
    // make (6 + 1) * 2 = 14. Too much stops the inflater, too little is caught next.
    if (!InflateAtMost(idat.data(), idat.size(), raw, &why, (stride + 1) * height)) return fail("PNG pixels: " + why);
    if (raw.size() != (stride + 1) * height) return fail("PNG pixels of the wrong size");

    TBitmap result(static_cast<int>(width), static_cast<int>(height));
    std::vector<uint8_t> above(stride, 0), row(stride);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = raw.data() + (stride + 1) * y;
        const uint8_t filter = in[0];
        if (filter > 4) return fail("PNG row " + std::to_string(y) + " has filter " + std::to_string(filter));
        for (size_t k = 0; k < stride; ++k) {
            // a is the byte to the left, b the one above and c the one above left, each of the
            // same channel. Outside the picture they count as 0.
            const int a = k >= static_cast<size_t>(channels) ? row[k - channels] : 0;
            const int b = above[k];
            const int c = k >= static_cast<size_t>(channels) ? above[k - channels] : 0;
            int predicted = 0;
            switch (filter) {
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    predicted = (a + b) / 2;
                    break;
                case 4:
                    predicted = Paeth(a, b, c);
                    break;
                default:
                    break;
            }
            // Filters work modulo 256, and the cast does the wrapping: 250 + 10 gives 4.
            row[k] = static_cast<uint8_t>(in[1 + k] + predicted);
        }
        uint32_t* out = result.ScanLine(static_cast<int>(y));
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row.data() + static_cast<size_t>(x) * channels;
            uint8_t r = 0, g = 0, b = 0, alpha = 255;
            switch (colorType) {
                case 0:
                    r = g = b = p[0];
                    // For grey and RGB, tRNS names one transparent colour in 16-bit samples, so an
                    // 8-bit pixel can match only where the high bytes are 0.
                    if (trns.size() >= 2 && p[0] == trns[1] && trns[0] == 0) alpha = 0;
                    break;
                case 2:
                    r = p[0], g = p[1], b = p[2];
                    if (trns.size() >= 6 && trns[0] == 0 && trns[2] == 0 && trns[4] == 0 && r == trns[1] &&
                        g == trns[3] && b == trns[5])
                        alpha = 0;
                    break;
                case 3: {
                    const size_t at = size_t{p[0]} * 3;
                    // A palette of 6 bytes holds colours 0 and 1; index 2 gives at = 6 and is
                    // refused.
                    if (at + 2 >= palette.size())
                        return fail("PNG pixel uses colour " + std::to_string(p[0]) + " beyond its palette");
                    r = palette[at], g = palette[at + 1], b = palette[at + 2];
                    // tRNS may be shorter than the palette; the colours beyond it stay opaque.
                    if (p[0] < trns.size()) alpha = trns[p[0]];
                    break;
                }
                case 4:
                    r = g = b = p[0], alpha = p[1];
                    break;
                case 6:
                    r = p[0], g = p[1], b = p[2], alpha = p[3];
                    break;
                default:
                    break;
            }
            // Alpha 255 keeps a value unchanged, 0 makes it black, and 200 at alpha 128 becomes
            // 100.
            out[x] = RGB(OnBlack(r, alpha), OnBlack(g, alpha), OnBlack(b, alpha));
        }
        above.swap(row);
    }
    // Nothing can fail by a bad file after this point, so bmp changes only for a picture read in
    // full.
    bmp = std::move(result);
    return true;
}

}  // namespace zemtor::png
