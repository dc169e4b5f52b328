/*
 * Turns each line of the scenario list into a Scenario, splitting it at '|' and loading the script
 * it names.
 */
#include "support/scenarios.hpp"

#include <fstream>
#include <sstream>

#include "support/run_program.hpp"

namespace {

// Also drops a trailing carriage return: " serve \r" has a = 1 and b = 5, giving "serve".
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

}  // namespace

std::vector<Scenario> load_scenarios() {
    std::vector<Scenario> list;
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/scenarios/scenarios.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (trim(line).empty() || trim(line)[0] == '#') continue;
        std::stringstream fields(line);
        std::string name, args, script;
        std::getline(fields, name, '|');
        std::getline(fields, args, '|');
        std::getline(fields, script, '|');
        Scenario s;
        s.name = trim(name);
        std::stringstream words(args);
        // Arguments split at whitespace, with no quoting: "--frames 60" becomes two.
        for (std::string w; words >> w;) s.args.push_back(w);
        script = trim(script);
        // A dash leaves the script empty; another name is read from the scenarios folder.
        if (script != "-") s.script = read_file(std::string(TEST_SOURCE_DIR) + "/scenarios/" + script);
        list.push_back(s);
    }
    return list;
}
