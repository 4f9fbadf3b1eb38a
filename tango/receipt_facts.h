// What the server learns from a load's receipt: whether the board holds the program, which one,
// and, when it does not, whether anything was written.
#ifndef DDSPULSE_TANGO_RECEIPT_FACTS_H
#define DDSPULSE_TANGO_RECEIPT_FACTS_H

#include <string>

namespace ddspulse::tango {

struct ReceiptFacts {
    bool ok = false;       // every write landed
    bool written = false;  // the load reached the board (it has steps beyond the driver's)
    std::string sha256;    // of the program text
    std::string failure;   // "instructions[3], write 57, result -5", empty without a failure
};

// From the receipt's JSON. A receipt of a load that succeeded is read only as far as its
// "sha256", before its instructions. A text that is not a receipt gives ok false and written
// true, as nothing can be said of the board then.
ReceiptFacts receipt_facts(const std::string& receipt);

}  // namespace ddspulse::tango

#endif
