// The PNG loader against pictures made outside the project: the PngSuite
// basics, the decoder library's own test pictures, broken palettes and files
// that once crashed decoders. The corpus is not part of the repository: its
// folder (holding pngsuite/, testpngs/ and crashers/) is named by the
// environment variable TENNIS_PNG_CORPUS, and without it these tests skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "images/images.hpp"
#include "png_fixtures.hpp"
#include "png_load_check.hpp"

namespace {

namespace fs = std::filesystem;

// Set by the fixture before any test body runs.
std::string SHARED;

class PngSharedFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = getenv("TENNIS_PNG_CORPUS");
        if (dir == nullptr || *dir == '\0')
            GTEST_SKIP() << "external PNG corpus not given: set TENNIS_PNG_CORPUS to its folder";
        SHARED = dir;
        // Named but missing is a mistake, never a reason to skip.
        ASSERT_TRUE(fs::is_directory(SHARED)) << "TENNIS_PNG_CORPUS=" << SHARED << " is not a folder";
    }
};

std::vector<std::string> shared_pngs() {
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(SHARED))
        if (e.is_regular_file() && e.path().extension() == ".png") paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string relative(const std::string& path) { return fs::relative(path, SHARED).string(); }

struct Header {
    uint32_t width = 0, height = 0;
    int color_type = -1;
};

Header read_header(const std::string& path) {
    const std::string b = slurp(path);
    Header h;
    if (b.size() < 33) return h;
    auto be32 = [&](size_t at) {
        return (uint32_t{uint8_t(b[at])} << 24) | (uint32_t{uint8_t(b[at + 1])} << 16) |
               (uint32_t{uint8_t(b[at + 2])} << 8) | uint8_t(b[at + 3]);
    };
    h.width = be32(16);
    h.height = be32(20);
    h.color_type = uint8_t(b[25]);
    return h;
}

bool is_crasher(const std::string& path) { return relative(path).find("crashers/") != std::string::npos; }

// Every file, every mode: a picture, or no picture and a message saying why.
// Files that are not crashers all load, silently. The layouts of one file all
// show the same pixels.
TEST_F(PngSharedFiles, EveryFileLoadsInEveryModeOrSaysWhy) {
    const std::vector<std::string> paths = shared_pngs();
    ASSERT_GT(paths.size(), 150u) << "pictures missing under " << SHARED;
    for (const std::string& path : paths) {
        const std::string name = relative(path);
        const Loaded rgbx = load(path, LOAD_RGBX);
        const std::vector<Rgba> pixels = rgbx.pixels ? rgb_of(rgbx) : std::vector<Rgba>{};
        for (uint8_t mode : {LOAD_RGBX_POW2, LOAD_MASK8, LOAD_GRAY_ALPHA, LOAD_RGB565_POW2, LOAD_RGB565}) {
            const Loaded l = load(path, mode);
            if (!l.pixels) {
                EXPECT_TRUE(is_crasher(path)) << name << " mode " << int{mode} << ": " << l.err;
                EXPECT_FALSE(l.out.empty() && l.err.empty()) << name << " failed without a word";
                continue;
            }
            if (!is_crasher(path)) {
                EXPECT_EQ(l.out + l.err, "") << name;
            }
            const Header h = read_header(path);
            EXPECT_EQ(l.width, h.width & 0xFFFF) << name;
            EXPECT_EQ(l.height, h.height & 0xFFFF) << name;
            if (mode == LOAD_GRAY_ALPHA) continue;   // its own decoding, checked elsewhere
            ASSERT_NE(rgbx.pixels, nullptr) << name << " loads in mode " << int{mode} << " only";
            expect_layout(l, mode, pixels, name);
        }
        if (!rgbx.pixels) {
            EXPECT_TRUE(is_crasher(path)) << name << ": " << rgbx.err;
        }
    }
}

bool same_pixels(const Loaded& a, const Loaded& b, uint8_t mode) {
    if (!a.pixels || !b.pixels || a.width != b.width || a.height != b.height) return false;
    const size_t n = size_t{a.width} * a.height;
    switch (mode) {
    case LOAD_RGBX:
        for (size_t i = 0; i < n; ++i)
            if (memcmp(a.bytes() + 4 * i, b.bytes() + 4 * i, 3) != 0) return false;
        return true;
    case LOAD_MASK8: return memcmp(a.bytes(), b.bytes(), n) == 0;
    case LOAD_GRAY_ALPHA: return memcmp(a.bytes(), b.bytes(), 2 * n) == 0;
    default: return memcmp(a.bytes(), b.bytes(), 4 * n) == 0;
    }
}

// An interlaced PngSuite file ("i" in front of the name) holds the same
// picture as its non-interlaced twin.
TEST_F(PngSharedFiles, InterlacedFilesMatchTheirTwins) {
    int pairs = 0;
    for (const std::string& path : shared_pngs()) {
        const fs::path p(path);
        if (relative(path).rfind("pngsuite/", 0) != 0) continue;
        const std::string name = p.filename().string();
        if (name[0] != 'i') continue;
        const std::string twin = SHARED + "/pngsuite/" + name.substr(1);
        ASSERT_TRUE(fs::exists(twin)) << name;
        for (uint8_t mode : {LOAD_RGBX, LOAD_MASK8, LOAD_GRAY_ALPHA, LOAD_RGB565}) {
            EXPECT_TRUE(same_pixels(load(path, mode), load(twin, mode), mode))
                << relative(path) << " vs " << name.substr(1) << " in mode " << int{mode};
        }
        ++pairs;
    }
    EXPECT_GE(pairs, 30);
}

// Groups of files that differ only in what the loader does not apply: the
// background colour, gamma and colour-space chunks, a grey or RGB
// transparency key, an alpha channel (dropped outside mode 3), or the bits
// below the top 8 of a 16-bit sample.
TEST_F(PngSharedFiles, FilesDifferingOnlyInUnappliedDetailsDecodeAlike) {
    struct Group {
        uint8_t mode;
        std::vector<std::string> files;
    };
    std::vector<Group> groups = {
        // PngSuite: the same palette picture with black, grey, white, yellow
        // or no background colour.
        {LOAD_RGBX,
         {"pngsuite/ftbbn3p08.png", "pngsuite/ftbgn3p08.png", "pngsuite/ftbwn3p08.png",
          "pngsuite/ftbyn3p08.png", "pngsuite/ftp1n3p08.png"}},
        // The same colour picture at 16 bits (two backgrounds) and at 8 bits.
        {LOAD_RGB565, {"pngsuite/ftbbn2c16.png", "pngsuite/ftbgn2c16.png", "pngsuite/ftbrn2c08.png"}},
        {LOAD_RGBX, {"pngsuite/ftbbn2c16.png", "pngsuite/ftbgn2c16.png", "pngsuite/ftbrn2c08.png"}},
        // An RGB picture and the same colours with alpha.
        {LOAD_RGBX, {"testpngs/rgb-8.png", "testpngs/rgb-alpha-8.png"}},
        {LOAD_RGBX, {"testpngs/rgb-16.png", "testpngs/rgb-alpha-16.png"}},
    };
    // The decoder library's pictures with gamma, colour-space and
    // transparency-key variants.
    for (const char* base : {"gray-1", "gray-2", "gray-4", "gray-8", "gray-16", "rgb-8", "rgb-16"}) {
        Group g{LOAD_RGB565, {}};
        for (const char* suffix : {"", "-tRNS", "-1.8", "-1.8-tRNS", "-linear", "-linear-tRNS",
                                   "-sRGB", "-sRGB-tRNS"})
            g.files.push_back(std::string("testpngs/") + base + suffix + ".png");
        groups.push_back(g);
        g.mode = LOAD_GRAY_ALPHA;   // the transparency key adds no alpha channel
        groups.push_back(g);
    }
    for (const char* base : {"gray-alpha-8", "gray-alpha-16", "rgb-alpha-8", "rgb-alpha-16"}) {
        Group g{LOAD_GRAY_ALPHA, {}};
        for (const char* suffix : {"", "-1.8", "-linear", "-sRGB"})
            g.files.push_back(std::string("testpngs/") + base + suffix + ".png");
        groups.push_back(g);
    }
    // A palette with a transparency chunk: same colours, the alpha dropped.
    for (const char* base : {"palette-1", "palette-2", "palette-4", "palette-8"})
        for (const char* gamma : {"", "-1.8", "-linear", "-sRGB"})
            groups.push_back({LOAD_RGB565,
                              {std::string("testpngs/") + base + gamma + ".png",
                               std::string("testpngs/") + base + gamma + "-tRNS.png"}});
    for (const Group& g : groups) {
        const Loaded first = load(SHARED + "/" + g.files[0], g.mode);
        ASSERT_NE(first.pixels, nullptr) << g.files[0];
        for (size_t i = 1; i < g.files.size(); ++i)
            EXPECT_TRUE(same_pixels(first, load(SHARED + "/" + g.files[i], g.mode), g.mode))
                << g.files[i] << " vs " << g.files[0] << " in mode " << int{g.mode};
    }
}

// Grey files give three equal channels, and the mask is that grey level.
TEST_F(PngSharedFiles, GreyFilesHaveEqualChannels) {
    int grey_files = 0;
    for (const std::string& path : shared_pngs()) {
        const Header h = read_header(path);
        if (h.color_type != PNG_COLOR_TYPE_GRAY && h.color_type != PNG_COLOR_TYPE_GRAY_ALPHA) continue;
        const Loaded rgbx = load(path, LOAD_RGBX);
        if (!rgbx.pixels) continue;   // a crasher, covered above
        ++grey_files;
        const Loaded mask = load(path, LOAD_MASK8);
        ASSERT_NE(mask.pixels, nullptr) << relative(path);
        const std::vector<Rgba> px = rgb_of(rgbx);
        for (size_t i = 0; i < px.size(); ++i) {
            if (px[i][0] != px[i][1] || px[i][1] != px[i][2] || mask.bytes()[i] != px[i][0]) {
                ADD_FAILURE() << relative(path) << " pixel " << i << " is not grey";
                break;
            }
        }
    }
    EXPECT_GE(grey_files, 40);
}

// The decoder library's gray-N pictures hold every level of their depth once;
// widened to 8 bits they are the multiples of 255 / (2^N - 1).
TEST_F(PngSharedFiles, GreyLevelsOfLowDepthsWidenToEightBits) {
    struct Case {
        const char* file;
        int bits;
    };
    const Case cases[] = {{"testpngs/gray-1.png", 1},
                          {"testpngs/gray-2.png", 2},
                          {"testpngs/gray-4.png", 4},
                          {"testpngs/gray-8.png", 8}};
    for (const Case& c : cases) {
        const Loaded mask = load(SHARED + "/" + c.file, LOAD_MASK8);
        ASSERT_NE(mask.pixels, nullptr) << c.file;
        ASSERT_EQ(mask.width, 1u << c.bits);
        std::set<int> levels(mask.bytes(), mask.bytes() + mask.width);
        std::set<int> expect;
        const int max = (1 << c.bits) - 1;
        for (int v = 0; v <= max; ++v) expect.insert(v * 255 / max);
        EXPECT_EQ(levels, expect) << c.file;
    }
}

}  // namespace
