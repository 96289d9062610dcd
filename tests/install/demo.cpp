// A C++ host of the installed library: removes the marquee tags of argv[1]
// in memory through vormik.hpp, writes them to argv[2], and prints the
// export's value and the character set of the same bytes.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "vormik.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<std::uint8_t> page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) return 2;
  const vormik::Output out = vormik::DeleteMarqueeTag(page);
  if (!out.written) return 1;
  std::ofstream result(argv[2], std::ios::binary);
  result.write(reinterpret_cast<const char*>(out.bytes.data()), static_cast<std::streamsize>(out.bytes.size()));
  result.close();
  if (!result) return 1;
  std::printf("marquee %d charset %d\n", static_cast<int>(out.value), static_cast<int>(vormik::GetCharset(page)));
  return 0;
}
