// The three exports that keep their documents in buffers of their own:
// their file work and its in-memory twin.
#pragma once

#include <cstdint>

#include "vormik.hpp"

namespace vormik {

std::int32_t CheckColSpanFile(const char* input, const char* output);
Output CheckColSpanMemory(Bytes document);

// Always 0; the first file receives the union.
std::int32_t UnionHtmlFiles(const char* first, const char* second);
Output UnionHtmlMemory(Bytes first, Bytes second);

std::int32_t CheckOfficeAppFile(const char* path);
std::int32_t CheckOfficeAppMemory(Bytes document);

}  // namespace vormik
