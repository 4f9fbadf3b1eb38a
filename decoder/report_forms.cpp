/*
 * Answers questions about report formats from one table: who writes a report, whether it needs a
 * clock, and what the names are. An entry added to kForms is thereby known to all three functions,
 * in table order.
 */
#include "report_forms.h"

#include "json_report.h"
#include "listing.h"
#include "vcd_waveform.h"
#ifdef DDSPULSE_INSPECT_WRITES_PROGRAMS
#include "program_file.h"
#endif

namespace ddspulse::inspect {
namespace {

struct ReportForm {
    const char* name;
    ReportWriter write;
    const char* without_clock;  // the refusal without --clock-mhz, or nullptr
};
constexpr ReportForm kForms[] = {
    {"listing", write_listing, nullptr},
    {"json", write_json_report, nullptr},
#ifdef DDSPULSE_INSPECT_WRITES_PROGRAMS
    {"program", write_program_file,
     "--format program needs --clock-mhz: a program gives its frequencies in MHz and its "
     "lengths in ns"},
#endif
    {"vcd", write_vcd_with_vectors,
     "--format vcd needs --clock-mhz: a waveform's times are in seconds and its frequencies in "
     "MHz"},
    {"vcd-bits", write_vcd_in_bits,
     "--format vcd-bits needs --clock-mhz: a waveform's times are in seconds and its "
     "frequencies in MHz"},
};

}  // namespace

ReportWriter report_writer(const std::string& name) {
    for (const ReportForm& form : kForms) {
        if (name == form.name) return form.write;
    }
    // An unknown name ends here, after exact, case-sensitive comparison.
    return nullptr;
}

const char* needs_clock(const std::string& name) {
    for (const ReportForm& form : kForms) {
        if (name == form.name) return form.without_clock;
    }
    // An unknown name gives the same nullptr as a report that needs no clock, so only
    // report_writer tells the two apart.
    return nullptr;
}

std::string report_names() {
    std::string names;
    for (const ReportForm& form : kForms) {
        names += std::string(names.empty() ? "" : ", ") + form.name;
    }
    return names;
}

}  // namespace ddspulse::inspect
