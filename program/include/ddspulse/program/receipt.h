// The record of a load to keep beside the experiment's data.
#ifndef DDSPULSE_PROGRAM_RECEIPT_H
#define DDSPULSE_PROGRAM_RECEIPT_H

#include <optional>
#include <string>
#include <string_view>

#include "ddspulse/program/load.h"
#include "ddspulse/program/report.h"

namespace ddspulse::program {

// Lower-case hex SHA-256 of the program's bytes.
std::string sha256_hex(std::string_view bytes);

// All a receipt needs of the program's bytes, taken once they are read (sha256_hex), so that
// they may be let go of before the check and the load.
struct ProgramDigest {
    std::string sha256;
};

// The check's keys; "source" and "sha256"; the board's port base and clock, each register with
// its requested value, word and realised value, each instruction with its words and timing;
// "planned_writes", "writes" made, every step with its result, the failure or null, and
// "interrupted": null or where a stop request ended the load.
// Without a plan (the check failed) nothing was loaded: no steps, "writes" 0.
// Without `with_instructions`, "instructions" is null, to be written apart (indented_receipt_text).
Json receipt_json(const Checked& checked, const LoadOutcome* outcome, const LoadOptions& options,
                  const std::string& source_name, const ProgramDigest& digest,
                  bool with_instructions = true);
// The same, the digest taken of `bytes`.
Json receipt_json(const Checked& checked, const LoadOutcome* outcome, const LoadOptions& options,
                  const std::string& source_name, std::string_view bytes);

// json_text(receipt_json(...)) byte for byte, made without holding every instruction in one tree;
// without `with_instructions`, "instructions" is null.
std::string receipt_text(const Checked& checked, const LoadOutcome* outcome,
                         const LoadOptions& options, const std::string& source_name,
                         const ProgramDigest& digest, bool with_instructions = true);
std::string receipt_text(const Checked& checked, const LoadOutcome* outcome,
                         const LoadOptions& options, const std::string& source_name,
                         std::string_view bytes, bool with_instructions = true);
// json_text(receipt, 2) of a receipt that receipt_json made of `checked` without its
// instructions, with them: written one by one into the text, never held as one tree.
std::string indented_receipt_text(const Json& receipt, const Checked& checked);
Json step_json(const LoadStep& step);

// The driver's own steps around the load's, as a program that opens and closes the driver for
// the load records them: the opening first, then the status read and the closing when made.
void add_driver_steps(Json& receipt, int opened, std::optional<int> status,
                      std::optional<int> closed);

}  // namespace ddspulse::program

#endif
