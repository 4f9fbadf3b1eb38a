// The C entry points: a trace or a program in, its report or diagram out through the caller's
// functions, nothing thrown across.
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "byte_source.h"
#include "ddspulse/board.h"
#include "ddspulse/decoder.h"
#include "ddspulse/program/check.h"
#include "decode_options.h"
#include "program_drawing.h"
#include "program_waveform.h"
#include "report_forms.h"
#include "svg_diagram.h"
#include "trace_decoding.h"

namespace ddspulse::inspect {
namespace {

// An output stream whose bytes go to the caller's function, a block at a time.
class CallerBuffer : public std::streambuf {
  public:
    // The block holds 65,536 bytes, and the caller's function runs when it is full or at a flush.
    // With no flush on the way, 70,000 bytes of output arrive as 65,536 and then 4,464.
    CallerBuffer(ddspulse_decoder_write write, void* context) : write_(write), context_(context) {
        setp(block_, block_ + sizeof block_);
    }
    // Stays true once set, so a refusal in the middle of the output is still known at its end.
    bool refused() const { return refused_; }

  protected:
    // The stream calls this when the block is full. The block goes out first, which empties it,
    // and then c takes the first place. An end-of-file c carries no byte and only asks for the
    // emptying.
    int_type overflow(int_type c) override {
        if (!pass_on()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        // Returning an end-of-file c unchanged would tell the stream that the write failed.
        return traits_type::not_eof(c);
    }
    int sync() override { return pass_on() ? 0 : -1; }

  private:
    bool pass_on() {
        // The length has to be taken before setp, which moves the write position back to the start
        // of the block.
        auto length = static_cast<std::size_t>(pptr() - pbase());
        setp(block_, block_ + sizeof block_);
        // After one refusal the caller's function is not called again: later output is dropped and
        // each attempt reports failure.
        if (refused_) return false;
        // A flush with nothing waiting makes no call. Any result other than 0 is a refusal.
        if (length > 0 && write_(context_, block_, length) != 0) refused_ = true;
        return !refused_;
    }

    ddspulse_decoder_write write_;
    void* context_;
    char block_[1 << 16];
    bool refused_ = false;
};

// Sends messages to the caller's message function, which may be NULL: the messages are then
// dropped and the caller has only the status. The function's own result is ignored, so it cannot
// stop a call.
class Messages {
  public:
    Messages(ddspulse_decoder_write write, void* context) : write_(write), context_(context) {}
    void tell(const std::string& message) const {
        if (write_ != nullptr) write_(context_, message.data(), message.size());
    }
    // Returns the status so that a check can tell its message and leave in one statement.
    int refuse(const std::string& message) const {
        tell(message);
        return DDSPULSE_DECODER_REFUSED;
    }

  private:
    ddspulse_decoder_write write_;
    void* context_;
};

// Carries a refusal out of option_texts, whose return value has no place for a message. It does
// not derive from std::exception, so guarded needs a handler of its own for it.
struct BadOption {
    std::string message;
};

// The names the options may have; `allowed` of them for this call.
// `form`, where allowed, is a waveform's.
OptionTexts option_texts(const char* const* options, const std::vector<std::string>& allowed,
                         std::optional<std::string>* form = nullptr) {
    OptionTexts texts;
    if (options == nullptr) return texts;
    // The options are a flat list of names and values that ends at a NULL name: {"from", "2",
    // "to", "5", NULL} gives from "2" and to "5". A name given twice keeps its last value.
    for (const char* const* at = options; *at != nullptr; at += 2) {
        std::string name = *at;
        std::string names;
        for (const std::string& a : allowed) names += (names.empty() ? "" : ", ") + a;
        bool known = false;
        for (const std::string& a : allowed) known = known || a == name;
        if (!known) throw BadOption{"\"" + name + "\" is not an option here: give " + names};
        // A list that ends right after a name is caught here, before a string is made from the
        // NULL and before the step of two would pass the list's end.
        if (at[1] == nullptr) throw BadOption{"option \"" + name + "\" has no value (NULL)"};
        std::string value = at[1];
        if (name == "clock-mhz") texts.clock_mhz = value;
        if (name == "port-base") texts.port_base = value;
        if (name == "from") texts.from = value;
        if (name == "to") texts.to = value;
        if (name == "axis") texts.axis = value;
        if (name == "form" && form != nullptr) *form = value;
    }
    return texts;
}

// The output, once it is all made: a write the caller refused refuses the call.
int finished(std::ostream& out, const CallerBuffer& buffer, const Messages& messages, int status) {
    // The stream's destructor does not flush, so the last, partly filled block reaches the caller
    // only here. The test has to follow the flush, because that last write may be the one refused.
    out.flush();
    if (buffer.refused() || !out) {
        return messages.refuse("the output was not taken: the caller's write function refused it");
    }
    return status;
}

// Checks the form and the options before it opens the file, and decodes the whole trace before it
// writes. A refusal in any of those steps therefore leaves the caller without a byte of output.
int decode_trace_path(const char* trace_path, const char* form, const char* const* options,
                      std::ostream& out, const CallerBuffer& buffer, const Messages& messages) {
    if (trace_path == nullptr) return messages.refuse("no trace was given (NULL)");
    std::string asked = form != nullptr ? form : "";
    bool svg = asked == "svg";
    // Here svg is kept apart from the report writers, so its writer is null and the code below has
    // to test svg before calling it. A NULL form is looked up as an empty name.
    ReportWriter writer = svg ? nullptr : report_writer(asked);
    if (!svg && writer == nullptr) {
        return messages.refuse("\"" + asked + "\" is not a form: give " + report_names() +
                               " or svg");
    }
    DecodeOptions o;
    OptionTexts texts = option_texts(options, {"clock-mhz", "port-base", "from", "to", "axis"});
    // Has to run before the test below, which looks for the clock that this stores in o.
    if (auto e = check_board_options(texts, o)) return messages.refuse(*e);
    if (const char* refusal = needs_clock(asked); refusal && !o.report.clock_mhz) {
        return messages.refuse(refusal);
    }
    // Runs whatever the form is, so a bad from, to or axis refuses a text report too.
    if (auto e = check_diagram_options(texts, o)) return messages.refuse(*e);
    // Told once the options have passed. It does not affect the status.
    if (auto warning = clock_warning(texts, o)) messages.tell(*warning);

    FileBytes file;
    if (auto reason = file.open(trace_path)) {
        return messages.refuse(std::string("cannot open the trace file \"") + trace_path +
                               "\": " + *reason);
    }
    o.report.trace_name = trace_path;
    BoardContents contents;
    if (auto refused = decode_trace_bytes(file, o.port_base, o.report.trace_name, contents)) {
        return messages.refuse(*refused);
    }
    if (svg) {
        write_svg_diagram(out, contents, o.report, o.diagram);
    } else {
        writer(out, contents, o.report);
    }
    // These lines go to the message function alone: the status below depends only on
    // contents.warnings.
    if (asked == "program") {
        for (const std::string& line : program_file_warnings(contents, o.report)) {
            messages.tell(line);
        }
    }
    int status = contents.warnings.empty() ? DDSPULSE_DECODER_DECODED : DDSPULSE_DECODER_WARNINGS;
    return finished(out, buffer, messages, status);
}

// A program's diagram or waveform, from its check alone.
enum class ProgramPicture { Svg, Vcd };

// Refuses bad arguments first, then checks the program and tells its problems, and draws only when
// the check has made a plan.
int picture_program(ProgramPicture picture, const char* text, std::size_t length,
                    const char* format, const char* source_name, const char* const* options,
                    std::ostream& out, const CallerBuffer& buffer, const Messages& messages) {
    if (text == nullptr) return messages.refuse("no program text was given (NULL)");
    std::string_view given(text, length);
    std::optional<program::Format> f = program::detect_format(given);
    // A format that is given replaces the detected one, whatever the text looks like.
    if (format != nullptr) {
        f = program::format_named(format);
        if (!f) {
            return messages.refuse(std::string("format \"") + format +
                                   "\": expected \"toml\", \"json\" or NULL");
        }
    }
    DecodeOptions o;
    std::vector<std::string> allowed = {"from", "to", "axis"};
    if (picture == ProgramPicture::Vcd) allowed = {"form"};
    std::optional<std::string> given_form;
    // A waveform's texts hold no range or axis, so this check accepts them. The call to
    // option_texts also fills given_form, which is why the form is read only afterwards.
    if (auto e = check_diagram_options(option_texts(options, allowed, &given_form), o)) {
        return messages.refuse(*e);
    }
    // A diagram does not accept the form option, so it gets the default here and passes the test
    // below.
    std::string form = given_form.value_or("vcd");
    if (form != "vcd" && form != "vcd-bits") {
        return messages.refuse("\"" + form + "\" is not a waveform's form: give vcd or vcd-bits");
    }
    std::string source = source_name != nullptr ? source_name : "program";
    program::Checked checked = program::read_and_check(given, *f);
    // A nonzero value is the signal's number. The call ends here without telling any problems
    // found so far.
    if (checked.stopped) {
        return messages.refuse(source + ": stopped by a stop request (signal " +
                               std::to_string(checked.stopped) + ") before its check ended");
    }
    // Problems are told before the plan is tested, because the refusal for a missing plan adds no
    // message of its own.
    for (const program::Problem& p : checked.problems.errors) {
        messages.tell(program::problem_message(p, source));
    }
    for (const program::Problem& p : checked.problems.warnings) {
        messages.tell(program::problem_message(p, source, true));
    }
    if (!checked.plan) return DDSPULSE_DECODER_REFUSED;
    if (picture == ProgramPicture::Svg) {
        // draw_plan fills the contents, report settings and names that the diagram writer then
        // reads, while the range and axis come from the caller's options.
        ProgramDrawing drawing;
        draw_plan(*checked.plan, source, drawing);
        write_svg_diagram(out, drawing.contents, drawing.report, o.diagram, &drawing.names);
    } else {
        write_program_vcd(out, *checked.plan, source,
                          form == "vcd" ? VcdVectors::Whole : VcdVectors::Bits);
    }
    // Warnings do not hold back the picture; they only change the status that comes with it.
    int status =
        checked.problems.warnings.empty() ? DDSPULSE_DECODER_DECODED : DDSPULSE_DECODER_WARNINGS;
    return finished(out, buffer, messages, status);
}

// Runs `call`; nothing escapes it.
template <class Call>
int guarded(const Messages& messages, Call call) {
    // The handlers build strings and call the caller's message function, and either may throw. The
    // outer try catches that, and also whatever the inner handlers do not match, and returns the
    // refusal without a message.
    try {
        try {
            return call();
        } catch (const BadOption& bad) {
            return messages.refuse(bad.message);
        } catch (const std::bad_alloc&) {
            // This handler has to stand before the one for std::exception, from which bad_alloc
            // derives.
            return messages.refuse("out of memory");
        } catch (const std::exception& e) {
            return messages.refuse(std::string("the decoder failed: ") + e.what());
        }
    } catch (...) {
        return DDSPULSE_DECODER_REFUSED;
    }
}

// Runs `made(out, buffer)` guarded, its output going to the caller's `write`.
template <class Made>
int with_output(Messages& messages, ddspulse_decoder_write write, void* context, Made made) {
    return guarded(messages, [&] {
        // Tested inside guarded because building and telling the refusal may itself throw.
        if (write == nullptr) return messages.refuse("no write function was given (NULL)");
        // Declared before the stream that points to it, so it is destroyed after the stream.
        CallerBuffer buffer(write, context);
        std::ostream out(&buffer);
        return made(out, buffer);
    });
}

// A program's picture, its output going to the caller's `write`.
int program_picture_call(ProgramPicture picture, const char* text, std::size_t length,
                         const char* format, const char* source_name, const char* const* options,
                         ddspulse_decoder_write write, void* write_context,
                         ddspulse_decoder_write message, void* message_context) {
    Messages messages(message, message_context);
    return with_output(messages, write, write_context,
                       [&](std::ostream& out, CallerBuffer& buffer) {
                           return picture_program(picture, text, length, format, source_name,
                                                  options, out, buffer, messages);
                       });
}

}  // namespace
}  // namespace ddspulse::inspect

using namespace ddspulse::inspect;

extern "C" {

// Gives the version number compiled into the library, for a caller to compare with its own
// header's.
int ddspulse_decoder_abi_version(void) {
    return DDSPULSE_VERSION_NUMBER;
}

// The message function may be NULL, but a NULL write function refuses the call.
int ddspulse_decoder_trace(const char* trace_path, const char* form, const char* const* options,
                           ddspulse_decoder_write write, void* write_context,
                           ddspulse_decoder_write message, void* message_context) {
    Messages messages(message, message_context);
    return with_output(
        messages, write, write_context, [&](std::ostream& out, CallerBuffer& buffer) {
            return decode_trace_path(trace_path, form, options, out, buffer, messages);
        });
}

// The text is taken by its length, not up to a NUL. A NULL source_name becomes "program" in the
// messages.
int ddspulse_decoder_program_svg(const char* text, std::size_t length, const char* format,
                                 const char* source_name, const char* const* options,
                                 ddspulse_decoder_write write, void* write_context,
                                 ddspulse_decoder_write message, void* message_context) {
    return program_picture_call(ProgramPicture::Svg, text, length, format, source_name, options,
                                write, write_context, message, message_context);
}

// Takes only the form option: vcd, the default, writes whole vectors and vcd-bits writes bits.
int ddspulse_decoder_program_vcd(const char* text, std::size_t length, const char* format,
                                 const char* source_name, const char* const* options,
                                 ddspulse_decoder_write write, void* write_context,
                                 ddspulse_decoder_write message, void* message_context) {
    return program_picture_call(ProgramPicture::Vcd, text, length, format, source_name, options,
                                write, write_context, message, message_context);
}

}  // extern "C"
