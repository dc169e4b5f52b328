// A file written whole or not at all, the way every output of the game that
// is made in one go is written (the ballistics cache and its checksum, frame
// dumps, the offline mix, the settings file): into a temporary file of its
// own beside the final name, locked while it is written, pushed to the disk,
// and renamed to the final name only once whole. A reader never meets half a
// file, and a write that fails, or a program killed in the middle of one,
// leaves the final name as it was. What may stand at a final name is decided
// here alone.
#pragma once
#include <cstddef>
#include <string>

// The temporary's name: the final name, this mark and six letters or digits.
constexpr char OUTPUT_TEMPORARY_MARK[] = ".tmp-";

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file never committed is removed.
    ~OutputFile() { discard(); }

    // Makes the temporary beside final_name, locked, readable as a file made
    // by fopen would be. False with errno set.
    bool open(const std::string& final_name);
    // All of bytes, appended; false with errno set.
    bool write(const void* bytes, size_t n);
    // Pushes the file to the disk and renames it to the final name, which it
    // replaces; remove_first (a name, or null) is removed just before. False
    // with errno set, and the temporary removed.
    bool commit(const char* remove_first = nullptr);
    // The same, but only while nothing has the final name: EEXIST otherwise.
    bool commit_as_new();
    // Removes the temporary, if any; errno stays as it was.
    void discard();

private:
    bool finish(bool placed);

    int fd_ = -1;
    std::string final_, temporary_;
};

// bytes written as final_name through an OutputFile, replacing what has the
// name or (replace false) only where nothing has it yet. False with errno set.
bool write_whole_file(const std::string& final_name, const void* bytes, size_t n, bool replace = true);

// Whether name (in a folder) is one of final_name's temporaries.
bool is_temporary_of(const char* name, const char* final_name);
// Removes the temporary called name, in the working directory, when no writer
// holds it any more: one whose writer was killed, or lost its power, in the
// middle. Another program's file still being written is never touched; where
// the filesystem has no locks nothing is removed.
void remove_abandoned_temporary(const char* name);
