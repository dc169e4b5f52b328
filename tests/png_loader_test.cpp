// The PNG loader against files the tests write themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "images/images.hpp"
#include "png_fixtures.hpp"
#include "png_load_check.hpp"
#include "support/run_program.hpp"

namespace {

// For tests whose outcome must be the same whatever the layout: an empty picture, a file that
// fails to load, or a run of the tool over each mode in turn.
constexpr uint8_t ALL_MODES[] = {LOAD_RGBX_POW2, LOAD_RGBX,        LOAD_MASK8,
                                 LOAD_GRAY_ALPHA, LOAD_RGB565_POW2, LOAD_RGB565};
// Mode 3 is left out because its output is the decoded byte stream itself, so it cannot be
// compared with the RGBA pixels that expect_layout takes.
constexpr uint8_t MODES_BUT_3[] = {LOAD_RGBX_POW2, LOAD_RGBX, LOAD_MASK8, LOAD_RGB565_POW2,
                                   LOAD_RGB565};

// A deterministic scramble for sample values.
uint32_t sample_noise(uint32_t r, uint32_t c, uint32_t k) {
    // The unsigned arithmetic wraps, which is well defined. The shift drops the product's lowest
    // bits, since bit n of a product depends only on bits 0 to n of the factors and so repeats
    // quickly. 24 bits remain, enough for the 16-bit mask in make_fixture.
    return ((r * 131u + c * 31u + k * 71u + 17u) * 2654435761u) >> 8;
}

// A picture with scrambled samples, together with what the loader should
// decode it to: RGBA bytes outside mode 3, and the raw decoded byte stream of
// mode 3 (grey-alpha left alone and 16-bit samples kept).
struct Fixture {
    PngPicture picture;
    // One entry per pixel in row order, cut or widened to 8 bits per channel. Alpha is 255 where
    // the file carries none.
    std::vector<Rgba> rgba;
    // Its length per pixel depends on the format: 2 bytes for 8-bit grey-alpha, 4 for 16-bit
    // grey-alpha and for the other types up to 8 bits, and 8 for the remaining 16-bit types.
    std::vector<uint8_t> mode3_stream;
};

struct FixtureCase {
    int color_type, bit_depth;
    bool with_trns;   // palette only
};

// Draws each sample once and derives three things from it: the packed file row, the RGBA pixel and
// the mode 3 bytes, so file and expectation cannot drift apart. The default width of 13 makes rows
// below 8 bits end inside a byte: at 1 bit, 13 samples take 2 bytes with 3 bits to spare.
Fixture make_fixture(const FixtureCase& fc, bool interlaced, uint32_t width = 13,
                     uint32_t height = 9) {
    Fixture f;
    PngPicture& p = f.picture;
    p.width = width;
    p.height = height;
    p.bit_depth = fc.bit_depth;
    p.color_type = fc.color_type;
    p.interlaced = interlaced;
    const int channels = png_channels(fc.color_type);
    // Serves as the sample mask, the full-scale value in to8 and the last palette index: at 4 bits
    // it is 15. The unsigned shift also holds for 16 bits, giving 65535.
    const uint32_t max = (1u << fc.bit_depth) - 1;
    const bool palette = fc.color_type == PNG_COLOR_TYPE_PALETTE;
    if (palette) {
        // Adds max + 1 entries, one for every index a masked sample can take, so the lookup by
        // s[0] below stays in range. The casts wrap on purpose: the red of entry 7 is 7 * 37 + 5 =
        // 264, stored as 8.
        for (uint32_t i = 0; i <= max; ++i)
            p.palette.push_back({static_cast<png_byte>(i * 37 + 5), static_cast<png_byte>(i * 91 + 11),
                                 static_cast<png_byte>(200 - i * 13)});
        // Leave the last entry without alpha: it must come out opaque.
        if (fc.with_trns)
            for (uint32_t i = 0; i < max; ++i) p.trns.push_back(static_cast<uint8_t>(i * 59 + 3));
        // With one-bit indices the loop above has added a single alpha, 3, which is replaced here
        // by 77. Entry 1 still has no alpha and comes out opaque.
        if (fc.with_trns && max == 1) p.trns = {77};
    }
    // 16-bit samples lose their low byte, so 0x1234 becomes 0x12. Lower depths are stretched to
    // the full range: at 2 bits the value 2 becomes 2 * 255 / 3 = 170. The division leaves no
    // remainder, because 1, 3, 15 and 255 all divide 255.
    auto to8 = [&](uint32_t v) -> uint8_t {
        if (fc.bit_depth == 16) return static_cast<uint8_t>(v >> 8);
        return static_cast<uint8_t>(v * 255 / max);
    };
    // High byte first, the order in which PNG stores 16-bit samples.
    auto push16 = [&](uint32_t v) {
        f.mode3_stream.push_back(static_cast<uint8_t>(v >> 8));
        f.mode3_stream.push_back(static_cast<uint8_t>(v));
    };
    for (uint32_t r = 0; r < height; ++r) {
        std::vector<uint16_t> samples;
        for (uint32_t c = 0; c < width; ++c) {
            // Only the first `channels` entries get a value, so the code below must test the
            // channel count before it reads s[1] to s[3].
            uint32_t s[4];
            for (int k = 0; k < channels; ++k) {
                s[k] = sample_noise(r, c, k) & max;
                samples.push_back(static_cast<uint16_t>(s[k]));
            }
            Rgba px{};
            if (palette) {
                const png_color& e = p.palette[s[0]];
                // A tRNS chunk may be shorter than the palette, and entries past its end are
                // opaque. An empty trns therefore makes the whole palette opaque.
                const uint8_t a = s[0] < p.trns.size() ? p.trns[s[0]] : 255;
                px = {e.red, e.green, e.blue, a};
            } else if (channels <= 2) {
                const uint8_t g = to8(s[0]);
                px = {g, g, g, channels == 2 ? to8(s[1]) : uint8_t{255}};
            } else {
                px = {to8(s[0]), to8(s[1]), to8(s[2]), channels == 4 ? to8(s[3]) : uint8_t{255}};
            }
            f.rgba.push_back(px);
            // Mode 3: grey-alpha stays two channels, 16 bits stay 16 bits,
            // everything else is widened to four channels with a filler.
            if (fc.bit_depth != 16) {
                // px[0] is the grey level and px[3] the alpha. The two copies of the grey level in
                // between belong to the RGBA view only.
                if (fc.color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
                    f.mode3_stream.push_back(px[0]);
                    f.mode3_stream.push_back(px[3]);
                } else {
                    f.mode3_stream.insert(f.mode3_stream.end(), px.begin(), px.end());
                }
            } else if (fc.color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
                push16(s[0]);
                push16(s[1]);
            } else {
                // A single grey sample is repeated for red, green and blue. Palette files never
                // get here, as their indices have at most 8 bits.
                const bool grey = channels == 1;
                for (int k = 0; k < 3; ++k) push16(s[grey ? 0 : k]);
                push16(channels == 4 ? s[3] : 0x00FF);   // the 16-bit filler is 255, not 0xFFFF
            }
        }
        p.rows.push_back(pack_row(samples, fc.bit_depth));
    }
    return f;
}

// The 15 pairs of colour type and bit depth that the PNG standard allows, plus three palette cases
// with a tRNS chunk, at 1, 4 and 8 bits.
const FixtureCase FIXTURE_CASES[] = {
    {PNG_COLOR_TYPE_GRAY, 1, false},       {PNG_COLOR_TYPE_GRAY, 2, false},
    {PNG_COLOR_TYPE_GRAY, 4, false},       {PNG_COLOR_TYPE_GRAY, 8, false},
    {PNG_COLOR_TYPE_GRAY, 16, false},      {PNG_COLOR_TYPE_RGB, 8, false},
    {PNG_COLOR_TYPE_RGB, 16, false},       {PNG_COLOR_TYPE_PALETTE, 1, false},
    {PNG_COLOR_TYPE_PALETTE, 2, false},    {PNG_COLOR_TYPE_PALETTE, 4, false},
    {PNG_COLOR_TYPE_PALETTE, 8, false},    {PNG_COLOR_TYPE_PALETTE, 1, true},
    {PNG_COLOR_TYPE_PALETTE, 4, true},     {PNG_COLOR_TYPE_PALETTE, 8, true},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
    {PNG_COLOR_TYPE_RGB_ALPHA, 8, false},  {PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
};

// Each fixture is written plain and interlaced, with the same expected pixels for both, so the
// passes of an interlaced file have to be put together correctly.
TEST(PngLoader, DecodesEveryColourTypeAndDepthInEveryMode) {
    TempDir dir;
    for (const FixtureCase& fc : FIXTURE_CASES) {
        for (bool interlaced : {false, true}) {
            const std::string what = "colour type " + std::to_string(fc.color_type) + ", " +
                                     std::to_string(fc.bit_depth) + " bits" +
                                     (fc.with_trns ? ", tRNS" : "") +
                                     (interlaced ? ", interlaced" : "");
            const Fixture f = make_fixture(fc, interlaced);
            const std::string path = dir.file("fixture.png");
            ASSERT_TRUE(write_png(path, f.picture)) << what;
            for (uint8_t mode : MODES_BUT_3) {
                const Loaded l = load(path, mode);
                EXPECT_EQ(l.err, "") << what;
                ASSERT_EQ(l.width, 13) << what;
                ASSERT_EQ(l.height, 9) << what;
                // 13 is 1101 in base 2, which has four digits.
                ASSERT_EQ(l.width_bits, 4) << what;
                expect_layout(l, mode, f.rgba, what);
            }
            const Loaded l = load(path, LOAD_GRAY_ALPHA);
            // Must stop the test on failure, because the loop below reads through the pixel
            // pointer.
            ASSERT_NE(l.pixels, nullptr) << what << "\n" << l.err;
            // Two bytes are compared per pixel, 234 in all, whatever the format. For 8-bit RGB,
            // unit 0 is the red and green of the first pixel and unit 1 its blue and filler, so
            // only the first half of that stream is checked.
            for (size_t i = 0; i < size_t{13} * 9; ++i) {
                ASSERT_EQ(l.bytes()[2 * i], f.mode3_stream[2 * i]) << what << " unit " << i;
                ASSERT_EQ(l.bytes()[2 * i + 1], f.mode3_stream[2 * i + 1]) << what << " unit " << i;
            }
        }
    }
}

PngPicture one_row_picture(int color_type, int bit_depth, const std::vector<uint16_t>& samples) {
    PngPicture p;
    p.color_type = color_type;
    p.bit_depth = bit_depth;
    // The width follows from the sample count, which has to be a multiple of the channel count: 24
    // RGB samples make 8 pixels.
    p.width = static_cast<uint32_t>(samples.size() / png_channels(color_type));
    p.height = 1;
    p.rows.push_back(pack_row(samples, bit_depth));
    return p;
}

TEST(PngLoader, PacksColoursIntoTheUpperHalfOfEachWord) {
    struct Case {
        uint16_t r, g, b;
        uint32_t word;
    };
    // Red keeps its top 5 bits in bits 27 to 31, green its top 6 in bits 21 to 26, blue its top 5
    // in bits 16 to 20. The colour 8, 4, 8 is the smallest step of each channel and gives
    // 0x08210000, while 7, 3, 7 falls just below and gives 0.
    const Case cases[] = {
        {255, 255, 255, 0xFFFF0000u}, {255, 0, 0, 0xF8000000u},  {0, 255, 0, 0x07E00000u},
        {0, 0, 255, 0x001F0000u},     {8, 4, 8, 0x08210000u},    {7, 3, 7, 0x00000000u},
        {0, 0, 0, 0x00000000u},       {0x84, 0x84, 0x84, 0x84300000u},
    };
    std::vector<uint16_t> rgb, rgba;
    // Differs from pixel to pixel and starts at 0, so white comes first with no opacity at all. It
    // must still give 0xFFFF0000, which would fail if the loader blended or premultiplied.
    uint16_t alpha = 0;
    for (const Case& c : cases) {
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
        rgba.insert(rgba.end(), {c.r, c.g, c.b, alpha});
        alpha = static_cast<uint16_t>(alpha + 97);
    }
    TempDir dir;
    // The same colours from an RGB file and from an RGBA file (alpha dropped).
    ASSERT_TRUE(write_png(dir.file("rgb.png"), one_row_picture(PNG_COLOR_TYPE_RGB, 8, rgb)));
    ASSERT_TRUE(write_png(dir.file("rgba.png"), one_row_picture(PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba)));
    for (const char* name : {"rgb.png", "rgba.png"}) {
        for (uint8_t mode : {LOAD_RGB565, LOAD_RGB565_POW2}) {
            const Loaded l = load(dir.file(name), mode);
            ASSERT_NE(l.pixels, nullptr);
            for (size_t i = 0; i < std::size(cases); ++i)
                EXPECT_EQ(l.words()[i], cases[i].word) << name << " mode " << int{mode} << " case " << i;
        }
        // The mask takes the red channel only.
        const Loaded mask = load(dir.file(name), LOAD_MASK8);
        ASSERT_NE(mask.pixels, nullptr);
        // Pure green has to give 0 and pure red 255, which tells the red channel apart from any
        // brightness average.
        for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(mask.bytes()[i], cases[i].r) << name;
    }
}

TEST(PngLoader, GreyLevelFillsAllThreeChannels) {
    TempDir dir;
    const std::string path = dir.file("grey.png");
    ASSERT_TRUE(write_png(path, one_row_picture(PNG_COLOR_TYPE_GRAY, 8, {0x84, 0xFF, 0x00, 0x3C})));
    const Loaded words = load(path, LOAD_RGB565);
    const Loaded mask = load(path, LOAD_MASK8);
    ASSERT_NE(words.pixels, nullptr);
    ASSERT_NE(mask.pixels, nullptr);
    // For 0x3C the 5-bit channels are 0x3C >> 3 = 7 and green is 0x3C >> 2 = 15, so the upper half
    // is 7 << 11 | 15 << 5 | 7 = 0x39E7.
    const uint32_t expect_words[] = {0x84300000u, 0xFFFF0000u, 0u, 0x39E70000u};
    const uint8_t expect_mask[] = {0x84, 0xFF, 0x00, 0x3C};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(words.words()[i], expect_words[i]) << i;
        EXPECT_EQ(mask.bytes()[i], expect_mask[i]) << i;
    }
}

TEST(PngLoader, SixteenBitSamplesAreCutInMode5AndKeptInMode3) {
    TempDir dir;
    const std::string ga = dir.file("ga16.png");
    const std::string rgb = dir.file("rgb16.png");
    ASSERT_TRUE(write_png(ga, one_row_picture(PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x1234, 0xABCD})));
    ASSERT_TRUE(write_png(rgb, one_row_picture(PNG_COLOR_TYPE_RGB, 16, {0xFFFF, 0x08FF, 0x0801})));
    const Loaded pair = load(ga, LOAD_GRAY_ALPHA);
    ASSERT_NE(pair.pixels, nullptr);
    // Both bytes of the grey sample survive, high byte first. The alpha sample 0xABCD follows it
    // in the stream and is not looked at here.
    EXPECT_EQ(pair.bytes()[0], 0x12);
    EXPECT_EQ(pair.bytes()[1], 0x34);
    const Loaded grey_word = load(ga, LOAD_RGB565);
    ASSERT_NE(grey_word.pixels, nullptr);
    EXPECT_EQ(grey_word.words()[0], rgb565_word(0x12, 0x12, 0x12));
    const Loaded word = load(rgb, LOAD_RGB565);
    ASSERT_NE(word.pixels, nullptr);
    // Red gives 31, green 0x08 >> 2 = 2 and blue 0x08 >> 3 = 1. Had the low bytes been used, green
    // 0x08FF would give 63 instead.
    EXPECT_EQ(word.words()[0], 0xF8410000u);   // high bytes 0xFF, 0x08, 0x08
}

// Width w: the number of base-2 digits and the stride of the power-of-two modes.
TEST(PngLoader, WidthBitsSetTheStrideOfThePowerOfTwoModes) {
    struct Case {
        uint32_t width;
        uint8_t width_bits;
    };
    // The widths sit on both sides of a change in digit count. An exact power of two already needs
    // the next step: 255 has 8 digits and a stride of 256, while 256 has 9 and a stride of 512.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {150, 8}, {255, 8}, {256, 9}, {320, 9}};
    TempDir dir;
    for (const Case& c : cases) {
        const Fixture f = make_fixture({PNG_COLOR_TYPE_RGB, 8, false}, false, c.width, 3);
        const std::string path = dir.file("w.png");
        ASSERT_TRUE(write_png(path, f.picture));
        for (uint8_t mode : MODES_BUT_3) {
            const Loaded l = load(path, mode);
            ASSERT_EQ(l.width, c.width);
            EXPECT_EQ(l.width_bits, c.width_bits) << "width " << c.width;
            expect_layout(l, mode, f.rgba, "width " + std::to_string(c.width));
        }
    }
}

// 65536 is 0x10000, whose low 16 bits are 0. The digit count is taken from the cut width too: it
// is 0 here, where 65536 itself would have 17 digits.
TEST(PngLoader, HeaderWidth65536IsStoredAsWidthZero) {
    TempDir dir;
    PngPicture p = one_row_picture(PNG_COLOR_TYPE_RGB, 8, std::vector<uint16_t>(3 * 65536, 200));
    const std::string path = dir.file("wide.png");
    ASSERT_TRUE(write_png(path, p));
    for (uint8_t mode : ALL_MODES) {
        const Loaded l = load(path, mode);
        EXPECT_NE(l.pixels, nullptr) << int{mode};   // an empty picture, not a failure
        EXPECT_EQ(l.width, 0);
        EXPECT_EQ(l.height, 1);
        EXPECT_EQ(l.width_bits, 0);
        EXPECT_EQ(l.err, "");
    }
}

// Sizes above 16 bits are cut. A cut height keeps the picture's first rows;
// the rows beyond are decoded and dropped.
TEST(PngLoader, HeaderHeightAbove16BitsKeepsTheFirstRows) {
    struct Case {
        uint32_t png_height;
        uint16_t height;
    };
    const Case cases[] = {{65536, 0}, {65538, 2}};
    TempDir dir;
    for (const Case& c : cases) {
        // Interlacing makes the dropped rows matter. With two columns, row 0 gets its second pixel
        // in pass 6 and row 1 arrives in pass 7, so the decoder must run through the earlier
        // passes of the whole tall picture before the kept rows are complete.
        for (bool interlaced : {false, true}) {
            PngPicture p;
            p.width = 2;
            p.height = c.png_height;
            p.interlaced = interlaced;
            std::vector<Rgba> expect;
            // Six bytes hold two pixels of three 8-bit channels; colour type and depth stay at
            // PngPicture's defaults.
            p.rows.assign(c.png_height, std::vector<uint8_t>(6));
            for (uint32_t r = 0; r < c.png_height; ++r) {
                for (uint32_t k = 0; k < 6; ++k) p.rows[r][k] = static_cast<uint8_t>(sample_noise(r, 0, k));
                // Only rows below the cut height are expected. For 65536 that height is 0, so the
                // list stays empty.
                if (r < c.height)
                    for (int px = 0; px < 2; ++px)
                        expect.push_back({p.rows[r][3 * px], p.rows[r][3 * px + 1], p.rows[r][3 * px + 2], 0});
            }
            const std::string path = dir.file("tall.png");
            ASSERT_TRUE(write_png(path, p));
            for (uint8_t mode : {LOAD_RGBX, LOAD_RGB565_POW2}) {
                const Loaded l = load(path, mode);
                EXPECT_EQ(l.height, c.height);
                EXPECT_EQ(l.width, 2);
                EXPECT_EQ(l.width_bits, 2);
                EXPECT_EQ(l.err, "");
                expect_layout(l, mode, expect, "height " + std::to_string(c.png_height));
            }
        }
    }
}

// A width cut to 16 bits keeps the packed-row addressing: pixel (r, c) of the
// picture is read from where it would be if the rows were `width` pixels long.
TEST(PngLoader, HeaderWidthAbove16BitsReadsTheDecodedBytesAsPackedRows) {
    TempDir dir;
    PngPicture p;
    p.width = 65537;
    p.height = 3;
    std::vector<uint16_t> first_row;
    for (uint32_t r = 0; r < 3; ++r) {
        std::vector<uint16_t> s;
        // Shifting each row by 7 makes a wrong row visible. The true row 1 starts with 7, 8, 9,
        // but with a cut width of 1 the loader's second pixel is the second one of row 0, which is
        // 3, 4, 5.
        for (uint32_t i = 0; i < 3 * 65537; ++i) s.push_back(static_cast<uint16_t>((r * 7 + i) & 0xFF));
        if (r == 0) first_row = s;
        p.rows.push_back(pack_row(s, 8));
    }
    const std::string path = dir.file("wider.png");
    ASSERT_TRUE(write_png(path, p));
    const Loaded l = load(path, LOAD_RGBX);
    ASSERT_EQ(l.width, 1);
    ASSERT_EQ(l.height, 3);
    std::vector<Rgba> expect;
    for (size_t r = 0; r < 3; ++r)
        expect.push_back({static_cast<uint8_t>(first_row[3 * r]), static_cast<uint8_t>(first_row[3 * r + 1]),
                          static_cast<uint8_t>(first_row[3 * r + 2]), 0});
    expect_layout(l, LOAD_RGBX, expect, "width 65537");
}

// Metadata chunks are skipped unread; the picture is unaffected.
TEST(PngLoader, TextChunksDoNotChangeThePicture) {
    TempDir dir;
    Fixture f = make_fixture({PNG_COLOR_TYPE_RGB, 8, false}, false, 6, 4);
    f.picture.with_text = true;
    const std::string path = dir.file("text.png");
    ASSERT_TRUE(write_png(path, f.picture));
    // Makes sure that the file really holds a compressed text chunk; without one the checks below
    // would prove nothing about skipping it.
    ASSERT_NE(slurp(path).find("zTXt"), std::string::npos);
    const Loaded l = load(path, LOAD_RGBX);
    EXPECT_EQ(l.out + l.err, "");
    expect_layout(l, LOAD_RGBX, f.rgba, "with text");
}

// ---- Files that cannot be loaded ----

std::string small_png(const TempDir& dir) {
    // Leaves small.png in the folder and returns its bytes, so that callers can damage a copy in
    // memory. The size of 40 x 30 is what the failure test expects wherever the header was read.
    const std::string path = dir.file("small.png");
    write_png(path, make_fixture({PNG_COLOR_TYPE_RGB, 8, false}, false, 40, 30).picture);
    return slurp(path);
}

TEST(PngLoader, FailuresGiveNoPictureAndTheirMessage) {
    TempDir dir;
    const std::string good = small_png(dir);
    // The position found is that of the chunk's length field. Four length bytes and four type
    // bytes come first, so the data starts at idat + 8.
    const size_t idat = find_chunk(good, "IDAT");
    const size_t iend = find_chunk(good, "IEND");
    ASSERT_NE(idat, std::string::npos);
    ASSERT_NE(iend, std::string::npos);

    struct Case {
        const char* name;
        std::string bytes;        // file contents; the missing file has none written
        bool header_read;         // width and height written
        const char* stdout_text;  // exact, with %s for the path; null: nothing
        const char* stderr_has;   // substring; null: nothing at all
    };
    std::string corrupt_idat = good, bad_ihdr_crc = good, bad_idat_length = good;
    ASSERT_EQ(good[idat], 0);   // the fixture's data chunk is shorter than 64 KB
    ASSERT_EQ(good[idat + 1], 0);
    // Flips one bit in the fourth data byte, just past the two-byte zlib header. The expected
    // message stops at "IDAT", which leaves open whether the decompressor or the checksum objects
    // first.
    corrupt_idat[idat + 8 + 3] = static_cast<char>(corrupt_idat[idat + 8 + 3] ^ 0x40);
    // The signature takes 8 bytes, the IHDR length and type 8 more and its data 13, so the
    // checksum fills bytes 29 to 32 and this changes its second byte.
    bad_ihdr_crc[30] = static_cast<char>(bad_ihdr_crc[30] ^ 1);
    // The length stays below the format's limit of 2^31 - 1, so the number is well formed, but the
    // file ends long before that many bytes.
    put_be32(bad_idat_length, idat, 0x7FFFFFF0u);
    std::string bad_idat_crc = good;
    // The checksum follows the data, at idat + 8 + length. Two length bytes are enough because the
    // asserts above found the upper two to be zero. The uint8_t casts keep a negative char from
    // being sign-extended.
    const size_t idat_crc = idat + 8 + ((uint32_t{uint8_t(good[idat + 2])} << 8) | uint8_t(good[idat + 3]));
    bad_idat_crc[idat_crc] = static_cast<char>(bad_idat_crc[idat_crc] ^ 1);
    const std::string signature = good.substr(0, 8);
    // Files that fail the signature check are reported on standard output with an exact line.
    // Those that pass it fail inside libpng, which writes to standard error, and there only a part
    // of the text is compared.
    const Case cases[] = {
        {"empty", "", false, "File %s does not have a valid PNG signature.\n", nullptr},
        {"short", signature.substr(0, 5), false, "File %s does not have a valid PNG signature.\n",
         nullptr},
        {"text", "This is not a picture.\nNor is this line.\n", false,
         "File %s does not have a valid PNG signature.\n", nullptr},
        {"signature only", signature, false, nullptr, "libpng error"},
        {"cut in the header", good.substr(0, 20), false, nullptr, "libpng error"},
        {"bad header CRC", bad_ihdr_crc, false, nullptr, "libpng error: IHDR: CRC error"},
        {"cut in the image data", good.substr(0, idat + 8 + 20), true, nullptr, "libpng error"},
        {"cut before the end chunk", good.substr(0, iend), true, nullptr, "libpng error"},
        {"image data corrupted", corrupt_idat, true, nullptr, "libpng error: IDAT"},
        {"image data CRC wrong", bad_idat_crc, true, nullptr, "libpng error: IDAT: CRC error"},
        {"image data chunk too long", bad_idat_length, true, nullptr, "libpng error"},
        // The header is only handed out once the first image data chunk is reached.
        {"no image data", good.substr(0, idat) + good.substr(iend), false, nullptr, "libpng error"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".png");
        spill(path, c.bytes);
        for (uint8_t mode : ALL_MODES) {
            const Loaded l = load(path, mode);
            EXPECT_EQ(l.pixels, nullptr) << c.name;
            std::string expect_out;
            // Without a stdout_text the expected output stays empty, so anything printed by a
            // libpng failure on standard output fails the test.
            if (c.stdout_text) {
                expect_out = c.stdout_text;
                expect_out.replace(expect_out.find("%s"), 2, path);
            }
            EXPECT_EQ(l.out, expect_out) << c.name;
            if (c.stderr_has)
                EXPECT_NE(l.err.find(c.stderr_has), std::string::npos) << c.name << ": " << l.err;
            else
                EXPECT_EQ(l.err, "") << c.name;
            EXPECT_EQ(l.width, c.header_read ? 40 : UNTOUCHED_SIZE) << c.name;
            EXPECT_EQ(l.height, c.header_read ? 30 : UNTOUCHED_SIZE) << c.name;
            // Untouched even in the cases where width and height were written, so a caller must go
            // by the null picture and not by the sizes.
            EXPECT_EQ(l.width_bits, UNTOUCHED_BITS) << c.name;
        }
    }
}

TEST(PngLoader, MissingFileIsReportedWithPerror) {
    TempDir dir;
    const std::string path = dir.file("absent.png");
    const Loaded l = load(path, LOAD_RGB565);
    EXPECT_EQ(l.pixels, nullptr);
    // perror prints its argument, a colon and the system's text for errno, which for a file that
    // does not exist is this one.
    EXPECT_EQ(l.err, path + ": No such file or directory\n");
    EXPECT_EQ(l.out, "");
    EXPECT_EQ(l.width, UNTOUCHED_SIZE);
}

TEST(PngLoader, ModeOutsideTheSixLoadsNothing) {
    TempDir dir;
    const std::string path = dir.file("small.png");
    spill(path, small_png(dir));
    // 6 is the first number past the valid modes. The file itself is good, so the mode alone
    // causes the failure, and it is a silent one with the sizes left alone.
    const Loaded l = load(path, 6);
    EXPECT_EQ(l.pixels, nullptr);
    EXPECT_EQ(l.out + l.err, "");
    EXPECT_EQ(l.width, UNTOUCHED_SIZE);
    EXPECT_EQ(l.width_bits, UNTOUCHED_BITS);
}

// ---- png-inspect ----

uint32_t fnv1a(const std::vector<uint8_t>& bytes) {
    // Xor comes before the multiplication, which is what sets FNV-1a apart from FNV-1. The product
    // wraps at 32 bits, and empty input returns the start value.
    uint32_t h = 0x811c9dc5u;
    for (uint8_t b : bytes) h = (h ^ b) * 0x01000193u;
    return h;
}

std::string hex8(uint32_t v) {
    // Eight digits and the terminating zero. Leading zeros are kept, so 0x1F becomes 0000001f.
    char buf[9];
    snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

TEST(PngInspect, PrintsSizeAndHashOfTheWrittenElements) {
    if (std::string(PNG_INSPECT_BIN).empty()) GTEST_SKIP() << "png-inspect not built";
    TempDir dir;
    const Fixture f = make_fixture({PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, false, 5, 3);
    const std::string path = dir.file("five.png");
    ASSERT_TRUE(write_png(path, f.picture));
    for (uint8_t mode : ALL_MODES) {
        std::vector<uint8_t> hashed;
        for (size_t i = 0; i < f.rgba.size(); ++i) {
            const Rgba& p = f.rgba[i];
            switch (mode) {
            // Both RGBX modes expect the same bytes, as do both RGB565 modes below. Padding beyond
            // column 5 of a power-of-two row must therefore stay out of the hash, and so must the
            // fourth byte of a pixel.
            case LOAD_RGBX_POW2:
            case LOAD_RGBX: hashed.insert(hashed.end(), {p[0], p[1], p[2]}); break;
            case LOAD_MASK8: hashed.push_back(p[0]); break;
            case LOAD_GRAY_ALPHA:
                // Mode 3 on RGBA reads the decoded stream two bytes at a time.
                hashed.push_back(f.mode3_stream[2 * i]);
                hashed.push_back(f.mode3_stream[2 * i + 1]);
                break;
            default: {
                const uint32_t w = rgb565_word(p[0], p[1], p[2]);
                // Words are hashed lowest byte first: 0xF8410000 goes in as 00, 00, 41, F8.
                for (int k = 0; k < 4; ++k) hashed.push_back(static_cast<uint8_t>(w >> (8 * k)));
            }
            }
        }
        const ProgramResult r = run_program({PNG_INSPECT_BIN, path, std::to_string(mode)});
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.out, "width=5 height=3 width_bits=3 hash=" + hex8(fnv1a(hashed)) + "\n")
            << "mode " << int{mode};
        EXPECT_EQ(r.err, "");
    }
}

TEST(PngInspect, ReportsFailuresWithTheLoadersOwnMessages) {
    if (std::string(PNG_INSPECT_BIN).empty()) GTEST_SKIP() << "png-inspect not built";
    TempDir dir;
    const std::string missing = dir.file("missing.png");
    // On standard error, with a status of its own: standard output is for
    // the result line alone.
    ProgramResult r = run_program({PNG_INSPECT_BIN, missing, "5"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, missing + ": No such file or directory\npng-inspect: " + missing + ": cannot be loaded\n");

    const std::string text = dir.file("notes.txt");
    spill(text, "hello\n");
    r = run_program({PNG_INSPECT_BIN, text, "2"});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    // The loader itself prints the signature message on standard output, as the failure test above
    // shows, but the tool has to deliver it on standard error and leave standard output empty.
    EXPECT_EQ(r.err, "File " + text + " does not have a valid PNG signature.\npng-inspect: " + text +
                         ": cannot be loaded\n");

    // In order: no arguments, no mode, a mode past the last, a letter, a number whose first digit
    // alone would be valid, and one argument too many. Status 2 marks wrong usage, as opposed to 1
    // for a file that cannot be loaded.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{PNG_INSPECT_BIN}, {PNG_INSPECT_BIN, text},
          {PNG_INSPECT_BIN, text, "6"}, {PNG_INSPECT_BIN, text, "x"}, {PNG_INSPECT_BIN, text, "55"},
          {PNG_INSPECT_BIN, text, "1", "2"}}) {
        r = run_program(args);
        EXPECT_EQ(r.exit_status, 2) << args.size();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: png-inspect FILE MODE"), std::string::npos);
    }
}

// A header promising far more than a picture may take is refused before
// anything is allocated; one within the cap whose decoded buffer still cannot
// be allocated is reported and cleaned up (the child process runs under the
// same sanitizers, leak check included). Run in a child so that a sanitizer
// build can be told to let a large malloc fail instead of aborting.
TEST(PngInspect, PicturesThatWouldTakeTooMuchMemoryAreRefused) {
    if (std::string(PNG_INSPECT_BIN).empty()) GTEST_SKIP() << "png-inspect not built";
#if defined(__SANITIZE_ADDRESS__)
    const bool sanitized = true;
#else
    const bool sanitized = false;
#endif
    // At four bytes a pixel, 4096 x 4096 is exactly 64 MiB, so the second case is over by a single
    // row of 16,384 bytes. The third takes 3000 * 2000 * 4 = 24,000,000 bytes, which passes the
    // cap but exceeds the 8 MB limit given to the sanitizer's allocator.
    const struct {
        const char* what;
        uint32_t width, height;
        const char* asan_options;   // null: none needed
        std::string says;
    } cases[] = {
        // RGB, 1,000,000 x 65535: 4 MB a row once the filler is added, 262 GB in all.
        {"far past the cap", 1000000, 65535, nullptr,
         "1000000 x 65535 pixels, more than a picture may take (64 MiB decoded)\n"},
        {"just past the cap", 4096, 4097, nullptr, "4096 x 4097 pixels, more than a picture may take (64 MiB decoded)\n"},
        // 24 MB decoded: within the cap, but more than the allocator grants.
        {"within the cap, more than malloc grants", 3000, 2000, "allocator_may_return_null=1:max_allocation_size_mb=8",
         "malloc returned null on data\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asan_options && !sanitized) continue;   // only a sanitizer build can make malloc fail here
        TempDir dir;
        std::string bytes = small_png(dir);
        // Changes only the promised size; the image data is still that of the 40 x 30 picture. The
        // refusal is expected before any row of it is decoded.
        patch_header_size(bytes, c.width, c.height);
        const std::string path = dir.file("huge.png");
        spill(path, bytes);
        const char* old = getenv("ASAN_OPTIONS");
        // Copied because the setenv below may invalidate the pointer that getenv returned.
        // Afterwards `old` is only tested for null.
        const std::string saved = old ? old : "";
        if (c.asan_options)
            setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + c.asan_options).c_str(), 1);
        const ProgramResult r = run_program({PNG_INSPECT_BIN, path, "5"});
        // Undone right after the child has run, so that later cases and tests see the original
        // environment. A variable that was not set is removed again and not left behind empty.
        if (old) setenv("ASAN_OPTIONS", saved.c_str(), 1);
        else unsetenv("ASAN_OPTIONS");
        EXPECT_EQ(r.exit_status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        // The sanitizer's own warning of the refused allocation aside.
        std::string err = r.err;
        // rfind with position 0 tests whether the text starts with "==", as sanitizer lines do.
        // Only that first line goes. If there were no newline, npos + 1 would wrap to 0 and
        // nothing would be erased.
        if (err.rfind("==", 0) == 0) err.erase(0, err.find('\n') + 1);
        // Only the malloc message starts with an "m", and it is printed without the path. The size
        // messages start with a digit and have the path in front.
        EXPECT_EQ(err, (c.says[0] == 'm' ? "" : path + ": ") + c.says + "png-inspect: " + path + ": cannot be loaded\n");
    }
}

}  // namespace
