// Runs a piece of a test without the power to write files that are not
// writable to it: as root (who may write any file) the piece runs in a child
// process under the unprivileged user 65534; otherwise in this process.
#pragma once

#include <functional>

namespace vormik::testing {

// The piece's result, in 0..255; -1 when the child could not be run.
int RunUnprivileged(const std::function<int()>& piece);

}  // namespace vormik::testing
