#include "report_forms.h"

#include "json_report.h"
#include "listing.h"
#ifdef DDSPULSE_INSPECT_WRITES_PROGRAMS
#include "program_file.h"
#endif

namespace ddspulse::inspect {
namespace {

struct ReportForm {
    const char* name;
    ReportWriter write;
};
constexpr ReportForm kForms[] = {
    {"listing", write_listing},
    {"json", write_json_report},
#ifdef DDSPULSE_INSPECT_WRITES_PROGRAMS
    {"program", write_program_file},
#endif
};

}  // namespace

ReportWriter report_writer(const std::string& name) {
    for (const ReportForm& form : kForms) {
        if (name == form.name) return form.write;
    }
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
