// The ballistics cache on the disk: read and checked at start-up, written
// with its checksum when the table had to be built, and the temporaries of
// starts killed while writing it taken away.

// The folder is read for stale temporaries with readdir, which on a 32-bit
// machine without large-file offsets gives up at the first entry whose
// 64-bit position in the folder (most filesystems' hashes) does not fit.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include "shell/ballistics_cache.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ballistics/table_builder.hpp"
#include "ballistics/table_file.hpp"
#include "platform/output_file.hpp"

namespace {

// Builds before the checksum wrote the cache through the final name, a dot
// and mkstemp's six letters or digits; of those, names of six letters all of
// one case ("backup") are left alone, for they may well be someone's own
// copy.
bool older_builds_temporary(const char* name) {
    const size_t n = strlen(LUT_FILE_NAME);
    if (strncmp(name, LUT_FILE_NAME, n) != 0 || name[n] != '.' || strlen(name + n + 1) != 6) return false;
    bool lower = false, upper = false, digit = false;
    for (const char* c = name + n + 1; *c; ++c) {
        if (!isalnum(static_cast<unsigned char>(*c))) return false;
        lower |= islower(static_cast<unsigned char>(*c)) != 0;
        upper |= isupper(static_cast<unsigned char>(*c)) != 0;
        digit |= isdigit(static_cast<unsigned char>(*c)) != 0;
    }
    return digit || (lower && upper);
}

// A start killed while writing (or a pulled plug) leaves its temporary file
// behind; whatever no writer holds any more is removed.
void remove_stale_temporaries() {
    DIR* dir = opendir(".");
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (is_temporary_of(name, LUT_FILE_NAME) || is_temporary_of(name, LUT_SUM_FILE_NAME) ||
            older_builds_temporary(name))
            remove_abandoned_temporary(name);
    }
    closedir(dir);
}

// A checksum that cannot be written only means the next start checks the
// cache as one from an older build.
void write_sum(const uint8_t* image, size_t n) {
    char text[LUT_SUM_TEXT_BYTES + 1];
    ballistics_sum_text(image, n, text);
    write_whole_file(LUT_SUM_FILE_NAME, text, LUT_SUM_TEXT_BYTES);
}

// Writes the cache and then its checksum. The old checksum is removed just
// before the new cache takes its place, so that a start killed in between
// finds a cache without a checksum (checked as one from an older build),
// never one with the old file's. A cache that cannot be written costs
// nothing but the next start's build, and says so.
void write_cache(const uint8_t* image) {
    OutputFile out;
    if (!out.open(LUT_FILE_NAME) || !out.write(image, LUT_FILE_BYTES) || !out.commit(LUT_SUM_FILE_NAME)) {
        const int error = errno;
        out.discard();
        if (error == EACCES || error == EPERM || error == EROFS) {
            char here[PATH_MAX];
            fprintf(stderr, "%s: the data folder %s is not writable (%s); the table is kept in memory only, "
                            "and built again at the next start\n",
                    LUT_FILE_NAME, getcwd(here, sizeof here) ? here : "(the working directory)", strerror(error));
        } else {
            fprintf(stderr, "%s: %s; the table is kept in memory only, and built again at the next start\n",
                    LUT_FILE_NAME, strerror(error));
        }
        return;
    }
    write_sum(image, LUT_FILE_BYTES);
}

// The whole cache file, or as much of it as there is, up to one byte more
// than a cache holds so that a longer file shows too. Only a regular file is
// read: opening a pipe left in its place would wait for a writer forever.
// Null when read (present tells whether there was a file at all), otherwise
// what kept it from being read.
const char* read_cache(uint8_t* image, size_t& got, bool& present) {
    got = 0;
    present = false;
    const int fd = open(LUT_FILE_NAME, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? nullptr : strerror(errno);
    present = true;
    const char* fault = nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        fault = strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        fault = "not a regular file";
    } else {
        while (got < static_cast<size_t>(LUT_FILE_BYTES) + 1) {
            const ssize_t n = read(fd, image + got, LUT_FILE_BYTES + 1 - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fault = strerror(errno);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
    }
    close(fd);
    return fault;
}

enum class Sum { none, agrees, disagrees };

// What the checksum beside the cache says of its bytes. A checksum that is
// not a regular file counts as none (it cannot be replaced by one either);
// one that cannot be read as a checksum disagrees.
Sum check_sum(const uint8_t* image, size_t size) {
    const int fd = open(LUT_SUM_FILE_NAME, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Sum::none : Sum::disagrees;
    struct stat st {};
    char text[LUT_SUM_TEXT_BYTES + 2] = {};
    ssize_t n = -1;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) n = read(fd, text, sizeof text - 1);
    close(fd);
    if (!regular) return Sum::none;
    char want[LUT_SUM_TEXT_BYTES + 1];
    ballistics_sum_text(image, size, want);
    return n == static_cast<ssize_t>(LUT_SUM_TEXT_BYTES) && memcmp(text, want, LUT_SUM_TEXT_BYTES) == 0
               ? Sum::agrees
               : Sum::disagrees;
}

// Whether the cache, read into image (LUT_FILE_BYTES + 1), holds a table to
// take (summed: with a checksum that agrees). When there is a file that
// cannot be taken, one line says why.
bool good_cache(uint8_t* image, bool& summed) {
    remove_stale_temporaries();
    size_t got = 0;
    bool present = false;
    if (const char* unreadable = read_cache(image, got, present)) {
        fprintf(stderr, "%s: %s; building the table anew\n", LUT_FILE_NAME, unreadable);
        return false;
    }
    if (!present) return false;
    char why[96];
    if (const char* fault = ballistics_file_fault(image, got, why, sizeof why)) {
        fprintf(stderr, "%s: %s; building the table anew\n", LUT_FILE_NAME, fault);
        return false;
    }
    const Sum sum = check_sum(image, got);
    if (sum == Sum::disagrees) {
        fprintf(stderr, "%s: does not agree with its checksum in %s; building the table anew\n", LUT_FILE_NAME,
                LUT_SUM_FILE_NAME);
        return false;
    }
    summed = sum == Sum::agrees;
    return true;
}

// A good cache's table. A cache from an older build, or from another
// program, was checked as far as it can be, and from now on is checked by
// its checksum.
void take_cache(const uint8_t* image, bool summed, BallisticsTable& table) {
    fputs("Ballistics look-up table loading...", stdout);
    decode_ballistics_file(image, table);
    fputs("Done\n", stdout);
    if (!summed) write_sum(image, LUT_FILE_BYTES);
}

std::unique_ptr<BallisticsTable> new_table() {
    std::unique_ptr<BallisticsTable> table(new (std::nothrow) BallisticsTable());
    if (!table) fputs("malloc returned null on lut\n", stderr);
    return table;
}

uint8_t* image_buffer() {
    uint8_t* image = static_cast<uint8_t*>(malloc(LUT_FILE_BYTES + 1));
    if (!image) fprintf(stderr, "malloc returned null on %s\n", LUT_FILE_NAME);
    return image;
}

}  // namespace

bool load_ballistics_cache(BallisticsTable& table, bool& rebuild) {
    rebuild = true;
    uint8_t* image = image_buffer();
    if (!image) return false;
    bool summed = false;
    if (good_cache(image, summed)) {
        take_cache(image, summed, table);
        rebuild = false;
    }
    free(image);
    return true;
}

std::unique_ptr<BallisticsTable> prepare_ballistics_table() {
    uint8_t* image = image_buffer();
    if (!image) return nullptr;
    std::unique_ptr<BallisticsTable> table;
    bool summed = false;
    if (good_cache(image, summed)) {
        table = new_table();
        if (table) take_cache(image, summed, *table);
    } else {
        // The table is allocated only once the builder has given its own
        // memory back, which keeps a first start's peak heap down (the
        // console's), and it is whole before the file is written: a file
        // that cannot be written is reported on a line of its own and costs
        // only the next start's build.
        fputs("Ballistics look-up table generation...", stdout);
        fflush(stdout);
        build_ballistics_image(image, 0);
        fputs("Done\n", stdout);
        fflush(stdout);
        table = new_table();
        if (table) {
            decode_ballistics_file(image, *table);
            write_cache(image);
        }
    }
    free(image);
    return table;
}
