// The committed scenarios (tests/scenarios/scenarios.txt): a name, the
// runner's arguments and the button script, if any.
#pragma once
#include <string>
#include <vector>

struct Scenario {
    std::string name;
    std::vector<std::string> args;   // "@FRAMES@" stands for a folder for frame dumps
    std::string script;              // empty: none
};

std::vector<Scenario> load_scenarios();
