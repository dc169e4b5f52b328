// Start-up refuses to run without every picture, or with pictures of sizes
// that drawing would read past; each refusal names the file.
#include <gtest/gtest.h>

#include <filesystem>

#include "png_fixtures.hpp"
#include "support/headless_run.hpp"

namespace {

const char* const ALL_PICTURES[] = {
    "splash.png",   "map.png",      "background.png", "ball.png",     "ball_alpha.png",
    "board/00.png", "board/15.png", "board/30.png",   "board/40.png", "board/a.png",
    "board/0.png",  "board/1.png",  "board/2.png",    "board/3.png",  "board/4.png",
    "board/5.png",  "board/6.png",  "board/7.png",    "board/8.png",  "board/9.png",
};

PngPicture plain(uint32_t w, uint32_t h) {
    PngPicture p;
    p.width = w;
    p.height = h;
    p.color_type = PNG_COLOR_TYPE_RGB;
    p.rows.assign(h, std::vector<uint8_t>(size_t(w) * 3, 0x40));
    return p;
}

ProgramResult start_in(const std::string& dir) {
    return run_program({HEADLESS_BIN, "--frames", "1", "--data", dir});
}

TEST(StartUp, EveryPictureIsNeeded) {
    for (const char* name : ALL_PICTURES) {
        SCOPED_TRACE(name);
        TempDir d;
        std::filesystem::copy(warm_data_dir(), d.path, std::filesystem::copy_options::recursive);
        std::filesystem::remove(d.file(name));
        ProgramResult r = start_in(d.path);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Cannot start without the picture"), std::string::npos) << r.err;
    }
}

TEST(StartUp, PicturesOfTheWrongSizeAreRefused) {
    struct Case {
        const char* name;
        uint32_t w, h;
        const char* says;
    } cases[] = {
        {"splash.png", 320, 239, "needs 320 x 240"},
        {"map.png", 321, 240, "needs 320 x 240"},
        {"background.png", 150, 121, "needs 150 x 120"},
        {"background.png", 75, 60, "needs 150 x 120"},
        {"ball_alpha.png", 3, 3, "must match"},
        {"board/40.png", 11, 7, "must match"},
        {"board/7.png", 2, 2, "must match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        std::filesystem::copy(warm_data_dir(), d.path, std::filesystem::copy_options::recursive);
        ASSERT_TRUE(write_png(d.file(c.name), plain(c.w, c.h)));
        ProgramResult r = start_in(d.path);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find(c.name), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("look-up table"), std::string::npos) << "started past the pictures";
    }
}

}  // namespace
