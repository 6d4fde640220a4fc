#pragma once
// The bound of a test's wait for something that happens at once when all goes well: a window
// shown and active, a posted event handled, a fake's answer, bytes reaching a fake device. No
// load comes near it, and it costs nothing unless what is waited for never comes (then the test
// fails after it instead of hanging).

namespace testsupport {

constexpr int kWaitMs = 60000;

}  // namespace testsupport
