// The rewrite of a document's declared encoding names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vormik {

// doc[0..n) with the encoding name of its XML declaration and that of its
// first meta charset (where the guess reads them) replaced by `name`. A
// document without either comes out as it is; nothing is inserted.
std::vector<std::uint8_t> RewriteDeclaredNames(const std::uint8_t* doc, std::size_t n, std::string_view name);

// For a page whose head the declaration check cannot find (no "<head>"
// tag): doc[0..n) with `block` inserted behind its first "<html" tag (else
// behind a leading "<!DOCTYPE"), when it has one and declares no encoding;
// else the page as it is.
std::vector<std::uint8_t> DeclareBehindHtmlTag(const std::uint8_t* doc, std::size_t n, std::string_view block);

}  // namespace vormik
