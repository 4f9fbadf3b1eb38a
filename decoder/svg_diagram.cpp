/*
 * Draws a stretch of the instruction memory as an SVG picture: rows of boxes above on/off lanes,
 * value lanes and a time axis. drawn_instructions walks the program's timing first, keeping the
 * chosen instructions and the cycles of the whole program. SvgWriter's constructor then converts
 * lengths to the unit shown and has layout_diagram place the boxes, and write streams the document
 * from top to bottom. A box refers to its instruction by position in the drawn list, and
 * durations_ follows the same order.
 */
#include "svg_diagram.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

#include "diagram_layout.h"
#include "diagram_names.h"
#include "number_format.h"
#include "program_timing.h"
#include "utf8_length.h"

namespace ddspulse::inspect {
namespace {

// Lengths are in px. A row without flag lanes is 38 + 2 * 24 + 3 * 16 + 30 + 22 = 186 high. write
// sums these heights and draw_row steps through them, so a new band has to be entered in both.
constexpr double kLeft = 110;  // lane labels
constexpr double kRight = 40;
constexpr double kHeaderHeight = 58;
constexpr double kBoxBand = 38;
constexpr double kLaneHeight = 24;
constexpr double kValueLaneHeight = 16;  // frequency, phase A, phase B
constexpr int kValueLanes = 3;
constexpr double kLineHeight = 20;       // of the header's lines
constexpr double kCharacterWidth = 6.2;  // of 10 px text, for what fits in a box
constexpr double kAxisBand = 30;
constexpr double kRowGap = 22;
constexpr double kTickSpacing = 90;  // least px between labelled ticks

// One on/off trace: the text at its left, the colour of its line and filling, and the test that
// tells from an instruction's fields whether it is high.
struct Lane {
    std::string name;
    std::string colour;
    std::function<bool(const InstructionFields&)> high;
};

// Text as an SVG file may hold it: XML's five characters escaped, and a control character (XML
// allows none but tab, newline and return) or a byte that is not UTF-8 replaced by U+FFFD, so
// that a name or trace name of any bytes leaves a well-formed document.
std::string escape(const std::string& text) {
    std::string out;
    std::string_view rest = text;
    while (!rest.empty()) {
        char c = rest.front();
        std::size_t length = utf8_length(rest);
        // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as
        // control characters.
        bool control = static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
        if (length == 0 || control) {
            out += "\xEF\xBF\xBD";
            // Passing over a single byte lets decoding resume at the very next one, and keeps the
            // loop moving when the length found was 0.
            length = 1;
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else {
            out.append(rest.data(), length);
        }
        rest.remove_prefix(length);
    }
    return out;
}

// Coordinates with two decimals, enough for a screen and stable for tests.
std::string px(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The channel lanes come first and are there even if they stay low; a flag gets a lane only if a
// drawn instruction sets it. With flags 0x005 and 0x004 the OR is 0x005, so bits 0 and 2 get
// lanes.
std::vector<Lane> lanes(const std::vector<TimedInstruction>& drawn, const DiagramNames& names) {
    std::vector<Lane> list = {
        {"channel A", "#1f5fbf", [](const InstructionFields& f) { return f.channel_a; }},
        {"channel B", "#d0661c", [](const InstructionFields& f) { return f.channel_b; }}};
    int flags_set = 0;
    for (const TimedInstruction& i : drawn) flags_set |= i.fields.flags;
    for (int bit = 0; bit < 10; ++bit) {
        if ((flags_set >> bit & 1) == 0) continue;
        list.push_back({numbered("flag ", bit, name_of(names.flags, bit)), "#2e8b3e",
                        [bit](const InstructionFields& f) { return (f.flags >> bit & 1) != 0; }});
    }
    return list;
}

// The instructions the diagram draws: from `from` to `to`, or a bounded number from `from`.
struct DrawnInstructions {
    std::vector<TimedInstruction> list;
    std::size_t held;     // instructions in the memory
    std::uint64_t total;  // cycles of the whole program
};

// One ProgramTiming serves both the list and the total, so it moves forwards only: to the first
// instruction drawn, through those up to `last`, then to the end of the memory, where the elapsed
// cycles are the whole program's. With `from` 0 and no `to`, `last` is 0 + 1000 - 1 = 999.
DrawnInstructions drawn_instructions(const BoardContents& contents, const DiagramSettings& d) {
    DrawnInstructions drawn{{}, contents.instructions.size(), 0};
    std::size_t last = d.to ? *d.to : d.from + kDefaultDrawnInstructions - 1;
    ProgramTiming timing(contents);
    timing.skip_to(d.from);
    for (TimedInstruction i{}; timing.next(i);) {
        drawn.list.push_back(i);
        if (static_cast<std::size_t>(i.number) >= last) break;
    }
    timing.skip_to(drawn.held);
    drawn.total = timing.elapsed_cycles();
    return drawn;
}

class SvgWriter {
  public:
    // The writer keeps references to its arguments, except `diagram`, so they must outlive it.
    // Lanes are chosen from the whole drawn list, which gives each row the same ones.
    SvgWriter(std::ostream& out, const BoardContents& contents, const DrawnInstructions& drawn,
              const ReportSettings& settings, const DiagramSettings& diagram,
              const DiagramNames& names)
        : out_(out),
          contents_(contents),
          drawn_(drawn),
          settings_(settings),
          names_(names),
          lanes_(lanes(drawn.list, names)) {
        for (const TimedInstruction& i : drawn.list) durations_.push_back(time(i.fields.cycles));
        // The axis starts at the program time of the first drawn instruction, which is not 0 when
        // earlier ones are left out. An empty list has no front to ask.
        double start = drawn.list.empty() ? 0 : time(drawn.list.front().start_cycles);
        layout_ = layout_diagram(durations_, diagram.axis, start);
    }

    void write() {
        double row_height = kBoxBand + static_cast<double>(lanes_.size()) * kLaneHeight +
                            kValueLanes * kValueLaneHeight + kAxisBand + kRowGap;
        // Without rows the picture keeps the height of one, where the message below is written.
        double rows = static_cast<double>(std::max<std::size_t>(layout_.rows.size(), 1));
        double width = kLeft + kDiagramWidth + kRight;
        // The range note is a third header line and pushes the rows down by 20 px, from 58 to 78.
        double top = kHeaderHeight + (all_drawn() ? 0 : kLineHeight);
        double height = top + rows * row_height;
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << px(width) << "\" height=\""
             << px(height) << "\" viewBox=\"0 0 " << px(width) << ' ' << px(height)
             << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
             << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
        header();
        double y = top;
        for (const DiagramRow& row : layout_.rows) {
            draw_row(row, y);
            y += row_height;
        }
        if (layout_.rows.empty()) {
            text(kLeft, top + 20,
                 drawn_.held == 0 ? "No instructions were loaded."
                                  : "No instruction lies in the range asked for.",
                 "start");
        }
        out_ << "</svg>\n";
    }

  private:
    // True of an empty memory as well (0 == 0), which therefore gets no range note.
    bool all_drawn() const { return drawn_.list.size() == drawn_.held; }

    // Cycles pass through unchanged without a clock and become nanoseconds with one. unit() makes
    // the same choice, and the two must stay in step for the labels to be true.
    double time(std::uint64_t cycles) const {
        if (!settings_.clock_mhz) return static_cast<double>(cycles);
        return duration_ns(cycles, *settings_.clock_mhz);
    }
    const char* unit() const { return settings_.clock_mhz ? "ns" : "cycles"; }

    // `s` is escaped here, but `extra` goes out as it stands: it must be finished attributes with
    // a leading space.
    void text(double x, double y, const std::string& s, const char* anchor,
              const char* extra = "") {
        out_ << "<text x=\"" << px(x) << "\" y=\"" << px(y) << "\" text-anchor=\"" << anchor << "\""
             << extra << ">" << escape(s) << "</text>\n";
    }

    void header() {
        std::string total = decimal(time(drawn_.total)) + " " + unit();
        if (settings_.clock_mhz) {
            total += " (" + readable_duration(time(drawn_.total)) + ") at " +
                     decimal(*settings_.clock_mhz) + " MHz";
        }
        std::size_t n = drawn_.held;
        text(12, 22,
             "Instruction memory of " + settings_.trace_name + ": " + std::to_string(n) +
                 (n == 1 ? " instruction, " : " instructions, ") + total + ", in program order",
             "start", " font-size=\"14\" font-weight=\"bold\"");
        std::string axis = layout_.linear ? std::string("Time axis: linear, in ") + unit()
                                          : std::string("Time axis: per instruction, in ") +
                                                unit() + per_instruction_reason();
        if (!settings_.clock_mhz) axis += " (no --clock-mhz given)";
        text(12, 42, axis, "start", " class=\"axis-mode\"");
        if (!all_drawn()) text(12, 42 + kLineHeight, range_note(), "start", " class=\"range\"");
    }

    std::string per_instruction_reason() const {
        std::string same = ": every instruction is drawn at the same width, not to scale";
        switch (layout_.reason) {
            case PerInstructionReason::Asked:
                return same + " (--axis per-instruction)";
            case PerInstructionReason::NoTimeScale:
                return same + ", because their lengths give no time scale";
            default:
                return same +
                       ", because their lengths differ too much (--axis linear draws "
                       "them to scale)";
        }
    }

    std::string range_note() const {
        // This case has to return first: front() and back() below need an element, and held - 1
        // would wrap round for an empty memory.
        if (drawn_.list.empty()) {
            return "Drawn: none of the " + std::to_string(drawn_.held) +
                   " instructions lies in the range asked for (--from, --to)";
        }
        return "Drawn: instructions " + std::to_string(drawn_.list.front().number) + " to " +
               std::to_string(drawn_.list.back().number) + " of " + std::to_string(drawn_.held) +
               " (0 to " + std::to_string(drawn_.held - 1) +
               "); --from and --to choose the instructions drawn";
    }

    void draw_row(const DiagramRow& row, double top) {
        out_ << "<g class=\"row\">\n";
        for (const DiagramBox& box : row.boxes) draw_box(box, top);
        double lane_top = top + kBoxBand;
        for (const Lane& lane : lanes_) {
            draw_lane(row, lane, lane_top);
            lane_top += kLaneHeight;
        }
        // lane_top is now below the last on/off lane. With two lanes and `top` 58 it is 58 + 38 +
        // 48 = 144, so the phases start at 160 and 176 and the axis at 192.
        draw_value_lane(row, "frequency", lane_top, [this](const InstructionFields& f, bool full) {
            return frequency_text(f.frequency_register, full);
        });
        draw_value_lane(row, "phase A", lane_top + kValueLaneHeight,
                        [this](const InstructionFields& f, bool full) {
                            return phase_text('a', f.phase_a_register, full);
                        });
        draw_value_lane(row, "phase B", lane_top + 2 * kValueLaneHeight,
                        [this](const InstructionFields& f, bool full) {
                            return phase_text('b', f.phase_b_register, full);
                        });
        draw_axis(row, lane_top + kValueLanes * kValueLaneHeight);
        out_ << "</g>\n";
    }

    // Gives a pointer into the bank, or nullptr for a register past its end. A negative number
    // becomes a huge index in the cast and gives nullptr too.
    static const RegisterEntry* held_register(const std::vector<RegisterEntry>& bank, int reg) {
        auto index = static_cast<std::size_t>(reg);
        return index < bank.size() ? &bank[index] : nullptr;
    }

    // The frequency in MHz, or as the register's name where the value does not fit or has no
    // clock to be shown in; `full` adds what the register holds for the box's hover text.
    std::string frequency_text(int reg, bool full) const {
        std::string name = "f" + std::to_string(reg);
        std::string which = numbered("frequency register ", reg, name_of(names_.frequency, reg));
        const RegisterEntry* r = held_register(contents_.frequency, reg);
        // An unloaded register has no value to show, so the box gets its short name and the hover
        // text says why.
        if (r == nullptr) return full ? which + " (not loaded)" : name;
        if (!settings_.clock_mhz) {
            if (!full) return name;
            return which + ": " + decimal(fraction_of_clock(r->word)) + " of the clock";
        }
        std::string mhz = decimal(frequency_mhz(r->word, *settings_.clock_mhz)) + " MHz";
        return full ? which + ": " + mhz : mhz;
    }

    // `letter` is 'a' or 'b'. It picks the bank and its names, supplies the capital of the hover
    // text ('b' - 'a' + 'A' is 'B') and begins the short name, as in b2. A phase is an angle, so
    // no clock is needed here.
    std::string phase_text(char letter, int reg, bool full) const {
        bool bank_a = letter == 'a';
        std::string which =
            numbered(std::string("phase ") + static_cast<char>(letter - 'a' + 'A') + " register ",
                     reg, name_of(bank_a ? names_.phase_a : names_.phase_b, reg));
        const RegisterEntry* r = held_register(bank_a ? contents_.phase_a : contents_.phase_b, reg);
        if (r == nullptr) return full ? which + " (not loaded)" : letter + std::to_string(reg);
        std::string degrees = decimal(phase_degrees(r->word)) + "\u00b0";
        return full ? which + ": " + decimal(phase_degrees(r->word)) + " degrees" : degrees;
    }

    // One line of text per box; where the value does not fit the box, the register's name.
    template <typename Value>
    void draw_value_lane(const DiagramRow& row, const char* name, double top, Value value) {
        double baseline = top + kValueLaneHeight / 2 + 4;
        text(kLeft - 10, baseline, name, "end", " class=\"lane-label\" font-size=\"10\"");
        for (const DiagramBox& box : row.boxes) {
            const InstructionFields& f = drawn_.list[box.instruction].fields;
            // The value is tried first, then the short name, and a box too narrow for both stays
            // blank. "12.5 MHz" needs 8 * 6.2 + 4 = 53.6 px and "f3" needs 16.4, so a box of 30 px
            // shows f3.
            std::string shown = value(f, false);
            if (!fits(shown, box.width)) shown = short_name(name, f);
            if (!fits(shown, box.width)) continue;
            text(kLeft + box.x + box.width / 2, baseline, shown, "middle",
                 " class=\"value\" font-size=\"10\"");
        }
    }

    // `lane` must be one of the names draw_row passes; whatever is neither of the first two is
    // taken for phase B.
    static std::string short_name(const char* lane, const InstructionFields& f) {
        std::string which(lane);
        if (which == "frequency") return "f" + std::to_string(f.frequency_register);
        if (which == "phase A") return "a" + std::to_string(f.phase_a_register);
        return "b" + std::to_string(f.phase_b_register);
    }

    // A number and the name the program gives it, where it gives one.
    static std::string with_name(const std::string& number, const std::string& name) {
        return name.empty() ? number : number + " " + name;
    }
    // `named` where it fits in `width` and differs from `plain`, else `plain` as ever.
    static std::string with_name(const std::string& plain, const std::string& named, double width) {
        return named != plain && fits(named, width) ? named : plain;
    }

    // Estimates the width from the number of characters. UTF-8 continuation bytes (10xxxxxx) are
    // not counted, so a phase of 90 with its degree sign is 3 characters and needs 3 * 6.2 + 4 =
    // 22.6 px.
    static bool fits(const std::string& text, double width) {
        std::size_t characters = 0;
        for (char c : text) characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
        return static_cast<double>(characters) * kCharacterWidth + 4 <= width;
    }

    void draw_box(const DiagramBox& box, double top) {
        // box.instruction is a position in the drawn list, while i.number is the place in the
        // program and the key for names. When drawing starts at instruction 500, position 0 holds
        // number 500.
        const TimedInstruction& i = drawn_.list[box.instruction];
        double x = kLeft + box.x;
        double duration = durations_[box.instruction];
        const InstructionFields& f = i.fields;
        const std::string& label = name_of(names_.instructions, i.number);
        const std::string& opcode = name_of(names_.opcodes, f.opcode);
        // The hover text comes before the test of the width, so that even the narrowest box
        // carries its full details.
        out_ << "<g class=\"instruction-box\"><title>"
             << escape(numbered("instruction ", i.number, label)) << ", "
             << escape(numbered("opcode ", f.opcode, opcode)) << ", operand " << f.operand_given
             << ": " << decimal(duration) << ' ' << unit() << " from "
             << decimal(time(i.start_cycles)) << ' ' << unit() << "; "
             << escape(frequency_text(f.frequency_register, true)) << "; "
             << escape(phase_text('a', f.phase_a_register, true)) << "; "
             << escape(phase_text('b', f.phase_b_register, true)) << "</title>\n";
        out_ << "<rect class=\"instruction\" x=\"" << px(x) << "\" y=\"" << px(top + 2)
             << "\" width=\"" << px(box.width) << "\" height=\"" << px(kBoxBand - 6)
             << "\" fill=\"#eef1f6\" stroke=\"#556070\" stroke-width=\"1\"/>\n";
        if (box.width < kNarrowestBox) {  // a sliver on a linear axis: its hover text tells
            // The group is closed here too, because returning skips the closing tag at the end.
            out_ << "</g>\n";
            return;
        }
        double centre = x + box.width / 2;
        bool wide = box.width >= 110;
        std::string number = "#" + std::to_string(i.number);
        std::string op = "op " + std::to_string(f.opcode);
        // The inner call joins number and name; the outer one falls back to the bare number if the
        // joined text is too wide.
        std::string first = with_name(number, with_name(number, label), box.width);
        std::string second = with_name(op, with_name(op, opcode), box.width);
        if (wide) {
            std::string opcode_number = "  opcode " + std::to_string(f.opcode);
            // For instruction 3 "init" with opcode 7 "pulse", the named line has 23 characters and
            // needs 146.6 px. A box of 120 px therefore shows "#3  opcode 7". Both names appear or
            // neither does.
            first =
                with_name(number + opcode_number,
                          with_name(number, label) + with_name(opcode_number, opcode), box.width);
            // The opcode has moved to the first line of a wide box, which frees the second for the
            // length.
            second =
                settings_.clock_mhz ? readable_duration(duration) : decimal(duration) + " cycles";
        }
        text(centre, top + 16, first, "middle",
             wide ? " class=\"instruction-label\""
                  : " class=\"instruction-label\" font-size=\"10\"");
        text(centre, top + 30, second, "middle", " font-size=\"10\" fill=\"#444\"");
        out_ << "</g>\n";
    }

    void draw_lane(const DiagramRow& row, const Lane& lane, double top) {
        // SVG's y grows downwards, so the high level has the smaller y.
        double high_y = top + 5;
        double low_y = top + kLaneHeight - 5;
        text(kLeft - 10, top + kLaneHeight / 2 + 4, lane.name, "end", " class=\"lane-label\"");
        out_ << "<line x1=\"" << px(kLeft) << "\" y1=\"" << px(low_y) << "\" x2=\""
             << px(kLeft + kDiagramWidth) << "\" y2=\"" << px(low_y)
             << "\" stroke=\"#ddd\" stroke-width=\"1\"/>\n";
        std::string path;
        bool previous = false;
        for (std::size_t k = 0; k < row.boxes.size(); ++k) {
            const DiagramBox& box = row.boxes[k];
            bool high = lane.high(drawn_.list[box.instruction].fields);
            double x = kLeft + box.x;
            double y = high ? high_y : low_y;
            // The line starts with M at the first box's level; later boxes add a vertical step
            // only where the level changes. With `top` 0, a high box of 50 px and then a low one
            // of 30 px give "M110.00 5.00 H160.00 V19.00 H190.00".
            path += k == 0 ? "M" + px(x) + " " + px(y) : (high != previous ? " V" + px(y) : "");
            path += " H" + px(x + box.width);
            if (high) {
                out_ << "<rect class=\"high\" x=\"" << px(x) << "\" y=\"" << px(high_y)
                     << "\" width=\"" << px(box.width) << "\" height=\"" << px(low_y - high_y)
                     << "\" fill=\"" << lane.colour << "\" fill-opacity=\"0.18\"/>\n";
            }
            previous = high;
        }
        out_ << "<path class=\"lane\" data-lane=\"" << escape(lane.name) << "\" d=\"" << path
             << "\" fill=\"none\" stroke=\"" << lane.colour << "\" stroke-width=\"2\"/>\n";
    }

    void tick(double x, double top, const std::string& label) {
        out_ << "<line x1=\"" << px(x) << "\" y1=\"" << px(top) << "\" x2=\"" << px(x) << "\" y2=\""
             << px(top + 5) << "\" stroke=\"#333\"/>\n";
        // An empty label leaves just the mark, which boundary_ticks uses where labels would crowd.
        if (label.empty()) return;
        // Labels at the ends of a row stay inside it, clear of the lane labels.
        const char* anchor = x < kLeft + 30                   ? "start"
                             : x > kLeft + kDiagramWidth - 30 ? "end"
                                                              : "middle";
        text(x, top + 17, label, anchor, " class=\"tick-label\" font-size=\"10\"");
    }

    void draw_axis(const DiagramRow& row, double top) {
        // The row must hold at least one box, as its last box gives the length of the axis line.
        double row_width = row.boxes.back().x + row.boxes.back().width;
        out_ << "<g class=\"time-axis\">\n<line x1=\"" << px(kLeft) << "\" y1=\"" << px(top)
             << "\" x2=\"" << px(kLeft + row_width) << "\" y2=\"" << px(top)
             << "\" stroke=\"#333\"/>\n";
        text(kLeft - 10, top + 17, std::string("time, ") + unit(), "end", " font-size=\"10\"");
        if (layout_.linear) {
            linear_ticks(row, top);
        } else {
            boundary_ticks(row, top);
        }
        out_ << "</g>\n";
    }

    // Ticks at round times: 1, 2 or 5 times a power of ten, at least kTickSpacing apart. The
    // exponent is kept as a double, so that no scale can overflow a conversion to int.
    void linear_ticks(const DiagramRow& row, double top) {
        // The least time between ticks, in the axis unit: at 0.5 px per unit, 90 px are 180 units.
        // A scale of 0 makes this infinite, and the row is left without ticks.
        double least = kTickSpacing / layout_.px_per_unit;
        if (!std::isfinite(least) || least <= 0) return;
        double exponent = std::floor(std::log10(least));
        double power = std::pow(10.0, std::abs(exponent));
        double mantissa = 1;
        // Takes the first round step that is long enough. For 180 the power is 100 and 1 * 100 is
        // too short, so the step is 200; for 600 it takes the 10, giving 1000.
        for (double m : {1.0, 2.0, 5.0, 10.0}) {
            mantissa = m;
            if ((exponent >= 0 ? m * power : m / power) >= least) break;
        }
        auto value_of = [&](double k) {
            // Negative exponents divide by a whole power of ten, because 0.1 has no exact double:
            // 3 / 10 gives the double nearest 0.3, but 3 * 0.1 does not.
            return exponent >= 0 ? k * mantissa * power : k * mantissa / power;
        };
        double step = value_of(1);
        // The first round time at or after the row's start: with a step of 200 and a start of 450,
        // ceil(2.25) is 3 and the tick is at 600.
        double first = value_of(std::ceil(row.start / step));
        double last = first;
        // A row is at most kDiagramWidth wide, so this many ticks always suffice; the bound
        // also ends the loop where k is too large for ++k to change it.
        constexpr int kMostTicks = static_cast<int>(kDiagramWidth / kTickSpacing) + 2;
        double k = std::ceil(row.start / step);
        // The small factor on row.end keeps a tick that belongs exactly at the end when rounding
        // puts it just beyond.
        for (int n = 0; n < kMostTicks && value_of(k) <= row.end * (1 + 1e-12); ++n, ++k) {
            last = value_of(k);
            tick(kLeft + (last - row.start) * layout_.px_per_unit, top, decimal(last));
        }
        // The row's own start and end, where no round time is labelled near them.
        double room = kTickSpacing * 0.7 / layout_.px_per_unit;
        // At 0.5 px per unit `room` is 63 / 0.5 = 126 units. A row from 450 whose first tick is at
        // 600 has 150 free, so 450 is labelled too.
        if (first - row.start > room) tick(kLeft, top, decimal(row.start));
        if (row.end - last > room) {
            tick(kLeft + (row.end - row.start) * layout_.px_per_unit, top, decimal(row.end));
        }
    }

    // A tick at every boundary between instructions, labelled as often as there is room.
    void boundary_ticks(const DiagramRow& row, double top) {
        // On this axis all boxes have the same width, so the first one's places every tick.
        double width = row.boxes.front().width;
        std::size_t n = row.boxes.size();
        // The layout makes every box at least kNarrowestBox wide: `every` is 1 to 3.
        auto every =
            static_cast<std::size_t>(std::ceil(kTickSpacing / std::max(width, kNarrowestBox)));
        for (std::size_t k = 0; k <= n; ++k) {
            // n boxes have n + 1 boundaries. The last has no box after it, so it takes the end of
            // the last instruction instead of a start.
            const TimedInstruction& i = drawn_.list[row.boxes[k < n ? k : n - 1].instruction];
            std::uint64_t cycles = k < n ? i.start_cycles : i.start_cycles + i.fields.cycles;
            // The start is labelled, and so is the end if the row has at least `every` boxes;
            // labels between must leave `every` boxes before the end. With 10 boxes of 40 px,
            // `every` is ceil(90 / 40) = 3 and the labels stand at 0, 3, 6 and 10; 9 is too near
            // 10.
            bool labelled =
                k == 0 || (n >= every && (k == n || (k % every == 0 && n - k >= every)));
            tick(kLeft + static_cast<double>(k) * width, top,
                 labelled ? decimal(time(cycles)) : "");
        }
    }

    std::ostream& out_;
    const BoardContents& contents_;
    const DrawnInstructions& drawn_;
    const ReportSettings& settings_;
    const DiagramNames& names_;
    std::vector<Lane> lanes_;
    // The length of each entry of drawn_.list, in the unit that unit() names.
    std::vector<double> durations_;
    DiagramLayout layout_;
};

}  // namespace

void write_svg_diagram(std::ostream& out, const BoardContents& contents,
                       const ReportSettings& settings, const DiagramSettings& diagram,
                       const DiagramNames* names) {
    // Static, because the writer keeps a reference to the names; it stands in when the caller
    // passes none.
    static const DiagramNames kNoNames;
    DrawnInstructions drawn = drawn_instructions(contents, diagram);
    SvgWriter(out, contents, drawn, settings, diagram, names ? *names : kNoNames).write();
}

}  // namespace ddspulse::inspect
