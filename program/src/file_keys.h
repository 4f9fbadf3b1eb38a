// The program file's keys for the board's memories and an instruction's fields, by the names
// the reader, the writer and the checker use; the keys themselves are the vocabulary's.
#ifndef DDSPULSE_PROGRAM_FILE_KEYS_H
#define DDSPULSE_PROGRAM_FILE_KEYS_H

#include "board_vocabulary.h"

namespace ddspulse::program::keys {

namespace v = vocabulary;

constexpr const char* kInstructions = v::memory(TARGET_INSTRUCTIONS).key;
constexpr const char* kFrequencyRegisters = v::memory(TARGET_FREQUENCY).key;
constexpr const char* kPhaseBankA = v::memory(TARGET_PHASE_A).key;
constexpr const char* kPhaseBankB = v::memory(TARGET_PHASE_B).key;
// A register's value in each bank.
constexpr const char* kFrequencyValue = v::memory(TARGET_FREQUENCY).value_key;
constexpr const char* kPhaseValue = v::memory(TARGET_PHASE_A).value_key;

constexpr const char* kFrequencyRegister = v::kFreqReg.key;
constexpr const char* kPhaseARegister = v::kPhaseAReg.key;
constexpr const char* kPhaseBRegister = v::kPhaseBReg.key;
constexpr const char* kChannelA = v::kEnableA.key;
constexpr const char* kChannelB = v::kEnableB.key;
constexpr const char* kFlags = v::kFlags.key;
constexpr const char* kOpcode = v::kOpcode.key;
constexpr const char* kOperand = v::kOperand.key;
constexpr const char* kLengthNs = v::kLength.key;

}  // namespace ddspulse::program::keys

#endif
