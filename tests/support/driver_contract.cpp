/*
 * Runs the shared table of call sequences against whichever driver the test program links. Each
 * row is a list of steps; the test makes them in order, from its own thread or from one helper
 * thread, and compares results, standard error and what reached the board with what the row and
 * the driver's adapter expect. SetUp prepares the driver before the helper thread exists, and
 * TearDown closes it from both threads before the adapter cleans up. The helper lives for the
 * whole row because the driver distinguishes the thread that opened it from others.
 */
#include "driver_contract.h"

#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kxiodrv_portio.h"

namespace driver_contract {

// The one place where a Call becomes a driver call. Both the test's thread and the helper thread
// come through here, so the driver sees the caller's real thread.
int make(const Call& call) {
    switch (call.op) {
        case Op::open:
            return InitMorvix();
        case Op::close:
            return CloseMorvix();
        case Op::out:
            return kx_outp(call.port, call.value);
        case Op::in:
            return kx_inp(call.port);
    }
    // Reached only for an Op value outside the four enumerators, since every case above returns.
    return 0;
}

namespace {

// Short names keep each table row readable, one step to a line.
constexpr int kNotOpen = KXIODRV_PORTIO_NOT_OPEN;
constexpr int kOutside = KXIODRV_PORTIO_OUTSIDE_BOARD;
constexpr int kBadBase = KXIODRV_PORTIO_BAD_PORT_BASE;
constexpr int kNotAByte = KXIODRV_PORTIO_NOT_A_BYTE;
constexpr int kOtherThread = KXIODRV_PORTIO_OTHER_THREAD;
constexpr Thread kOther = Thread::other;

// Each port refused both ways, for a write and for a read.
std::vector<Step> outside(std::vector<PortAddress> ports) {
    // Two steps for each port, the write first: six ports give twelve steps, all expected to
    // return kOutside.
    std::vector<Step> steps;
    for (PortAddress port : ports) {
        steps.push_back({out(port, 0x01), kOutside});
        steps.push_back({in(port), kOutside});
    }
    return steps;
}

// Flattens lists of steps into one, in order. A braced list cannot take in the steps of outside()
// directly, so rows that use it are put together here.
std::vector<Step> joined(std::vector<std::vector<Step>> parts) {
    std::vector<Step> steps;
    for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// Both are constant expressions, so they are ready before any dynamic initialization, even if
// rows() is first called during another source file's start-up.
const Step kOpen = {open_call(), 0};
const Step kClose = {close_call(), 0};

}  // namespace

// Built once, on the first call, and then shared by reference.
const std::vector<Row>& rows() {
    // In a row, the steps' results are those of a strict driver; an adapter may expect others
    // through expected_result. A row that ends after its fourth value leaves advised null. The
    // advised text is searched for within the line, so it may stop early, but it must fit the
    // first refusal: in PortsOutsideTheBoard that is the write to 0x33f, one below 0x340. The edge
    // rows use the same arithmetic: base 65528 is 0xfff8, and its eighth port, 0xfff8 + 7, is
    // 0xffff, the last 16-bit port.
    static const std::vector<Row> table = {
        {"CallsBeforeOpen",
         nullptr,
         {{out(0x340, 0x01), kNotOpen},
          {out(0x348, 0x00), kNotOpen},
          {out(0x340, 256), kNotOpen},
          {in(0x340), kNotOpen},
          {close_call(), kNotOpen}},
         nullptr,
         "kx_outp: the driver is not open, open it first with InitMorvix"},
        {"CallsAfterClose",
         nullptr,
         {kOpen,
          kClose,
          {out(0x341, 0x02), kNotOpen},
          {in(0x341), kNotOpen},
          {close_call(), kNotOpen}},
         nullptr,
         "kx_outp: the driver is not open, open it first with InitMorvix"},
        {"OpenTwiceThenCloseTwice",
         nullptr,
         {kOpen, kOpen, {out(0x340, 0x00), 0}, kClose, {close_call(), kNotOpen}},
         nullptr,
         "CloseMorvix: the driver is not open, open it first with InitMorvix"},
        {"ReopensAfterClose",
         nullptr,
         {kOpen, kClose, kOpen, {out(0x347, 0x09), 0}, kClose},
         nullptr},
        {"WritesInCallOrder",
         nullptr,
         {kOpen,
          {out(0x340, 0x00), 0},
          {out(0x342, 0x04), 0},
          {out(0x343, 0x01), 0},
          {out(0x344, 0x00), 0},
          {out(0x346, 0xff), 0},
          {out(0x346, 0x00), 0},
          {out(0x341, 0x80), 0},
          {out(0x347, 0x00), 0},
          {out(0x345, 0x7f), 0},
          {out(0x346, 0x10), 0},
          kClose},
         nullptr},
        {"ValuesOutsideAByte",
         nullptr,
         {kOpen,
          {out(0x346, 256), kNotAByte},
          {out(0x346, 0x140), kNotAByte},
          {out(0x346, -1), kNotAByte},
          {out(0x346, INT_MIN), kNotAByte},
          {out(0x346, INT_MAX), kNotAByte},
          {out(0x346, 0xff), 0},
          {out(0x346, 0x00), 0},
          kClose},
         nullptr},
        {"PortsOutsideTheBoard", nullptr,
         joined({{kOpen},
                 outside({0x33f, 0x348, 0x0000, 0x0040, 0x1340, 0xffff}),
                 {{out(0x347, 0x01), 0}, {in(0x340), 0}, kClose}}),
         nullptr,
         "kx_outp to port 0x33f: not one of the board's eight ports 0x340-0x347 (-2): the driver "
         "is at port base 0x340, which KXIODRV_PORT_BASE sets (0x340 when unset); set "
         "KXIODRV_PORT_BASE to the board's port base before InitMorvix, or give the library the "
         "driver's base with board_set_port_base(0x340)"},
        {"PortCheckedBeforeValue",
         nullptr,
         {kOpen, {out(0x348, 256), kOutside}, kClose},
         nullptr,
         "kx_outp to port 0x348: not one of the board's eight ports 0x340-0x347 (-2)"},
        {"BoardAtThePortBaseSetting", "0x300",
         joined({{kOpen, {out(0x300, 0x5a), 0}, {out(0x307, 0xa5), 0}},
                 outside({0x340, 0x2ff, 0x308}),
                 {kClose}}),
         nullptr,
         "kx_outp to port 0x340: not one of the board's eight ports 0x300-0x307 (-2): the driver "
         "is at port base 0x300"},
        {"BoardAtPortZero", "0",
         joined({{kOpen, {out(0x0000, 0x5a), 0}, {out(0x0007, 0xa5), 0}},
                 outside({0x0008, 0xffff, 0xfff8}),
                 {kClose}}),
         nullptr, "kx_outp to port 0x8: not one of the board's eight ports 0x0-0x7 (-2)"},
        {"BoardAtTheTopOfThePortSpace", "65528",
         joined({{kOpen, {out(0xfff8, 0x5a), 0}, {out(0xffff, 0xa5), 0}},
                 outside({0xfff7, 0x0000, 0x0007}),
                 {kClose}}),
         nullptr, "kx_outp to port 0xfff7: not one of the board's eight ports 0xfff8-0xffff (-2)"},
        {"RejectedPortBaseWithALeadingZero",
         "0340",
         {{open_call(), kBadBase},
          {out(0x340, 0x01), kNotOpen},
          {in(0x340), kNotOpen},
          {close_call(), kNotOpen}},
         "KXIODRV_PORT_BASE=\"0340\""},
        {"RejectedPortBaseNotANumber",
         "0x34g",
         {{open_call(), kBadBase}, {out(0x340, 0x01), kNotOpen}, {close_call(), kNotOpen}},
         "KXIODRV_PORT_BASE=\"0x34g\""},
        {"AnotherThreadIsRefusedWhileTheOpenerIsServed",
         nullptr,
         {kOpen,
          {out(0x340, 0x11), kOtherThread, kOther},
          {out(0x347, 0x22), kOtherThread, kOther},
          {in(0x340), kOtherThread, kOther},
          {open_call(), kOtherThread, kOther},
          {close_call(), kOtherThread, kOther},
          {out(0x341, 0x22), 0},
          kClose},
         nullptr},
        {"AnotherThreadBeforeAnOpenIsToldItIsNotOpen",
         nullptr,
         {{out(0x340, 0x11), kNotOpen, kOther},
          {in(0x340), kNotOpen, kOther},
          {close_call(), kNotOpen, kOther}},
         nullptr,
         "kx_outp: the driver is not open, open it first with InitMorvix"},
        {"AfterACloseAnotherThreadMayOpenAndOnlyItIsServed",
         nullptr,
         {kOpen,
          kClose,
          {open_call(), 0, kOther},
          {out(0x341, 0x44), 0, kOther},
          {out(0x341, 0x55), kOtherThread},
          {open_call(), kOtherThread},
          {close_call(), 0, kOther},
          {out(0x341, 0x66), kNotOpen}},
         nullptr,
         "kx_outp: the driver is not open, open it first with InitMorvix"},
    };
    return table;
}

// A thread that makes the calls it is handed, one at a time, until it is destroyed: the same
// thread for every call, as a driver that serves its opener alone needs.
class CallThread {
  public:
    CallThread() : thread_([this] { serve(); }) {}

    ~CallThread() {
        {
            // The lock is given up before the join: serve() has to take the mutex again to leave
            // its wait, so joining while holding it would never end.
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Hands over one call and blocks until its result is back, which keeps the steps of the two
    // threads in strict order. There is a single slot for the call and one for the result, so only
    // one thread may use this at a time.
    int make(const Call& call) {
        std::unique_lock<std::mutex> lock(mutex_);
        call_ = call;
        pending_ = true;
        changed_.notify_all();
        // The wait releases the mutex, which lets serve() run. The predicate guards against
        // spurious wake-ups and against a result that came before the wait began.
        changed_.wait(lock, [this] { return !pending_; });
        return result_;
    }

  private:
    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return pending_ || stopping_; });
            // A pending call is served even when stopping has been asked for; the thread ends only
            // once none is left.
            if (!pending_) return;
            // The qualified name matters: a plain make would find the member above, which would
            // lock the mutex this thread already holds.
            result_ = driver_contract::make(call_);
            pending_ = false;
            changed_.notify_all();
        }
    }

    // Guards the call, the result and both flags. One condition variable serves both directions,
    // and each side checks its own predicate.
    std::mutex mutex_;
    std::condition_variable changed_;
    Call call_ = {};
    int result_ = 0;
    bool pending_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: it starts serving at once
};

void DriverContract::SetUp() {
    const auto& [make_driver, row] = GetParam();
    driver_ = make_driver();
    // The port base has to be in place before any step opens the driver.
    driver_->set_up(row.port_base);
    other_ = std::make_unique<CallThread>();
}

void DriverContract::TearDown() {
    // Whichever thread opened, the next row finds the driver closed.
    if (other_) other_->make(close_call());
    // Joins the helper thread, so no call from it can overlap the close below.
    other_.reset();
    // Covers a row in which the test's own thread opened. The results of both closes are ignored,
    // as at least one may be refused.
    CloseMorvix();
    if (driver_) driver_->tear_down();
}

// GoogleTest accepts only letters, digits and underscores in these names, so a new row's name must
// keep to them.
std::string row_name(const ::testing::TestParamInfo<DriverContract::ParamType>& info) {
    return std::get<1>(info.param).name;
}

TEST_P(DriverContract, GivesEachCallTheRowsResult) {
    const Row& row = std::get<1>(GetParam());
    ::testing::internal::CaptureStderr();
    std::vector<Step> made;
    for (const Step& step : row.steps) {
        Step done = step;
        // Only the result is replaced; call and thread stay as the row has them, so the adapter
        // can tell which steps took effect.
        done.result = step.thread == Thread::test ? make(step.call) : other_->make(step.call);
        made.push_back(done);
    }
    std::string err = ::testing::internal::GetCapturedStderr();

    // Whole sequences are compared at once, so that a failure prints every result beside its
    // neighbours.
    std::vector<int> results;
    std::vector<int> expected;
    for (std::size_t i = 0; i < made.size(); ++i) {
        results.push_back(made[i].result);
        expected.push_back(driver_->expected_result(row, row.steps[i]));
    }
    EXPECT_EQ(results, expected);
    // A reported line is expected from every driver, an advised one only from a driver that
    // advises; otherwise standard error must stay empty.
    const char* line = row.reported ? row.reported : driver_->advises() ? row.advised : nullptr;
    if (line == nullptr) {
        EXPECT_EQ(err, "");
    } else {
        // The first line feed must also be the last character. With empty output both sides equal
        // npos, so the search below is what catches a missing line.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;
        EXPECT_NE(err.find(line), std::string::npos) << err;
    }
    driver_->expect_board_saw(row, made);
}

}  // namespace driver_contract
