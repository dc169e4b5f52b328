// Runs a program of the build and collects what it printed and how it ended.
#pragma once
#include <string>
#include <vector>

struct ProgramResult {
    int exit_status = -1;         // -1 when it did not exit normally
    int signal = 0;
    std::string out, err;
};

ProgramResult run_program(const std::vector<std::string>& argv,
                          const std::string& working_dir = "",
                          const std::string& stdin_text = "");

// A fresh directory under the system's temporary directory, removed by the
// destructor.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
// A copy of the tests' data folder: the painted pictures and a finished
// ballistics cache, made by the build and never played in.
void copy_data_dir(const std::string& to);
