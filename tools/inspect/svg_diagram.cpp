/*
 * Draws the instruction memory as rows of boxes, with signal lanes and a time axis below each row.
 * The entry point times the program, then SvgWriter turns cycles into durations, has them laid out
 * in rows, and streams the document from top to bottom. Durations, tick labels and the layout
 * share one unit, ns with a clock and cycles without. The layout also decides the kind of axis:
 * round times on a linear scale, or instruction boundaries where widths say nothing about length.
 */
#include "svg_diagram.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "diagram_layout.h"
#include "number_format.h"
#include "program_timing.h"

namespace ddspulse::inspect {
namespace {

constexpr double kLeft = 110;  // lane labels
constexpr double kRight = 40;
constexpr double kHeaderHeight = 58;
// A row stacks the box band, one lane height per lane, the axis band and the gap: with channels A
// and B alone, 38 + 2 * 24 + 30 + 22 = 138 px.
constexpr double kBoxBand = 38;
constexpr double kLaneHeight = 24;
constexpr double kAxisBand = 30;
constexpr double kRowGap = 22;
constexpr double kTickSpacing = 90;  // least px between labelled ticks

// One signal line of the diagram; `high` tells from an instruction's fields whether the signal is
// up for the whole of that instruction.
struct Lane {
    std::string name;
    std::string colour;
    std::function<bool(const InstructionFields&)> high;
};

// Text such as the trace name comes from outside and would break the markup if it held these
// characters. Working one character at a time keeps the '&' of an entity just written from being
// escaped again.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Coordinates with two decimals, enough for a screen and stable for tests.
std::string px(double value) {
    char text[32];
    // A longer result is cut to fit the buffer, not written past it.
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// The two channels have lanes even when they stay low; a flag has one only if some instruction
// sets it. Flags 0x001 and 0x004 combine to 0x005, which adds lanes for flag 0 and flag 2.
std::vector<Lane> lanes(const ProgramTiming& program) {
    std::vector<Lane> list = {
        {"channel A", "#1f5fbf", [](const InstructionFields& f) { return f.channel_a; }},
        {"channel B", "#d0661c", [](const InstructionFields& f) { return f.channel_b; }}};
    int flags_set = 0;
    for (const TimedInstruction& i : program.instructions) flags_set |= i.fields.flags;
    for (int bit = 0; bit < 10; ++bit) {
        if ((flags_set >> bit & 1) == 0) continue;
        // `bit` is captured by value because the lane outlives the loop variable.
        list.push_back({"flag " + std::to_string(bit), "#2e8b3e",
                        [bit](const InstructionFields& f) { return (f.flags >> bit & 1) != 0; }});
    }
    return list;
}

// Holds references to the stream, the program and the settings, so all three must outlive it. The
// constructor prepares everything that depends on the program; write() then only draws.
class SvgWriter {
  public:
    SvgWriter(std::ostream& out, const ProgramTiming& program, const ReportSettings& settings)
        : out_(out), program_(program), settings_(settings), lanes_(lanes(program)) {
        // One duration per instruction in program order, so that a box's instruction index fits
        // both this list and the program. The layout needs the list complete.
        for (const TimedInstruction& i : program.instructions) {
            durations_.push_back(time(i.fields.cycles));
        }
        layout_ = layout_diagram(durations_);
    }

    void write() {
        double row_height =
            kBoxBand + static_cast<double>(lanes_.size()) * kLaneHeight + kAxisBand + kRowGap;
        // An empty program still gets the height of one row, where the message below is placed.
        double rows = static_cast<double>(std::max<std::size_t>(layout_.rows.size(), 1));
        double width = kLeft + kDiagramWidth + kRight;
        double height = kHeaderHeight + rows * row_height;
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << px(width) << "\" height=\""
             << px(height) << "\" viewBox=\"0 0 " << px(width) << ' ' << px(height)
             << "\" font-family=\"sans-serif\" font-size=\"11\">\n"
             << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
        header();
        double y = kHeaderHeight;
        for (const DiagramRow& row : layout_.rows) {
            draw_row(row, y);
            y += row_height;
        }
        if (layout_.rows.empty()) {
            text(kLeft, kHeaderHeight + 20, "No instructions were loaded.", "start");
        }
        out_ << "</svg>\n";
    }

  private:
    // Every time shown goes through here, which keeps the numbers in step with what unit() prints
    // beside them.
    double time(std::uint64_t cycles) const {
        if (!settings_.clock_mhz) return static_cast<double>(cycles);
        return duration_ns(cycles, *settings_.clock_mhz);
    }
    const char* unit() const { return settings_.clock_mhz ? "ns" : "cycles"; }

    void text(double x, double y, const std::string& s, const char* anchor,
              const char* extra = "") {
        out_ << "<text x=\"" << px(x) << "\" y=\"" << px(y) << "\" text-anchor=\"" << anchor << "\""
             << extra << ">" << escape(s) << "</text>\n";
    }

    void header() {
        std::string total = decimal(time(program_.total_cycles)) + " " + unit();
        // With a clock the total appears twice, exact in ns and in a readable unit: "1500 ns (1.5
        // us)".
        if (settings_.clock_mhz) {
            total += " (" + readable_duration(time(program_.total_cycles)) + ") at " +
                     decimal(*settings_.clock_mhz) + " MHz";
        }
        std::size_t n = program_.instructions.size();
        text(12, 22,
             "Instruction memory of " + settings_.trace_name + ": " + std::to_string(n) +
                 (n == 1 ? " instruction, " : " instructions, ") + total + ", in program order",
             "start", " font-size=\"14\" font-weight=\"bold\"");
        // The reader is told which scale applies, since box widths can be compared as times only
        // on the linear one.
        std::string axis =
            layout_.linear ? std::string("Time axis: linear, in ") + unit()
                           : std::string("Time axis: per instruction, in ") + unit() +
                                 ": every instruction is drawn at the same width, not to scale, "
                                 "because their lengths differ too much";
        if (!settings_.clock_mhz) axis += " (no --clock-mhz given)";
        text(12, 42, axis, "start", " class=\"axis-mode\"");
    }

    // Works downwards from `top`: the boxes, then the lanes, each moving lane_top on by its
    // height, so that the axis lands just below the last lane.
    void draw_row(const DiagramRow& row, double top) {
        out_ << "<g class=\"row\">\n";
        for (const DiagramBox& box : row.boxes) draw_box(box, top);
        double lane_top = top + kBoxBand;
        for (const Lane& lane : lanes_) {
            draw_lane(row, lane, lane_top);
            lane_top += kLaneHeight;
        }
        draw_axis(row, lane_top);
        out_ << "</g>\n";
    }

    void draw_box(const DiagramBox& box, double top) {
        const TimedInstruction& i = program_.instructions[box.instruction];
        double x = kLeft + box.x;
        double duration = durations_[box.instruction];
        // A title element inside a group is what SVG viewers show as its tooltip, so the full
        // details stay available even for a box too narrow to print them.
        out_ << "<g class=\"instruction-box\"><title>instruction " << i.number << ", opcode "
             << i.fields.opcode << ", operand " << i.fields.operand_given << ": "
             << decimal(duration) << ' ' << unit() << " from " << decimal(time(i.start_cycles))
             << ' ' << unit() << "</title>\n";
        // The rectangle runs from top + 2 to top + 34, which leaves 4 px before the first lane.
        out_ << "<rect class=\"instruction\" x=\"" << px(x) << "\" y=\"" << px(top + 2)
             << "\" width=\"" << px(box.width) << "\" height=\"" << px(kBoxBand - 6)
             << "\" fill=\"#eef1f6\" stroke=\"#556070\" stroke-width=\"1\"/>\n";
        double centre = x + box.width / 2;
        // A narrow box has room for "#3" over "op 0" only; from 110 px on it shows "#3  opcode 0"
        // over the duration.
        bool wide = box.width >= 110;
        std::string first = "#" + std::to_string(i.number);
        std::string second = "op " + std::to_string(i.fields.opcode);
        if (wide) {
            first += "  opcode " + std::to_string(i.fields.opcode);
            second =
                settings_.clock_mhz ? readable_duration(duration) : decimal(duration) + " cycles";
        }
        text(centre, top + 16, first, "middle",
             wide ? " class=\"instruction-label\""
                  : " class=\"instruction-label\" font-size=\"10\"");
        text(centre, top + 30, second, "middle", " font-size=\"10\" fill=\"#444\"");
        out_ << "</g>\n";
    }

    // Draws the signal as a single path across the row, with a vertical stroke only where the
    // level changes. For 50 px boxes that are high, high and low, with top at 0, the path is
    // "M110.00 5.00 H160.00 H210.00 V19.00 H260.00".
    void draw_lane(const DiagramRow& row, const Lane& lane, double top) {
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
            bool high = lane.high(program_.instructions[box.instruction].fields);
            double x = kLeft + box.x;
            double y = high ? high_y : low_y;
            // The first box moves to its own level, so `previous` counts only from the second box
            // on and nothing carries over from the row before.
            path += k == 0 ? "M" + px(x) + " " + px(y) : (high != previous ? " V" + px(y) : "");
            path += " H" + px(x + box.width);
            if (high) {
                // The shading is written during the loop and the path after it: SVG paints in
                // document order, so the line stays on top.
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
        // An unlabelled tick keeps its mark, so boundaries remain visible where their times would
        // not fit.
        if (label.empty()) return;
        // Labels at the ends of a row stay inside it, clear of the lane labels.
        const char* anchor = x < kLeft + 30                   ? "start"
                             : x > kLeft + kDiagramWidth - 30 ? "end"
                                                              : "middle";
        text(x, top + 17, label, anchor, " class=\"tick-label\" font-size=\"10\"");
    }

    // The axis ends at the right edge of the last box, so a row that is not full has a shorter
    // axis. The row must hold at least one box.
    void draw_axis(const DiagramRow& row, double top) {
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
        // The least step in time units. At 2 px per unit it is 45: the exponent is 1, the steps 10
        // and 20 are too small, and 50 is taken, which puts ticks 100 px apart.
        double least = kTickSpacing / layout_.px_per_unit;
        // The logarithm below needs a positive, finite number; without one the row keeps its axis
        // line but gets no ticks.
        if (!std::isfinite(least) || least <= 0) return;
        double exponent = std::floor(std::log10(least));
        // Negative exponents divide by a positive power, because 0.1 has no exact double: 3 * 0.1
        // would be labelled 0.30000000000000004, while 3 / 10 gives 0.3.
        double power = std::pow(10.0, std::abs(exponent));
        double mantissa = 1;
        for (double m : {1.0, 2.0, 5.0, 10.0}) {
            // Set before the test, so that 10 remains if rounding makes even the last candidate
            // fall short.
            mantissa = m;
            if ((exponent >= 0 ? m * power : m / power) >= least) break;
        }
        auto value_of = [&](double k) {
            return exponent >= 0 ? k * mantissa * power : k * mantissa / power;
        };
        double step = value_of(1);
        // The first multiple of the step at or after the row's start: with a step of 50, a row
        // from 120 begins its ticks at 150.
        double first = value_of(std::ceil(row.start / step));
        double last = first;
        // A row is at most kDiagramWidth wide, so this many ticks always suffice; the bound
        // also ends the loop where k is too large for ++k to change it.
        constexpr int kMostTicks = static_cast<int>(kDiagramWidth / kTickSpacing) + 2;
        double k = std::ceil(row.start / step);
        // Each time is worked out from k, not by adding steps, so rounding errors do not pile up.
        // The small tolerance keeps a tick that falls on the row's end but is rounded just above
        // it.
        for (int n = 0; n < kMostTicks && value_of(k) <= row.end * (1 + 1e-12); ++n, ++k) {
            last = value_of(k);
            tick(kLeft + (last - row.start) * layout_.px_per_unit, top, decimal(last));
        }
        // The row's own start and end, where no round time is labelled near them.
        double room = kTickSpacing * 0.7 / layout_.px_per_unit;
        if (first - row.start > room) tick(kLeft, top, decimal(row.start));
        if (row.end - last > room) {
            tick(kLeft + (row.end - row.start) * layout_.px_per_unit, top, decimal(row.end));
        }
    }

    // A tick at every boundary between instructions, labelled as often as there is room.
    void boundary_ticks(const DiagramRow& row, double top) {
        // In this mode the boxes are equally wide, so the first one's width places all the
        // boundaries.
        double width = row.boxes.front().width;
        std::size_t n = row.boxes.size();
        // The layout makes every box at least kNarrowestBox wide: `every` is 1 to 3.
        auto every =
            static_cast<std::size_t>(std::ceil(kTickSpacing / std::max(width, kNarrowestBox)));
        // n boxes have n + 1 boundaries; the last has no box starting there, so its time is the
        // last instruction's start plus its length.
        for (std::size_t k = 0; k <= n; ++k) {
            const TimedInstruction& i =
                program_.instructions[row.boxes[k < n ? k : n - 1].instruction];
            std::uint64_t cycles = k < n ? i.start_cycles : i.start_cycles + i.fields.cycles;
            // The start is labelled in any case, the end if the row has at least `every` boxes,
            // and a boundary between them only if it is clear of the end. With `every` at 3 and 7
            // boxes, that labels 0, 3 and 7, but not 6.
            bool labelled =
                k == 0 || (n >= every && (k == n || (k % every == 0 && n - k >= every)));
            tick(kLeft + static_cast<double>(k) * width, top,
                 labelled ? decimal(time(cycles)) : "");
        }
    }

    std::ostream& out_;
    const ProgramTiming& program_;
    const ReportSettings& settings_;
    std::vector<Lane> lanes_;
    // Same order and length as program_.instructions, in the unit of unit().
    std::vector<double> durations_;
    DiagramLayout layout_;
};

}  // namespace

void write_svg_diagram(std::ostream& out, const BoardContents& contents,
                       const ReportSettings& settings) {
    // Kept in a named variable because the writer refers to it until write() returns.
    ProgramTiming program = program_timing(contents);
    SvgWriter(out, program, settings).write();
}

}  // namespace ddspulse::inspect
