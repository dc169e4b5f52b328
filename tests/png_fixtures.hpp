// Small PNG files written by the tests themselves, plus byte surgery on them.
#pragma once
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// What to write: rows in the file's own sample layout (samples packed MSB
// first below 8 bits, 16-bit samples big-endian).
struct PngPicture {
    uint32_t width = 0, height = 0;
    int bit_depth = 8;
    int color_type = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_color> palette;   // colour type 3
    std::vector<uint8_t> trns;        // palette alpha, colour type 3
    bool with_text = false;           // a tEXt and a zTXt chunk before the image data
};

inline int png_channels(int color_type) {
    switch (color_type) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette index
    }
}

// Packs sample values (one per channel per pixel, in file order) into a row.
inline std::vector<uint8_t> pack_row(const std::vector<uint16_t>& samples, int bit_depth) {
    std::vector<uint8_t> row;
    if (bit_depth == 16) {
        for (uint16_t s : samples) {
            row.push_back(static_cast<uint8_t>(s >> 8));
            row.push_back(static_cast<uint8_t>(s & 0xFF));
        }
    } else if (bit_depth == 8) {
        for (uint16_t s : samples) row.push_back(static_cast<uint8_t>(s));
    } else {
        const int per_byte = 8 / bit_depth;
        row.assign((samples.size() + per_byte - 1) / per_byte, 0);
        for (size_t i = 0; i < samples.size(); ++i) {
            const int shift = 8 - bit_depth * (1 + static_cast<int>(i % per_byte));
            row[i / per_byte] = static_cast<uint8_t>(row[i / per_byte] | (samples[i] << shift));
        }
    }
    return row;
}

namespace png_fixture_detail {
inline bool write(png_structp png, png_infop info, FILE* f, const PngPicture& p) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, f);
    png_set_IHDR(png, info, p.width, p.height, p.bit_depth, p.color_type,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!p.palette.empty())
        png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
    if (!p.trns.empty())
        png_set_tRNS(png, info, p.trns.data(), static_cast<int>(p.trns.size()), nullptr);
    if (p.with_text) {
        png_text text[2] = {};
        text[0].compression = PNG_TEXT_COMPRESSION_NONE;
        text[0].key = const_cast<char*>("Title");
        text[0].text = const_cast<char*>("fixture");
        text[1].compression = PNG_TEXT_COMPRESSION_zTXt;
        text[1].key = const_cast<char*>("Comment");
        text[1].text = const_cast<char*>("written by the loader tests");
        png_set_text(png, info, text, 2);
    }
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const auto& r : p.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_set_interlace_handling(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}
}  // namespace png_fixture_detail

inline bool write_png(const std::string& path, const PngPicture& p) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool ok = png_fixture_detail::write(png, info, f, p);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return ok;
}

inline std::string slurp(const std::string& path) {
    std::string bytes;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        fclose(f);
    }
    return bytes;
}

inline void spill(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline void put_be32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// Overwrites the IHDR width and height of a file made by write_png and
// recomputes the chunk's CRC, so the header itself stays valid.
inline void patch_header_size(std::string& bytes, uint32_t width, uint32_t height) {
    // signature (8), IHDR length (4), "IHDR" (4), 13 data bytes, CRC
    put_be32(bytes, 16, width);
    put_be32(bytes, 20, height);
    const auto* type_and_data = reinterpret_cast<const Bytef*>(bytes.data() + 12);
    put_be32(bytes, 29, static_cast<uint32_t>(crc32(0L, type_and_data, 17)));
}

// Offset of the first byte of the first chunk of `type` (its length field).
inline size_t find_chunk(const std::string& bytes, const char* type) {
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
        const uint32_t length = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) |
                                (uint32_t{b[2]} << 8) | b[3];
        if (memcmp(b + 4, type, 4) == 0) return at;
        at += 12 + size_t{length};
    }
    return std::string::npos;
}
