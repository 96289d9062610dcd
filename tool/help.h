// The help of the tool, wrapped to the width of the terminal.
#pragma once

#include <memory>

namespace CLI {
class Formatter;
}

namespace vormik::tool {

// A formatter that wraps option and command descriptions at the width of
// the terminal on standard output (else $COLUMNS, else 80 columns).
std::shared_ptr<CLI::Formatter> WrappingFormatter();

}  // namespace vormik::tool
