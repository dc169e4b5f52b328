// Recordings: everything a match's rules read, frame by frame, so that the
// same match can be played again on any machine. A recording is the seed and
// the start of the clock, then for every frame its clock reading, when its
// button poll came, and every button word the poll read (with the help
// screen's words); every 64 frames a hash of the whole match says whether a
// replay still follows it. docs/replay-format.md describes the bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "shell/frame_record.hpp"
#include "sim/match_state.hpp"

constexpr char RECORDING_MAGIC[8] = {'I', 'W', 'T', 'R', 'P', 'L', 'A', 'Y'};
constexpr uint16_t RECORDING_FORMAT = 1;
constexpr size_t RECORDING_HEADER_BYTES = 8 + 2 + 4 + 4 + 8 + 4;
constexpr int64_t RECORDING_CHECK_EVERY = 64;     // frames between two match hashes
// A recording longer than this is refused rather than read into memory
// (at an hour to the quarter megabyte, it would be some hundreds of hours).
constexpr size_t RECORDING_MAX_BYTES = size_t{64} << 20;
// No frame reads more words than a help screen left up for three days polls.
constexpr uint32_t RECORDING_MAX_READS = uint32_t{1} << 24;

struct RecordingHeader {
    uint16_t format;
    uint32_t rules_version;
    uint32_t seed;
    uint64_t start_time;          // calendar seconds when the match began
    uint32_t start_tick;          // the clock reading at the end of start-up
};

// --- Writing ---------------------------------------------------------------

// What is written as the match goes. Frames are whole records, so that a
// recording cut short anywhere plays up to its last whole frame; the file is
// flushed every RECORDING_CHECK_EVERY frames, about once a second.
struct Recorder {
    FILE* file;
    std::string path;
    bool sync;                    // also push each flush to the disk (a pulled plug)
    bool failed;                  // a write failed: said once, recording stopped
    int64_t frames;
    uint32_t last_word;           // the last word read in the last frame
    // Plain frames of the same byte, waiting to be written as one repeat.
    uint8_t repeat_byte;
    uint32_t repeat_count;
};

// Opens path (replacing what was there) and writes the header; false with a
// message when the file cannot be written.
bool open_recording(Recorder& r, const char* path, const RecordingHeader& header, bool sync,
                    std::string& error);
// A frame played: when its poll came, every word it read and its clock
// reading. The match is as the frame left it (its hash goes in every
// RECORDING_CHECK_EVERY frames). A frame of one read of the word read last,
// on time, is a single byte.
void record_frame(Recorder& r, const FrameRecord& frame, const MatchState& match);
// Writes the end mark and closes the file (nothing happens when it is closed).
void close_recording(Recorder& r);

// --- Reading ---------------------------------------------------------------

enum class ReplayStatus {
    frame,                        // a whole frame is ready to play
    finished,                     // the end mark: the recording is complete
    truncated,                    // cut short after the last whole frame
    corrupt,                      // a record that cannot be, or a hash that disagrees
};

struct Replay {
    std::string path;
    uint8_t* bytes;
    size_t size;
    RecordingHeader header;
    size_t pos;                   // the next record
    int64_t frame;                // frames begun
    uint32_t last_word;
    // The frame being played.
    size_t record_at;             // where its record starts
    uint32_t delta, poll_offset;
    size_t runs_at;               // its next run (0: a plain frame's single read)
    uint32_t run_word, run_left;
    uint32_t reads_left;
    bool plain_pending;           // a plain frame's one read is still to come
    uint32_t repeat_left;         // plain frames still to come of a repeat
    uint8_t repeat_byte;
    std::string problem;          // what is wrong, for corrupt (names frame and offset)
};

// Reads a whole recording into memory and checks its header: false with a
// one-line message when it is not a recording, of another format or of
// another rules version (the program then exits 2).
bool open_replay(Replay& r, const char* path, std::string& error);
// Moves on to the next frame's record.
ReplayStatus replay_begin_frame(Replay& r);
// The next button word of the frame; false when the frame has no more
// (the match asked for a read the recording does not have).
bool replay_next_word(Replay& r, uint32_t& word);
// After the frame: every recorded read was taken, and the match has the
// recorded hash where one follows. corrupt (with the problem) otherwise.
ReplayStatus replay_end_frame(Replay& r, const MatchState& match);
// The bytes in memory, for fuzzing: as open_replay, without a file.
bool open_replay_bytes(Replay& r, const uint8_t* bytes, size_t size, std::string& error);
