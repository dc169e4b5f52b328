/*
 * Writes the frames of a match as a compact byte stream and reads such a stream back to play the
 * match again. A recorder is opened, given each frame in order, then closed. A replay is opened,
 * and for each frame replay_begin_frame decodes a record, replay_next_word hands out its button
 * words and replay_end_frame checks the result. Writer and reader must keep last_word in step,
 * because a plain frame does not store its word. Match hashes at fixed frame counts show whether
 * the replayed match still agrees with the recorded one.
 */
#include "shell/recording.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/pad.hpp"
#include "shell/program_info.hpp"
#include "sim/rules_version.hpp"
#include "sim/step.hpp"

namespace {

// The records. A byte below 0x80 is a plain frame by itself.
constexpr uint8_t FRAME = 0x80, CHECK = 0x81, END = 0x82, REPEAT = 0x83;
// A plain frame: one read of the word read last, its clock reading FRAME_MS
// to FRAME_MS + 7 ms after the one before, its poll up to 15 ms after that.
constexpr uint32_t PLAIN_DELTAS = 8, PLAIN_OFFSETS = 16;
// Five groups of seven bits hold 35 bits, enough for any 32-bit number.
constexpr int MAX_VARINT_BYTES = 5;

// --- Writing ---------------------------------------------------------------

void put_bytes(Recorder& r, const void* bytes, size_t n) {
    // After the first failure nothing more is written, so callers can put a whole record and look
    // at failed once at the end.
    if (!r.file || r.failed) return;
    if (fwrite(bytes, 1, n, r.file) != n) r.failed = true;
}

void put_byte(Recorder& r, uint8_t b) { put_bytes(r, &b, 1); }

// Seven bits a byte, lowest first, with the top bit set on all but the last byte: 300 becomes 0xAC
// 0x02. The loop runs at least once, so 0 still takes one byte.
void put_varint(Recorder& r, uint64_t v) {
    // 64 bits in groups of seven need at most ten bytes.
    uint8_t out[10];
    int n = 0;
    do {
        uint8_t b = static_cast<uint8_t>(v & 0x7F);
        v >>= 7;
        out[n++] = static_cast<uint8_t>(v ? b | 0x80 : b);
    } while (v);
    put_bytes(r, out, static_cast<size_t>(n));
}

// Shifting puts the lowest byte first whatever the machine's own byte order; bytes may be at most
// 8.
void put_le(Recorder& r, uint64_t v, int bytes) {
    uint8_t out[8];
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
    put_bytes(r, out, static_cast<size_t>(bytes));
}

// Plain frames are held back in repeat_byte and repeat_count until this writes them. It must run
// before any other record is put, or the frames would land in the file out of order. A single
// frame goes out as its own byte, a longer run as tag, count and byte.
void flush_repeat(Recorder& r) {
    if (r.repeat_count == 1) {
        put_byte(r, r.repeat_byte);
    } else if (r.repeat_count > 1) {
        put_byte(r, REPEAT);
        put_varint(r, r.repeat_count);
        put_byte(r, r.repeat_byte);
    }
    r.repeat_count = 0;
}

// Clearing file makes later calls to record_frame and close_recording return at once, so the
// message appears only once.
void say_failure(Recorder& r) {
    fprintf(stderr, "%s: cannot write the recording (%s); the match goes on unrecorded\n",
            shown(r.path).c_str(), strerror(errno ? errno : EIO));
    if (r.file) fclose(r.file);
    r.file = nullptr;
}

void flush_out(Recorder& r) {
    if (!r.file || r.failed) return;
    // fdatasync gives EINVAL for a file that cannot be synced, such as a pipe; that does not count
    // as a failed write.
    if (fflush(r.file) != 0 || (r.sync && fdatasync(fileno(r.file)) != 0 && errno != EINVAL))
        r.failed = true;
}

// --- Reading ---------------------------------------------------------------

enum class Got { ok, cut, bad };

// Tells bytes that run out (cut) from a number that is malformed (bad), since callers report the
// first as truncated and the second as corrupt. pos moves even when the result is not ok, so
// callers pass a copy of their position.
Got get_varint(const Replay& r, size_t& pos, uint32_t& out) {
    uint64_t v = 0;
    for (int i = 0; i < MAX_VARINT_BYTES; ++i) {
        if (pos >= r.size) return Got::cut;
        const uint8_t b = r.bytes[pos++];
        v |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            // The fifth byte carries bits 28 to 34, so five bytes can still exceed 32 bits.
            if (v > 0xFFFFFFFFull) return Got::bad;
            out = static_cast<uint32_t>(v);
            return Got::ok;
        }
    }
    return Got::bad;
}

uint64_t get_le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// The message names r.frame, so callers must have the frame count right before they call.
ReplayStatus corrupt(Replay& r, size_t at, const std::string& what) {
    r.problem = shown(r.path) + ": frame " + std::to_string(r.frame) + " (byte " +
                std::to_string(at) + "): " + what;
    return ReplayStatus::corrupt;
}

// Undoes the packing in record_frame: byte 0x35 gives a delta of FRAME_MS + 3 and a poll offset of
// 5.
void start_plain(Replay& r, uint8_t b) {
    r.delta = FRAME_MS + (b >> 4);
    r.poll_offset = b & 0x0F;
    r.plain_pending = true;
    r.reads_left = 1;
    r.runs_at = 0;
}

// Scans a FRAME record from its tag to its end, so that a frame is only
// played once it is known whole; its runs are read again as the match asks.
ReplayStatus scan_frame(Replay& r) {
    // Works on a copy of the position; r.pos moves only once the whole record has passed.
    size_t p = r.record_at + 1;
    uint32_t offset = 0, count = 0, word = 0, delta = 0;
    uint64_t reads = 0;
    Got g = get_varint(r, p, offset);
    if (g != Got::ok) return g == Got::cut ? ReplayStatus::truncated : corrupt(r, r.record_at, "a number longer than 32 bits");
    r.runs_at = p;
    for (;;) {
        const size_t run_at = p;
        g = get_varint(r, p, count);
        // A count of zero ends the list of runs and has no word after it.
        if (g == Got::ok && count == 0) break;
        if (g == Got::ok) g = get_varint(r, p, word);
        if (g == Got::cut) return ReplayStatus::truncated;
        if (g == Got::bad) return corrupt(r, run_at, "a number longer than 32 bits");
        if (word > PAD_MASK) return corrupt(r, run_at, "a button word outside the pad's bits");
        reads += count;
        // Tested at each run, so a huge count stops the scan early; the 64-bit sum cannot wrap on
        // the way.
        if (reads > RECORDING_MAX_READS) return corrupt(r, run_at, "more button words than a frame can read");
    }
    if (reads == 0) return corrupt(r, r.record_at, "a frame that read no button word");
    const size_t delta_at = p;
    g = get_varint(r, p, delta);
    if (g == Got::cut) return ReplayStatus::truncated;
    if (g == Got::bad) return corrupt(r, delta_at, "a number longer than 32 bits");
    if (delta < FRAME_MS)
        return corrupt(r, delta_at, std::string("a frame less than ") + std::to_string(FRAME_MS) + " ms after the one before");
    if (reads > RECORDING_MAX_READS) return corrupt(r, r.record_at, "more button words than a frame can read");
    r.poll_offset = offset;
    r.delta = delta;
    r.reads_left = static_cast<uint32_t>(reads);
    // With no run in hand, the first replay_next_word loads one from runs_at.
    r.run_left = 0;
    r.plain_pending = false;
    r.pos = p;
    return ReplayStatus::frame;
}

}  // namespace

// --- Writing ---------------------------------------------------------------

bool open_recording(Recorder& r, const char* path, const RecordingHeader& h, bool sync,
                    std::string& error) {
    r = Recorder{};
    r.path = path;
    r.sync = sync;
    r.file = fopen(path, "wb");
    if (!r.file) {
        error = shown(path) + ": " + strerror(errno);
        return false;
    }
    // Its own buffer, set up now: the frame loop allocates nothing.
    static char buffer[1 << 14];
    // The stream keeps using this buffer after the function returns, so it is static; being
    // shared, it serves one open recording at a time.
    setvbuf(r.file, buffer, _IOFBF, sizeof buffer);
    // The order and widths here must match the offsets open_replay_bytes reads: 0, 2, 6, 10 and 18
    // after the magic.
    put_bytes(r, RECORDING_MAGIC, sizeof RECORDING_MAGIC);
    put_le(r, h.format, 2);
    put_le(r, h.rules_version, 4);
    put_le(r, h.seed, 4);
    put_le(r, h.start_time, 8);
    put_le(r, h.start_tick, 4);
    // Sends the header out now, so that a file that cannot be written is refused at the start and
    // not in mid-match.
    flush_out(r);
    if (r.failed) {
        error = shown(path) + ": " + strerror(errno ? errno : EIO);
        fclose(r.file);
        r.file = nullptr;
        // Not even its header: nothing worth keeping.
        remove(path);
        return false;
    }
    return true;
}

// Takes the match as it stands after the frame, since replay_end_frame compares the hash at that
// same point.
void record_frame(Recorder& r, const FrameRecord& frame, const MatchState& match) {
    if (!r.file) return;
    ++r.frames;
    const FrameReads& reads = *frame.reads;
    const uint32_t delta = frame.delta;
    // The poll's time counted from the previous clock reading, which is now - delta: with now
    // 1020, delta 20 and poll_ms 1003 it is 3.
    const uint32_t poll_offset = frame.poll_ms - (frame.input.now - delta);
    // delta is compared with FRAME_MS before the subtraction, which would wrap for a smaller one.
    const bool plain = reads.total == 1 && reads.first() == r.last_word && delta >= FRAME_MS &&
                       delta - FRAME_MS < PLAIN_DELTAS && poll_offset < PLAIN_OFFSETS;
    if (plain) {
        // The delta part is at most 7 and the offset at most 15, so the byte never exceeds 0x7F
        // and cannot be taken for a tag.
        const uint8_t b = static_cast<uint8_t>(((delta - FRAME_MS) << 4) | poll_offset);
        if (r.repeat_count == 0 || b != r.repeat_byte) {
            flush_repeat(r);
            r.repeat_byte = b;
        }
        ++r.repeat_count;
    } else {
        flush_repeat(r);
        put_byte(r, FRAME);
        put_varint(r, poll_offset);
        for (const WordRun& run : reads.runs) {
            put_varint(r, run.count);
            put_varint(r, run.word);
        }
        put_varint(r, 0);
        put_varint(r, delta);
    }
    // Updated only after the plain test above, which needs the word of the frame before.
    r.last_word = reads.last();
    if (r.frames % RECORDING_CHECK_EVERY == 0) {
        // The run must end here so that the hash follows the very frame it belongs to; the reader
        // rejects a repeat that crosses this point.
        flush_repeat(r);
        put_byte(r, CHECK);
        put_le(r, match_hash(match), 8);
        flush_out(r);
    }
    if (r.failed) say_failure(r);
}

void close_recording(Recorder& r) {
    if (!r.file) return;
    flush_repeat(r);
    put_byte(r, END);
    // The count lets the reader tell a complete recording from one with frames missing.
    put_varint(r, static_cast<uint64_t>(r.frames));
    flush_out(r);
    if (r.failed) {
        say_failure(r);
        return;
    }
    if (fclose(r.file) != 0) {
        // The stream is gone even when fclose fails, so the pointer is cleared first to keep
        // say_failure from closing it twice.
        r.file = nullptr;
        r.failed = true;
        say_failure(r);
        return;
    }
    r.file = nullptr;
}

// --- Reading ---------------------------------------------------------------

bool open_replay_bytes(Replay& r, const uint8_t* bytes, size_t size, std::string& error) {
    const std::string name = shown(r.path);
    // Only the pointer is kept, so the bytes must outlive the replay. r.path must be set
    // beforehand, as the messages use it.
    r.bytes = const_cast<uint8_t*>(bytes);
    r.size = size;
    if (size < RECORDING_HEADER_BYTES || memcmp(bytes, RECORDING_MAGIC, sizeof RECORDING_MAGIC) != 0) {
        error = name + " is not a recording of this game";
        return false;
    }
    const uint8_t* p = bytes + sizeof RECORDING_MAGIC;
    RecordingHeader& h = r.header;
    h.format = static_cast<uint16_t>(get_le(p, 2));
    h.rules_version = static_cast<uint32_t>(get_le(p + 2, 4));
    h.seed = static_cast<uint32_t>(get_le(p + 6, 4));
    h.start_time = get_le(p + 10, 8);
    h.start_tick = static_cast<uint32_t>(get_le(p + 18, 4));
    if (h.format != RECORDING_FORMAT) {
        error = name + " is a recording of format " + std::to_string(h.format) +
                "; this game reads format " + std::to_string(RECORDING_FORMAT);
        return false;
    }
    // Other rules could lead the same button words to a different match.
    if (h.rules_version != RULES_VERSION) {
        error = name + " was recorded with rules version " + std::to_string(h.rules_version) +
                "; this game plays rules version " + std::to_string(RULES_VERSION) +
                ", so it cannot play that match";
        return false;
    }
    r.pos = RECORDING_HEADER_BYTES;
    r.frame = 0;
    // Must equal the recorder's starting word, as the first frame may already be a plain one.
    r.last_word = 0;
    r.repeat_left = 0;
    r.reads_left = 0;
    r.plain_pending = false;
    return true;
}

bool open_replay(Replay& r, const char* path, std::string& error) {
    r = Replay{};
    r.path = path;
    // A FIFO or a device must not block the start, and only a file can be a recording.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = shown(path) + ": " + strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = shown(path) + " is not a recording of this game (not a regular file)";
        close(fd);
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) > RECORDING_MAX_BYTES) {
        error = shown(path) + " is larger than any recording of this game (" +
                std::to_string(RECORDING_MAX_BYTES >> 20) + " MiB at most)";
        close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    // malloc(0) may return null, which would pass for a lack of memory; an empty file is turned
    // down later for its missing header.
    uint8_t* bytes = static_cast<uint8_t*>(malloc(size ? size : 1));
    size_t got = 0;
    while (bytes && got < size) {
        const ssize_t n = read(fd, bytes + got, size - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (!bytes) {
        error = shown(path) + ": no memory to read it";
        return false;
    }
    // Passes the bytes actually read, not the size fstat gave. On success r.bytes keeps the
    // allocated buffer.
    if (!open_replay_bytes(r, bytes, got, error)) {
        free(bytes);
        r.bytes = nullptr;
        return false;
    }
    return true;
}

ReplayStatus replay_begin_frame(Replay& r) {
    // Frames left from a repeat come before any new byte is read.
    if (r.repeat_left > 0) {
        --r.repeat_left;
        ++r.frame;
        start_plain(r, r.repeat_byte);
        return ReplayStatus::frame;
    }
    if (r.pos >= r.size) return ReplayStatus::truncated;
    r.record_at = r.pos;
    const uint8_t tag = r.bytes[r.pos];
    // Counted before decoding so that a message names the frame that should have come; the
    // truncated and end paths take it back.
    ++r.frame;
    if (tag < FRAME) {
        ++r.pos;
        start_plain(r, tag);
        return ReplayStatus::frame;
    }
    if (tag == FRAME) {
        const ReplayStatus s = scan_frame(r);
        if (s == ReplayStatus::truncated) --r.frame;
        return s;
    }
    if (tag == REPEAT) {
        size_t p = r.pos + 1;
        uint32_t n = 0;
        const Got g = get_varint(r, p, n);
        // The plain byte after the count must be there too.
        if (g == Got::cut || (g == Got::ok && p >= r.size)) {
            --r.frame;
            return ReplayStatus::truncated;
        }
        if (g == Got::bad || n < 2) return corrupt(r, r.record_at, "a repeat of fewer than two frames");
        const uint8_t b = r.bytes[p++];
        if (b >= FRAME) return corrupt(r, r.record_at, "a repeat of something other than a plain frame");
        // Both ends of the run must fall in the same hash interval. With an interval of 100,
        // frames 99 to 100 pass (0 and 0), while 99 to 101 do not (0 and 1).
        if ((r.frame - 1) / RECORDING_CHECK_EVERY != (r.frame - 1 + n - 1) / RECORDING_CHECK_EVERY)
            return corrupt(r, r.record_at, "a repeat across a match hash");
        r.pos = p;
        r.repeat_byte = b;
        // This call already starts the first of the n frames.
        r.repeat_left = n - 1;
        start_plain(r, b);
        return ReplayStatus::frame;
    }
    if (tag == END) {
        --r.frame;
        size_t p = r.pos + 1;
        uint32_t n = 0;
        const Got g = get_varint(r, p, n);
        if (g == Got::cut) return ReplayStatus::truncated;
        if (g == Got::bad || n != r.frame)
            return corrupt(r, r.record_at, "the end mark does not count the frames before it");
        if (p != r.size) return corrupt(r, p, "bytes after the end mark");
        r.pos = p;
        return ReplayStatus::finished;
    }
    // The frame that should have come here cannot be played.
    if (tag == CHECK) return corrupt(r, r.record_at, "a match hash where none belongs");
    char what[64];
    snprintf(what, sizeof what, "no record begins with byte 0x%02x", tag);
    return corrupt(r, r.record_at, what);
}

bool replay_next_word(Replay& r, uint32_t& word) {
    if (r.reads_left == 0) return false;
    --r.reads_left;
    if (r.plain_pending) {
        r.plain_pending = false;
        word = r.last_word;
        return true;
    }
    // Runs have no zero counts and reads_left is their sum, so a run is always there to load and
    // run_left cannot wrap below.
    if (r.run_left == 0) {
        size_t p = r.runs_at;
        // Scanned whole before the frame began, so every number is there.
        get_varint(r, p, r.run_left);
        get_varint(r, p, r.run_word);
        r.runs_at = p;
    }
    --r.run_left;
    // last_word follows every word handed out, so a later plain frame repeats the same word the
    // recorder compared with.
    word = r.last_word = r.run_word;
    return true;
}

ReplayStatus replay_end_frame(Replay& r, const MatchState& match) {
    // Words left over mean the match took another course than when it was recorded.
    if (r.reads_left != 0)
        return corrupt(r, r.record_at, "the match read fewer button words than the frame recorded");
    if (r.frame % RECORDING_CHECK_EVERY != 0) return ReplayStatus::frame;
    if (r.pos >= r.size) return ReplayStatus::frame;   // cut short here: the next frame says so
    if (r.bytes[r.pos] != CHECK) return corrupt(r, r.pos, "no match hash after the frame");
    if (r.pos + 9 > r.size) return ReplayStatus::frame;
    const uint64_t want = get_le(r.bytes + r.pos + 1, 8);
    const uint64_t hash = match_hash(match);
    if (want != hash) {
        char what[128];
        snprintf(what, sizeof what,
                 "the match no longer follows the recording (its hash is %016llx, recorded %016llx)",
                 static_cast<unsigned long long>(hash), static_cast<unsigned long long>(want));
        return corrupt(r, r.pos, what);
    }
    // Steps over the tag and the eight hash bytes, leaving pos at the next frame's record.
    r.pos += 9;
    return ReplayStatus::frame;
}
