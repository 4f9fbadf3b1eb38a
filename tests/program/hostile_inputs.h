// The table of hostile inputs (hostile_inputs.json), each row's input built from its pieces.
#ifndef DDSPULSE_TESTS_PROGRAM_HOSTILE_INPUTS_H
#define DDSPULSE_TESTS_PROGRAM_HOSTILE_INPUTS_H

#include <optional>
#include <string>
#include <vector>

namespace hostile {

struct Row {
    std::string name;
    std::string file;   // the name the input is given under; "-" for standard input
    std::string input;  // the bytes
    bool trace = false;
    int status = 0;  // ddspulse-load's (or, for a trace, ddspulse-inspect's) exit status
    std::vector<std::string> words;
    std::optional<int> line;
};

std::vector<Row> rows();

// "toml", "json" or nullptr, from the file name as ddspulse-load tells it.
const char* format_of(const std::string& file);

}  // namespace hostile

#endif
