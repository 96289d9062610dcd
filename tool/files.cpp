#include "tool/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <mutex>
#include <new>
#include <regex>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include "tool/commands.h"

namespace vormik::tool {

extern const char kPageNameTable[];

namespace fs = std::filesystem;

namespace {

std::string Cause(int error) { return std::strerror(error); }

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.modified = st.st_mtim;
  id.known = true;
  return id;
}

// ---- which names are pages -----------------------------------------------------

struct PageNameRule {
  std::set<std::string> pages, charsets, never;
  std::regex language;
};

const PageNameRule& PageNames() {
  static const PageNameRule rule = [] {
    PageNameRule r;
    std::istringstream table{std::string(kPageNameTable)};
    for (std::string line; std::getline(table, line);) {
      std::istringstream words(line);
      std::string key;
      if (!(words >> key) || key[0] == '#') continue;
      std::set<std::string>* set = key == "page" ? &r.pages : key == "charset" ? &r.charsets : key == "never" ? &r.never : nullptr;
      for (std::string word; words >> word;) {
        if (set != nullptr) set->insert(word);
        if (key == "language") r.language = std::regex(word, std::regex::ECMAScript);
      }
    }
    return r;
  }();
  return rule;
}

// ---- globs ------------------------------------------------------------------------

std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (begin <= path.size()) {
    const std::size_t slash = std::min(path.find('/', begin), path.size());
    if (slash > begin && path.compare(begin, slash - begin, ".") != 0) parts.push_back(path.substr(begin, slash - begin));
    begin = slash + 1;
  }
  return parts;
}

// Segment by segment; "**" stands for any number of segments, none included.
bool MatchSegments(const std::vector<std::string>& glob, std::size_t g, const std::vector<std::string>& path,
                   std::size_t p) {
  if (g == glob.size()) return p == path.size();
  if (glob[g] == "**") {
    for (std::size_t skip = p; skip <= path.size(); ++skip)
      if (MatchSegments(glob, g + 1, path, skip)) return true;
    return false;
  }
  return p < path.size() && fnmatch(glob[g].c_str(), path[p].c_str(), 0) == 0 &&
         MatchSegments(glob, g + 1, path, p + 1);
}

bool GlobMatches(const std::string& glob, const std::string& relative) {
  if (glob.find('/') == std::string::npos)
    return fnmatch(glob.c_str(), fs::path(relative).filename().c_str(), 0) == 0;
  return MatchSegments(Segments(glob), 0, Segments(relative), 0);
}

bool MatchesAny(const std::vector<std::string>& globs, const std::string& relative) {
  return std::any_of(globs.begin(), globs.end(), [&](const std::string& g) { return GlobMatches(g, relative); });
}

// ---- gathering ------------------------------------------------------------------

// Under an output folder a named file keeps its whole path: relative below
// the current folder as it was given, else absolute without its leading
// '/' (as tar stores it).
std::string WholePath(const std::string& path) {
  fs::path normal = fs::path(path).lexically_normal();
  if (normal.empty() || (normal.is_relative() && *normal.begin() == "..")) {
    std::error_code error;
    normal = fs::absolute(path, error).lexically_normal();
  }
  std::string text = normal.generic_string();
  text.erase(0, text.find_first_not_of('/'));
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

struct Walk {
  const InputOptions& options;
  FileIdentity out_dir;
  std::vector<InputFile>& files;

  bool Takes(const std::string& relative) const {
    const bool by_name = !options.include_only && IsPageName(relative.substr(relative.rfind('/') + 1));
    return (by_name || MatchesAny(options.include, relative)) && !MatchesAny(options.exclude, relative);
  }

  // `folder` is the path as found, `under` its path below the walked root
  // (empty for the root), `prefix` what goes before it under an output folder.
  // `spread`: the first level below with several folders walks them on
  // threads of their own (a batch waits for the whole list before its first
  // file); below that level a thread walks its folders alone.
  void Folder(const std::string& folder, const std::string& under, const std::string& prefix, bool spread) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
      files.push_back({folder, "", 0, {}, "cannot read the folder: " + Cause(errno)});
      return;
    }
    // Each name with the type the listing gives (DT_UNKNOWN where the
    // filesystem gives none).
    std::vector<std::pair<std::string, unsigned char>> names;
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.emplace_back(entry->d_name, entry->d_type);
      errno = 0;
    }
    const int cause = errno;
    if (cause != 0) files.push_back({folder, "", 0, {}, "cannot read the folder: " + Cause(cause)});
    std::sort(names.begin(), names.end());
    const auto path_of = [&](const std::string& name) { return folder.back() == '/' ? folder + name : folder + "/" + name; };
    const auto relative_of = [&](const std::string& name) { return under.empty() ? name : under + "/" + name; };
    // A regular file by the listing costs one look, from the open folder (a
    // name to resolve, not a whole path), and none when the walk does not
    // take its name. Folders and links come after the folder is closed, so
    // that a deep tree holds one folder open at a time; the order does not
    // matter, as the list is sorted by path when the walk ends.
    std::vector<std::string> rest;
    for (const auto& [name, type] : names) {
      if (type != DT_REG) {
        rest.push_back(name);
        continue;
      }
      const std::string relative = relative_of(name);
      struct stat st{};
      if (Takes(relative) && fstatat(dirfd(dir), name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode))
        Take(path_of(name), relative, prefix, st);
    }
    closedir(dir);
    std::vector<std::pair<std::string, std::string>> folders;  // path, relative
    for (const auto& name : rest) {
      const std::string path = path_of(name);
      const std::string relative = relative_of(name);
      struct stat link_st{}, st{};
      if (lstat(path.c_str(), &link_st) != 0) continue;  // gone since the listing
      if (S_ISDIR(link_st.st_mode)) {
        // Links to folders are not followed (no loops); the output folder is left out.
        if (!IdentityOf(link_st).SameFile(out_dir)) folders.emplace_back(path, relative);
        continue;
      }
      // A link to a file is taken as the file: the same file found twice is
      // taken once, by its first path.
      if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && Takes(relative)) Take(path, relative, prefix, st);
    }
    if (!spread || folders.size() < 2 || options.threads < 2) {
      for (const auto& [path, relative] : folders) Folder(path, relative, prefix, spread);
      return;
    }
    const auto threads = static_cast<unsigned>(std::min<std::size_t>(folders.size(), options.threads));
    std::atomic<std::size_t> next{0};
    const auto walk_folders = [&] {
      std::vector<InputFile> found;
      Walk walk{options, out_dir, found};
      for (std::size_t k; (k = next++) < folders.size();) walk.Folder(folders[k].first, folders[k].second, prefix, false);
      return found;
    };
    // This thread walks too, and alone when no other thread can be started.
    std::vector<std::future<std::vector<InputFile>>> walks;
    try {
      for (unsigned t = 1; t < threads; ++t) walks.push_back(std::async(std::launch::async, walk_folders));
    } catch (const std::system_error&) {
    }
    std::vector<std::vector<InputFile>> found;
    std::exception_ptr failure;
    try {
      found.push_back(walk_folders());
    } catch (...) {
      failure = std::current_exception();
    }
    // Every walk is waited for before a failure of one goes on.
    for (auto& w : walks) {
      try {
        found.push_back(w.get());
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
    for (auto& part : found) files.insert(files.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  }

  void Take(const std::string& path, const std::string& relative, const std::string& prefix, const struct stat& st) {
    files.push_back({path, prefix.empty() ? relative : prefix + "/" + relative, static_cast<std::uint64_t>(st.st_size),
                     IdentityOf(st), {}});
  }
};

void AddPath(const std::string& path, const Walk& walk_template, bool several, std::vector<InputFile>& files) {
  if (path == "-") {
    files.push_back({path, "stdin.html", 0, {}, {}});
    return;
  }
  // A named file that cannot be looked at stays in the list: its read fails
  // and is reported with the other files' outcomes.
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    const bool known = stat(path.c_str(), &st) == 0;
    files.push_back({path, WholePath(path), known ? static_cast<std::uint64_t>(st.st_size) : 0,
                     known ? IdentityOf(st) : FileIdentity{}, {}});
    return;
  }
  if (!walk_template.options.recursive) throw UsageError(path + " is a folder (give -r to work on the pages in it)");
  if (IdentityOf(st).SameFile(walk_template.out_dir))
    throw UsageError(path + " is the output folder: its pages would replace themselves (give --in-place for that)");
  Walk walk{walk_template.options, walk_template.out_dir, files};
  walk.Folder(path, "", several ? WholePath(path) : std::string(), true);
}

std::vector<std::string> ReadList(const std::string& list, bool null_separated) {
  std::ifstream file;
  if (list != "-") {
    file.open(list, std::ios::binary);
    if (!file) throw UsageError("--files-from: cannot read " + list + ": " + Cause(errno));
  }
  std::istream& in = list == "-" ? std::cin : file;
  std::vector<std::string> paths;
  for (std::string line; std::getline(in, line, null_separated ? '\0' : '\n');) {
    if (!null_separated && !line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.push_back(line);
  }
  return paths;
}

// The K-th (from 1) of N contiguous slices of the sorted list: slices differ
// in size by one at most and depend on nothing but the list.
void KeepShard(const std::string& shard, std::vector<InputFile>& files) {
  const auto slash = shard.find('/');
  std::uint64_t k = 0, n = 0;
  const char* text = shard.data();
  const bool parsed = slash != std::string::npos &&
                      std::from_chars(text, text + slash, k).ptr == text + slash &&
                      std::from_chars(text + slash + 1, text + shard.size(), n).ptr == text + shard.size();
  if (!parsed || n == 0 || k == 0 || k > n) throw UsageError("--shard: give K/N with 1 <= K <= N, like 2/8");
  const std::uint64_t count = files.size();
  const auto first = static_cast<std::ptrdiff_t>((k - 1) * count / n);
  const auto last = static_cast<std::ptrdiff_t>(k * count / n);
  files.erase(files.begin() + last, files.end());
  files.erase(files.begin(), files.begin() + first);
}

// ---- writing -------------------------------------------------------------------

// Temporary outputs are named ".~vormik." and ten random letters and digits:
// short, so that a name of 255 bytes can be replaced, unguessable, and a
// name that no page has, so that a later run can recognise one left behind.
constexpr char kTemporaryPrefix[] = ".~vormik.";
constexpr std::size_t kTemporaryRandom = 10;

bool IsTemporaryName(const std::string& name) {
  const std::size_t prefix = sizeof kTemporaryPrefix - 1;
  return name.size() == prefix + kTemporaryRandom && name.compare(0, prefix, kTemporaryPrefix) == 0 &&
         std::all_of(name.begin() + prefix, name.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

std::string TemporaryName() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[kTemporaryRandom];
  std::size_t got = 0;
  while (got < sizeof random) {
    const ssize_t n = getrandom(random + got, sizeof random - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string name = kTemporaryPrefix;
  for (const unsigned char r : random) name += kAlphabet[r % (sizeof kAlphabet - 1)];
  return name;
}

// A temporary file whose writer is gone: the lock that every writer holds on
// its temporary file is free, and the file is older than any creation that
// has not taken its lock yet.
constexpr std::time_t kStaleSeconds = 10;

// Removes, once per folder and run, the temporary files of this user that
// an earlier run left behind (killed while it wrote).
void RemoveStaleTemporaries(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> cleaned;
  {
    std::lock_guard lock(mutex);
    if (!cleaned.insert(folder).second) return;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryName(entry->d_name)) continue;
    const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st{};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        st.st_mtime + kStaleSeconds < std::time(nullptr) && flock(fd, LOCK_EX | LOCK_NB) == 0) {
      struct stat named{};
      // Still the file that was locked under that name.
      if (fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == st.st_ino &&
          named.st_dev == st.st_dev)
        unlinkat(dir_fd, entry->d_name, 0);
    }
    close(fd);
  }
  closedir(dir);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// A name of the process's own descriptors (/dev/stdout, /proc/self/fd/1):
// what it reaches is what the descriptor has open, not the file its link
// text names.
bool IsDescriptorName(const std::string& path) {
  return path.starts_with("/proc/") || path.starts_with("/dev/fd/") || path == "/dev/stdout" ||
         path == "/dev/stderr";
}

// The name that a chain of symbolic links ends at (the path itself when it
// is no link); the last one may name nothing yet. Empty when the chain goes
// through a descriptor's name.
std::optional<std::string> FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (IsDescriptorName(path)) return std::string();
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 256, '\0');
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) == target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : (fs::path(path).parent_path() / target).string();
  }
  errno = ELOOP;
  return std::nullopt;
}

// Writes straight into what `path` opens: a device, a FIFO, a socket, or a
// file reached through a name that cannot be replaced (a descriptor's link).
std::optional<std::string> WriteDirect(const std::string& path, std::span<const std::uint8_t> bytes, bool cut) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (cut ? O_TRUNC : 0));
  if (fd < 0) return "cannot write " + path + ": " + Cause(errno);
  bool ok = WriteAll(fd, bytes);
  int cause = errno;
  if (close(fd) != 0 && ok) ok = false, cause = errno;
  if (!ok) return "cannot write " + path + ": " + Cause(cause);
  return std::nullopt;
}

// Writes a new file in the folder of `target` and renames it over `target`.
// `old` is the file replaced, when there is one.
std::optional<std::string> WriteReplacing(const std::string& path, const std::string& target, const struct stat* old,
                                          std::span<const std::uint8_t> bytes, const OutputRules& rules) {
  fs::path folder = fs::path(target).parent_path();
  if (folder.empty()) folder = ".";
  RemoveStaleTemporaries(folder.string());
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : 0666;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = (folder / TemporaryName()).string();
    // Created with the old file's permission bits (the umask can only narrow
    // them), so that no other user can read a private page meanwhile.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode & 0777);
    if (fd < 0 && errno != EEXIST) return "cannot write " + path + ": " + Cause(errno);
  }
  if (fd < 0) return "cannot write " + path + ": no free temporary name";
  flock(fd, LOCK_EX);  // held while the file is written: a later run leaves it alone meanwhile
  std::string failure;
  auto fail = [&](const std::string& what) {
    if (failure.empty()) failure = what;
  };
  if (old != nullptr) {
    struct stat made{};
    if (fstat(fd, &made) == 0 && (made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
        fchown(fd, old->st_uid, old->st_gid) != 0)
      fail("cannot keep the owner and group of " + target + ": " + Cause(errno) + " (left as it is)");
    // After the owner: a change of owner clears the set-user-ID bits.
    if (failure.empty() && fchmod(fd, mode) != 0) fail("cannot keep the mode of " + target + ": " + Cause(errno));
  }
  if (failure.empty() && !WriteAll(fd, bytes)) fail("cannot write " + path + ": " + Cause(errno));
  // In place the old file is the only copy: the new one is on the disk before
  // it goes. (An output that replaces an old output can be made again.)
  if (failure.empty() && old != nullptr && rules.in_place && fdatasync(fd) != 0)
    fail("cannot write " + path + ": " + Cause(errno));
  if (close(fd) != 0) fail("cannot write " + path + ": " + Cause(errno));
  if (failure.empty() && rules.in_place && rules.input != nullptr) {
    struct stat now{};
    const FileIdentity& was = *rules.input;
    if (stat(target.c_str(), &now) != 0 || now.st_dev != was.device || now.st_ino != was.inode ||
        now.st_size != was.size || now.st_mtim.tv_sec != was.modified.tv_sec ||
        now.st_mtim.tv_nsec != was.modified.tv_nsec)
      fail("changed during the run: left as it is, without the filter's result");
  }
  if (failure.empty() && std::rename(temporary.c_str(), target.c_str()) != 0)
    fail("cannot write " + path + ": " + Cause(errno));
  if (failure.empty()) return std::nullopt;
  unlink(temporary.c_str());
  return failure;
}

}  // namespace

bool IsPageName(const std::string& name) {
  const PageNameRule& rule = PageNames();
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // The extensions from the last one back: variant tags, then a page extension.
  for (std::size_t end = lower.size(); end > 0;) {
    const std::size_t dot = lower.rfind('.', end - 1);
    if (dot == std::string::npos || dot == 0) return false;
    const std::string extension = lower.substr(dot + 1, end - dot - 1);
    if (rule.pages.count(extension) != 0) return true;
    const bool variant = rule.never.count(extension) == 0 &&
                         (rule.charsets.count(extension) != 0 || std::regex_match(extension, rule.language));
    if (!variant) return false;
    end = dot;
  }
  return false;
}

std::vector<InputFile> GatherInputs(const InputOptions& options) {
  std::vector<std::string> paths = options.paths;
  if (!options.files_from.empty()) {
    const auto listed = ReadList(options.files_from, options.null_separated);
    paths.insert(paths.end(), listed.begin(), listed.end());
  }
  FileIdentity out_dir;
  struct stat st{};
  if (!options.out_dir.empty() && stat(options.out_dir.c_str(), &st) == 0) out_dir = IdentityOf(st);
  std::vector<InputFile> files;
  const Walk walk{options, out_dir, files};
  for (const auto& path : paths) AddPath(path, walk, paths.size() > 1, files);
  std::stable_sort(files.begin(), files.end(), [](const InputFile& a, const InputFile& b) { return a.path < b.path; });
  // One entry per file: by device and inode where the path could be looked
  // at, else by the path.
  std::set<std::pair<dev_t, ino_t>> seen;
  std::set<std::string> seen_paths;
  std::erase_if(files, [&](const InputFile& f) {
    if (f.identity.known) return !seen.insert({f.identity.device, f.identity.inode}).second;
    return !seen_paths.insert(f.path + '\n' + f.error).second;
  });
  if (!options.shard.empty()) KeepShard(options.shard, files);
  return files;
}

namespace {

// Opens an input: without blocking, so that a FIFO with no writer does not
// hang the batch. Standard input ("-") may be any file; any other path must
// be a regular file of at most kLargestInput bytes.
std::optional<std::string> OpenInput(const std::string& path, int* fd, struct stat& st) {
  const bool standard_input = path == "-";
  *fd = standard_input ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (*fd < 0) return "cannot read: " + Cause(errno);
  std::optional<std::string> failure;
  if (fstat(*fd, &st) != 0) {
    failure = "cannot read: " + Cause(errno);
  } else if (!standard_input && !S_ISREG(st.st_mode)) {
    failure = S_ISDIR(st.st_mode) ? "cannot read: it is a folder"
                                  : "cannot read: not a regular file (a FIFO, device or socket is left alone)";
  } else if (static_cast<std::uint64_t>(st.st_size) > kLargestInput) {
    failure = "too large: " + std::to_string(st.st_size) + " bytes, and the filters take at most " +
              std::to_string(kLargestInput);
  }
  return failure;
}

}  // namespace

std::optional<std::string> OpenRegularInput(const std::string& path, int* fd, FileIdentity* identity) {
  *fd = -1;
  if (path == "-") return "cannot read: standard input is read where it stands";
  struct stat st{};
  std::optional<std::string> failure = OpenInput(path, fd, st);
  if (failure) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
    return failure;
  }
  if (identity != nullptr) *identity = IdentityOf(st);
  return std::nullopt;
}

FileBeside CompareWithFile(int fd, const FileIdentity& identity, std::uint64_t read_length,
                           std::span<const std::uint8_t> bytes, bool compare) {
  std::array<std::uint8_t, std::size_t{1} << 16> block;
  const auto read_at = [&](std::uint64_t at, std::size_t want) {
    for (;;) {
      const ssize_t n = pread(fd, block.data(), want, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  };
  if (!identity.known || static_cast<std::uint64_t>(identity.size) != read_length) return FileBeside::kNotAsRead;
  bool same = bytes.size() == read_length;
  if (compare && same) {
    for (std::uint64_t at = 0; at < read_length;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), read_length - at));
      const ssize_t n = read_at(at, want);
      if (n <= 0) return FileBeside::kNotAsRead;
      if (std::memcmp(block.data(), bytes.data() + at, static_cast<std::size_t>(n)) != 0) {
        same = false;
        break;
      }
      at += static_cast<std::uint64_t>(n);
    }
  }
  // Nothing behind the bytes read, and the file as it was when opened.
  if (read_at(read_length, 1) != 0) return FileBeside::kNotAsRead;
  struct stat st{};
  if (fstat(fd, &st) != 0) return FileBeside::kNotAsRead;
  if (st.st_size != identity.size || st.st_mtim.tv_sec != identity.modified.tv_sec ||
      st.st_mtim.tv_nsec != identity.modified.tv_nsec)
    return FileBeside::kNotAsRead;
  return same && compare ? FileBeside::kSame : FileBeside::kDiffers;
}

std::optional<std::string> ReadWhole(const std::string& path, ReadBytes& bytes, FileIdentity* identity) {
  bytes.clear();
  const bool standard_input = path == "-";
  int fd = -1;
  struct stat st{};
  std::optional<std::string> failure = OpenInput(path, &fd, st);
  if (fd < 0) return failure;
  if (!failure) {
    try {
      // A regular file in one read sized from its size, and one byte more to
      // see its end; a file longer than its size says (a growing file, one of
      // /proc) and standard input from a pipe go on in blocks until their end.
      const bool sized = S_ISREG(st.st_mode);
      const auto expected = static_cast<std::size_t>(st.st_size);
      bytes.resize(sized ? expected + 1 : std::size_t{1} << 16);
      std::size_t got = 0;
      for (;;) {
        if (got == bytes.size()) {
          if (bytes.size() > kLargestInput) {
            failure = "too large: more than " + std::to_string(kLargestInput) + " bytes";
            break;
          }
          bytes.resize(std::max<std::size_t>(bytes.size() * 2, std::size_t{1} << 16));
        }
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          failure = "cannot read: " + Cause(errno);
          break;
        }
        if (n == 0) {
          if (sized && got < expected)
            failure = "cannot read: the file shrank while it was read (" + std::to_string(got) + " of " +
                      std::to_string(expected) + " bytes)";
          break;
        }
        got += static_cast<std::size_t>(n);
      }
      bytes.resize(got);
    } catch (const std::bad_alloc&) {
      failure = "not enough memory to read its " + std::to_string(st.st_size) + " bytes";
    }
  }
  if (!standard_input) close(fd);
  if (failure) {
    bytes.clear();
    bytes.shrink_to_fit();
    return failure;
  }
  if (identity != nullptr) *identity = IdentityOf(st);
  return std::nullopt;
}

std::optional<std::string> WriteOutput(const std::string& path, std::span<const std::uint8_t> bytes,
                                       const OutputRules& rules) {
  if (path == "-") {
    if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) || std::fflush(stdout) != 0)
      return "cannot write to standard output: " + Cause(errno);
    return std::nullopt;
  }
  struct stat reached{};
  const bool exists = stat(path.c_str(), &reached) == 0;
  if (!exists && errno != ENOENT) return "cannot write " + path + ": " + Cause(errno);
  if (exists) {
    if (rules.input != nullptr && !rules.in_place && IdentityOf(reached).SameFile(*rules.input))
      return "the output " + path + " is the input itself: refused (give --in-place to replace a file by its result)";
    if (S_ISDIR(reached.st_mode)) return "cannot write " + path + ": it is a folder";
    if (S_ISCHR(reached.st_mode) || S_ISFIFO(reached.st_mode) || S_ISSOCK(reached.st_mode))
      return WriteDirect(path, bytes, false);
    if (!S_ISREG(reached.st_mode)) return "cannot write " + path + ": not a regular file";
  }
  struct stat standard_output{};
  if (exists && fstat(STDOUT_FILENO, &standard_output) == 0 && standard_output.st_dev == reached.st_dev &&
      standard_output.st_ino == reached.st_ino)
    return WriteOutput("-", bytes, rules);
  const auto target = FollowLinks(path);
  if (!target) return "cannot write " + path + ": " + Cause(errno);
  if (target->empty()) return WriteDirect(path, bytes, true);
  if (exists) {
    // The name the links end at must be the file reached; a descriptor's
    // link (/proc/self/fd/N) is not, and its file is written as it is.
    struct stat named{};
    if (stat(target->c_str(), &named) != 0 || named.st_dev != reached.st_dev || named.st_ino != reached.st_ino)
      return WriteDirect(path, bytes, true);
  }
  return WriteReplacing(path, *target, exists ? &reached : nullptr, bytes, rules);
}

std::string PathInLine(const std::string& path, bool raw) {
  if (raw) return path;
  std::string line;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      line += "\\\\";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\t') {
      line += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      line += octal;
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace vormik::tool
