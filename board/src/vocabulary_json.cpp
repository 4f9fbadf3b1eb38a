// The vocabulary as one JSON text, written out at compile time: a binding in another language
// reads the board's facts from the library it calls instead of typing them again.
#include <cstddef>

#include "board_vocabulary.h"
#include "ddspulse/board.h"

namespace {

namespace v = ddspulse::vocabulary;

// Counts the text's characters when `out` is null, and writes them when it is not, so that the
// same steps size the array and fill it.
class JsonWriter {
  public:
    constexpr explicit JsonWriter(char* out) : out_(out) {}
    constexpr std::size_t size() const { return size_; }

    // Copies s with no quotes, escapes or comma, for bare JSON words such as true and false.
    constexpr JsonWriter& raw(const char* s) {
        while (*s != '\0') put(*s++);
        return *this;
    }
    // Escapes the quote and the backslash; other characters are copied unchanged, so the
    // vocabulary's strings must hold no control characters.
    constexpr JsonWriter& text(const char* s) {
        put('"');
        for (; *s != '\0'; ++s) {
            if (*s == '"' || *s == '\\') put('\\');
            put(*s);
        }
        put('"');
        return *this;
    }
    constexpr JsonWriter& number(long long value) {
        if (value < 0) put('-');
        // Negated in unsigned arithmetic, because the lowest long long has no positive counterpart
        // and negating it directly would overflow.
        unsigned long long rest = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
        // Twenty digits hold any 64-bit unsigned value.
        char digits[20] = {};
        int count = 0;
        // Digits come out lowest first and are then written backwards: 305 is stored as 5, 0, 3.
        // The body runs before the test so that 0 still gives one digit.
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        while (count > 0) put(digits[--count]);
        return *this;
    }
    // Must be followed by exactly one value: a number, text, raw word or opened bracket. The comma
    // before a member is written here, so the value writes none.
    constexpr JsonWriter& key(const char* name) {
        comma();
        text(name).put(':');
        first_ = false;
        return *this;
    }
    constexpr JsonWriter& open(char bracket) {
        put(bracket);
        first_ = true;
        return *this;
    }
    // The closed object or array was itself a member or item of the one around it, so whatever
    // follows there needs a comma, even if the closed one was empty.
    constexpr JsonWriter& close(char bracket) {
        put(bracket);
        first_ = false;
        return *this;
    }
    // Before an array's item.
    constexpr JsonWriter& item() {
        comma();
        first_ = false;
        return *this;
    }

  private:
    constexpr void comma() {
        if (!first_) put(',');
    }
    // Every character passes through here, so the counting pass and the writing pass cannot
    // disagree on the length. No bound is checked: the array must have been sized by a counting
    // pass over the same steps.
    constexpr JsonWriter& put(char c) {
        if (out_ != nullptr) out_[size_] = c;
        ++size_;
        return *this;
    }

    char* out_;
    std::size_t size_ = 0;
    // True just after an opening bracket, when the next key or item takes no comma. One flag
    // serves all depths, with no stack, because open sets it and close clears it.
    bool first_ = true;
};

constexpr const char* part_name(v::WordPart part) {
    return part == v::WordPart::control  ? "control"
           : part == v::WordPart::opcode ? "opcode"
                                         : "length";
}

// Runs twice, once to count and once to write, so its output must depend on nothing but
// compile-time constants. A reader in another language finds values by these key names, so
// renaming one breaks that reader.
constexpr void write_vocabulary(JsonWriter& w) {
    w.open('{');
    w.key("board_ports").number(v::kBoardPorts);
    w.key("default_port_base").number(v::kDefaultPortBase);
    w.key("registers").open('[');
    for (const v::Register& r : v::kRegisters) {
        w.item().open('{');
        w.key("offset").number(r.offset);
        w.key("name").text(r.name);
        w.close('}');
    }
    w.close(']');
    w.key("constants").open('{');
    // Each name is typed as a string beside the constant itself: the value follows the header, but
    // a renamed or added constant needs its line changed here too.
    w.key("REG_STATUS").number(REG_STATUS);
    w.key("REG_RESET").number(REG_RESET);
    w.key("REG_RUN").number(REG_RUN);
    w.key("REG_WORD_BYTES").number(REG_WORD_BYTES);
    w.key("REG_TARGET").number(REG_TARGET);
    w.key("REG_LOAD_ADDRESS").number(REG_LOAD_ADDRESS);
    w.key("REG_DATA").number(REG_DATA);
    w.key("REG_LOAD_END").number(REG_LOAD_END);
    w.key("TARGET_INSTRUCTIONS").number(TARGET_INSTRUCTIONS);
    w.key("TARGET_FREQUENCY").number(TARGET_FREQUENCY);
    w.key("TARGET_PHASE_A").number(TARGET_PHASE_A);
    w.key("TARGET_PHASE_B").number(TARGET_PHASE_B);
    w.key("BOARD_ERR_INVALID_ARGUMENT").number(BOARD_ERR_INVALID_ARGUMENT);
    w.close('}');
    w.key("memories").open('[');
    for (const v::Memory& m : v::kMemories) {
        w.item().open('{');
        w.key("target").number(m.target);
        w.key("key").text(m.key);
        w.key("label").text(m.label);
        w.key("entry").text(m.entry);
        w.key("value_key").text(m.value_key);
        w.key("word_bytes").number(m.word_bytes);
        w.key("registers").number(m.registers);
        w.close('}');
    }
    w.close(']');
    w.key("instruction_fields").open('[');
    // The list holds pointers to the fields. low_bit and bits place a field within its word, while
    // low and high bound the accepted value, which for the operand is the value as stored.
    for (const v::InstructionField* f : v::kInstructionFields) {
        w.item().open('{');
        w.key("argument").text(f->argument);
        w.key("key").text(f->key);
        w.key("word").text(part_name(f->part));
        w.key("low_bit").number(f->bits.low);
        w.key("bits").number(f->bits.width);
        w.key("low").number(f->low);
        w.key("high").number(f->high);
        w.close('}');
    }
    w.close(']');
    w.key("operand_adjustments").open('[');
    for (const v::OperandAdjustment& a : v::kOperandAdjustments) {
        w.item().open('{');
        w.key("opcode").number(a.opcode);
        w.key("less").number(a.less);
        w.close('}');
    }
    w.close(']');
    w.key("cycles_beyond_count").number(v::kCyclesBeyondCount);
    w.key("trace").open('{');
    w.key("open").text(v::kTraceOpen);
    w.key("close").text(v::kTraceClose);
    w.key("write").text(v::kTraceWrite);
    w.key("read").text(v::kTraceRead);
    w.key("result_arrow").text(v::kTraceResultArrow);
    w.key("port_digits").number(v::kTracePortDigits);
    w.key("value_digits").number(v::kTraceValueDigits);
    w.close('}');
    w.key("result_codes").open('[');
    for (const v::ResultCode& r : v::kResultCodes) {
        w.item().open('{');
        w.key("symbol").text(r.symbol);
        w.key("value").number(r.value);
        // The from member is a set of bits, so one code may be marked as coming from several
        // sources.
        w.key("portio").raw((r.from & DDSPULSE_FROM_PORTIO) != 0 ? "true" : "false");
        w.key("simulator").raw((r.from & DDSPULSE_FROM_SIMULATOR) != 0 ? "true" : "false");
        w.key("library").raw((r.from & DDSPULSE_FROM_LIBRARY) != 0 ? "true" : "false");
        w.key("text").text(r.text);
        w.close('}');
    }
    w.close(']');
    w.close('}');
}

// The counting pass: a null buffer makes the writer store nothing. The result leaves out the
// terminating zero, which VocabularyText adds.
constexpr std::size_t vocabulary_size() {
    JsonWriter counter(nullptr);
    write_vocabulary(counter);
    return counter.size();
}

struct VocabularyText {
    char text[vocabulary_size() + 1];
};

constexpr VocabularyText vocabulary_text() {
    // Zero-filled first, so the one char beyond the written text is already the terminator.
    VocabularyText out{};
    JsonWriter writer(out.text);
    write_vocabulary(writer);
    return out;
}

// Being constexpr, this makes the compiler run both passes; the program holds the finished text
// and builds nothing at run time.
constexpr VocabularyText kVocabularyJson = vocabulary_text();

}  // namespace

// The text has static storage, so the caller must neither free nor modify it, and repeated calls
// return the same pointer.
extern "C" const char* ddspulse_vocabulary_json(void) {
    return kVocabularyJson.text;
}
