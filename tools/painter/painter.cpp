// paint-pictures DIR: paints every picture the game loads into DIR (and DIR/board).
#include <cstdio>
#include <filesystem>
#include <string>

#include "shell/program_info.hpp"
#include "tools/painter/pictures.hpp"

namespace {

// Turns the command line into one job: paint the icon set, answer help or version, or paint the
// game's pictures into a folder. Each picture is built whole in memory and then handed to a PNG
// writer. A folder that cannot be made ends the run, but a failed write is only remembered, so the
// files after it are still tried. The exit status is 0 for success, 1 for a failed folder or file
// and 2 for a bad command line.
const char USAGE[] =
    "usage: paint-pictures DIR\n"
    "       paint-pictures --icons DIR\n"
    "Paints every picture the game loads into DIR (and DIR/board); with --icons,\n"
    "the game's icon at each size into DIR/hicolor/NxN/apps/inchworm-tennis.png,\n"
    "the desktop's icon theme layout.\n"
    "\n"
    "  --help       this text\n"
    "  --version    the game's version\n";

bool paint_icons(const std::string& dir) {
    bool ok = true;
    for (int size : ICON_SIZES) {
        const std::string n = std::to_string(size);
        const std::string folder = dir + "/hicolor/" + n + "x" + n + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            std::fprintf(stderr, "cannot make %s: %s\n", folder.c_str(), ec.message().c_str());
            return false;
        }
        Canvas colour, alpha;
        paint_icon(size, colour, alpha);
        // The & on bools does not short-circuit, so one failed size does not stop the later sizes
        // being painted.
        ok &= write_rgba_png(folder + "/inchworm-tennis.png", colour, alpha);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--icons") return paint_icons(argv[2]) ? 0 : 1;
    if (argc == 2 && answered_help_or_version(argv[1], "paint-pictures", USAGE)) return 0;
    // This test follows the help and version answer, which also start with a dash. A folder whose
    // name starts with a dash must be given as ./-name.
    if (argc == 2 && argv[1][0] == '-') {
        std::fprintf(stderr, "paint-pictures: unknown option \"%s\" (see paint-pictures --help)\n",
                     shown(argv[1]).c_str());
        return 2;
    }
    if (argc != 2) {
        std::fprintf(stderr, "paint-pictures: expected one folder (see paint-pictures --help)\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir + "/board", ec);
    if (ec) {
        std::fprintf(stderr, "cannot make %s/board: %s\n", dir.c_str(), ec.message().c_str());
        return 1;
    }
    bool ok = true;
    ok &= write_rgb_png(dir + "/splash.png", paint_splash());
    ok &= write_rgb_png(dir + "/map.png", paint_help());
    ok &= write_rgb_png(dir + "/background.png", paint_court());
    ok &= write_rgb_png(dir + "/ball.png", paint_ball());
    ok &= write_grey_png(dir + "/ball_alpha.png", paint_ball_alpha());
    static constexpr const char* WORD_FILES[] = {"00", "15", "30", "40", "a"};
    // The index picks both the file name and the word painted, so WORD_FILES must keep the order
    // of paint_board_word.
    for (int w = 0; w < 5; ++w)
        ok &= write_grey_png(dir + "/board/" + WORD_FILES[w] + ".png", paint_board_word(w));
    for (int d = 0; d < 10; ++d)
        ok &= write_grey_png(dir + "/board/" + std::to_string(d) + ".png", paint_digit(d));
    return ok ? 0 : 1;
}
