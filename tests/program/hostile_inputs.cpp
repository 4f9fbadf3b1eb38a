#include "hostile_inputs.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "test_files.h"

namespace hostile {
namespace {

// A table that names a file it cannot have is a broken table, not an empty input.
std::string read_file(const std::string& path) {
    if (!std::filesystem::is_regular_file(path)) throw std::runtime_error("cannot read " + path);
    return ddspulse_tests::read_file(path);
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "$name" is one of the table's texts, "@path" a file of the source tree, anything else itself.
std::string piece(const std::string& text, const nlohmann::json& texts) {
    if (!text.empty() && text[0] == '$') return texts.at(text.substr(1)).get<std::string>();
    if (!text.empty() && text[0] == '@') return read_file(DDSPULSE_SOURCE_DIR "/" + text.substr(1));
    return text;
}

}  // namespace

std::vector<Row> rows() {
    nlohmann::json table = nlohmann::json::parse(read_file(DDSPULSE_HOSTILE_INPUTS));
    std::vector<Row> out;
    for (const nlohmann::json& r : table.at("rows")) {
        Row row;
        row.name = r.at("name");
        row.file = r.at("file");
        for (const nlohmann::json& p : r.at("input")) {
            std::string text = piece(p.at(0).get<std::string>(), table.at("texts"));
            for (int k = 0; k < p.at(1).get<int>(); ++k) row.input += text;
        }
        row.trace = r.value("trace", false);
        row.status = r.at("status");
        row.words = r.at("words").get<std::vector<std::string>>();
        if (!r.at("line").is_null()) row.line = r.at("line").get<int>();
        out.push_back(std::move(row));
    }
    return out;
}

const char* format_of(const std::string& file) {
    if (ends_with(file, ".json")) return "json";
    if (ends_with(file, ".toml")) return "toml";
    return nullptr;
}

}  // namespace hostile
