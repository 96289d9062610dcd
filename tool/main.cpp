// vormik: the filters of the library from the command line, on one file or
// on whole folders in parallel.
//
// Exit status: 0 when every file went through, 1 when any failed (each
// failure is reported with its path and cause), 2 for a usage error.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tool/batch.h"
#include "tool/commands.h"
#include "tool/completions.h"
#include "tool/diff.h"
#include "tool/files.h"
#include "tool/help.h"
#include "tool/report.h"

namespace vormik::tool {
namespace {

namespace fs = std::filesystem;
using Document = std::vector<std::uint8_t>;

// The options that every command that works on many files shares.
struct BatchOptions {
  InputOptions inputs;
  std::string out_dir;
  bool in_place = false, dry_run = false, diff = false, json = false, summary = false, quiet = false;
  bool exit_code = false;
  std::string colour = "auto";
  bool progress = false, no_progress = false;
  bool guess = false;  // charset --guess
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
};

constexpr const char* kFilterFilesHelp =
    "the pages and folders to work on ('-': standard input); IN OUT for one file, IN alone or none at all "
    "to write to standard output; else with --out-dir, --in-place, --dry-run or --diff";
constexpr const char* kDetectFilesHelp = "the pages and folders to look at ('-' or none: standard input)";

void AddInputOptions(CLI::App& app, BatchOptions& o, const char* files_help) {
  app.add_option("FILES", o.inputs.paths, files_help)->type_name("FILE");
  app.add_flag("-r,--recursive", o.inputs.recursive,
               "walk folders: their .html, .htm, .xhtml and .shtml files with their variants (index.html.ja), "
               "and what --include adds");
  app.add_option("--include", o.inputs.include,
                 "in folders, also take the files matching GLOB (the path under the folder, '**' for any "
                 "folders; a GLOB without '/' matches the name)")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  app.add_flag("--include-only", o.inputs.include_only, "in folders, take only the files that --include names");
  app.add_option("--exclude", o.inputs.exclude, "in folders, leave the files matching GLOB (path or name)")
      ->allow_extra_args(false)
      ->type_name("GLOB");
  app.add_option("--files-from", o.inputs.files_from, "also take the paths listed in LIST, one a line ('-': standard input)")
      ->type_name("LIST");
  app.add_flag("-0,--null", o.inputs.null_separated,
               "paths end in a NUL byte: in the --files-from list (as find -print0 writes it) and in the lines "
               "printed (where a path is otherwise written with escapes for line ends, tabs and backslashes)");
  app.add_option("--shard", o.inputs.shard,
                 "work on the K-th of N equal slices (K from 1) of the file list sorted by path; N runs with "
                 "K = 1..N together do the whole list once")
      ->type_name("K/N");
  app.add_option("-j,--jobs", o.jobs, "files at the same time (default: the number of cores)")
      ->check(CLI::Range(1u, 4096u))
      ->type_name("N");
}

void AddReportOptions(CLI::App& app, BatchOptions& o, const char* json_help) {
  app.add_flag("--json", o.json, json_help);
  app.add_flag("-q,--quiet", o.quiet, "no closing summary line");
  auto* on = app.add_flag("--progress", o.progress, "show the progress bar even when standard error is no terminal");
  app.add_flag("--no-progress", o.no_progress, "never show the progress bar")->excludes(on);
}

void AddFilterOptions(CLI::App& app, BatchOptions& o) {
  AddInputOptions(app, o, kFilterFilesHelp);
  auto* out_dir = app.add_option("-o,--out-dir", o.out_dir, "write the results under DIR, keeping relative paths")
                      ->type_name("DIR");
  app.add_flag("-i,--in-place", o.in_place,
               "replace each file with its result: a new file under its name, with its owner, group and mode, "
               "put in place by a rename only when the file did not change meanwhile; a symbolic link is "
               "followed and its target replaced, while other hard links of the file keep the old content")
      ->excludes(out_dir);
  app.add_flag("-n,--dry-run", o.dry_run,
               "write nothing; print for each file the bytes removed and added (the smallest edit) and what the "
               "result means");
  app.add_flag("--diff", o.diff, "write nothing; print a unified diff (diff -u, for patch -p0) of each changed file");
  app.add_option("--color,--colour", o.colour, "paint the diff: auto (on a terminal, unless NO_COLOR is set), always, never")
      ->check(CLI::IsMember({"auto", "always", "never"}))
      ->type_name("WHEN")
      ->capture_default_str();
  app.add_flag("--exit-code", o.exit_code, "with --dry-run or --diff: exit status 1 when a file would change");
  AddReportOptions(app, o, "one JSON object per file, and a closing summary object");
}

bool ShowProgress(const BatchOptions& o) {
  if (o.progress) return true;
  if (o.no_progress) return false;
  return isatty(STDERR_FILENO) != 0;
}

// ---- one document through the filters ---------------------------------------

struct Result {
  bool failed = false;
  std::string cause;
  // The output: in `owned`, in the caller's document, or held by the
  // library (valid until the thread's next held run).
  Bytes bytes;
  Document owned;
  std::vector<std::int32_t> values;  // one per step
  // The input's bytes, and whether the output differs from them.
  std::uint64_t bytes_in = 0;
  bool changed = false;
};

using Steps = std::vector<std::unique_ptr<Filter>>;
using Names = std::vector<std::string>;

// The steps from `i` on that the library runs together, in one RunSteps.
std::vector<FilterStep> StepRun(const Steps& steps, std::size_t i) {
  std::vector<FilterStep> run;
  for (std::size_t j = i; j < steps.size(); ++j) {
    auto step = steps[j]->Step();
    if (!step) break;
    run.push_back(std::move(*step));
  }
  return run;
}

// The cause of a failed step, as the report says it.
std::string StepCause(const Steps& steps, const Names& names, std::size_t i, Bytes document) {
  return (steps.size() > 1 ? "step " + std::to_string(i + 1) + " (" + names[i] + "): " : std::string()) +
         steps[i]->FailureCause(document);
}

// Each step takes the exact output of the one before; the first reads the
// caller's document where it lies. Steps that the library runs together go
// through one run, which loads the document once; the last run's output is
// held where the library made it, the others are copied out. Any other step
// is its own call. The output is the input itself when there are no steps.
Result ApplySteps(const Steps& steps, const Names& names, Bytes input) {
  Result r;
  Bytes current = input;
  r.bytes = input;
  const auto fail = [&](std::size_t i) {
    r.failed = true;
    r.cause = StepCause(steps, names, i, current);
  };
  for (std::size_t i = 0; i < steps.size();) {
    const std::vector<FilterStep> run = StepRun(steps, i);
    if (run.empty()) {
      Output out = steps[i]->Apply(current);
      if (!out.written) {
        fail(i);
        return r;
      }
      r.values.push_back(out.value);
      r.owned = std::move(out.bytes);
      r.bytes = r.owned;
      ++i;
    } else if (i + run.size() == steps.size()) {
      HeldSteps out = RunStepsHeld(current, run);
      r.values.insert(r.values.end(), out.values.begin(), out.values.end());
      if (!out.written) {
        fail(i + out.failed_step);
        return r;
      }
      r.bytes = out.bytes;
      i += run.size();
    } else {
      StepsOutput out = RunSteps(current, run);
      r.values.insert(r.values.end(), out.values.begin(), out.values.end());
      if (!out.written) {
        fail(i + out.failed_step);
        return r;
      }
      r.owned = std::move(out.bytes);
      r.bytes = r.owned;
      i += run.size();
    }
    current = r.bytes;
  }
  return r;
}

// The steps on a regular file that the library reads itself, straight into
// its document, when they are all steps of one run: the tool then holds no
// copy of the input. With `compare`, whether the output changed is told by
// reading the still open file again beside it (CompareWithFile). None when
// the steps are not one run, when the file is not as it was read (it grew
// or changed meanwhile; the caller reads it whole), or when it cannot be
// read whole (`*cause` says why; without `cause` the caller reads it again
// and reports what that read finds).
std::optional<Result> ApplyStepsToFile(const Steps& steps, const Names& names, int fd, const FileIdentity& opened,
                                       bool compare, std::string* cause) {
  const std::vector<FilterStep> run = StepRun(steps, 0);
  if (run.size() != steps.size()) return std::nullopt;
  HeldSteps out = RunStepsOnFile(fd, run);
  if (!out.read) {
    if (cause != nullptr)
      *cause = "cannot read: a read failed or gave fewer bytes than the file's size (it shrank while it was read)";
    return std::nullopt;
  }
  Result r;
  r.values = std::move(out.values);
  r.bytes_in = out.input_length;
  if (!out.written) {
    r.failed = true;
    r.cause = StepCause(steps, names, out.failed_step, {});
    return r;
  }
  r.bytes = out.bytes;
  const FileBeside beside = CompareWithFile(fd, opened, out.input_length, out.bytes, compare);
  if (beside == FileBeside::kNotAsRead) return std::nullopt;
  r.changed = beside == FileBeside::kDiffers;
  return r;
}

// The meanings of the values, joined; `reported_only`: only those that a
// written file's report shows (the marker of every br step).
std::string DescribeValues(const Steps& steps, const std::vector<std::int32_t>& values, bool reported_only) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (reported_only && !steps[i]->ReportsValue(values[i])) continue;
    const std::string meaning = steps[i]->DescribeValue(values[i]);
    if (!meaning.empty()) text += (text.empty() ? "" : ", ") + meaning;
  }
  return text;
}

std::string_view View(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

bool Changed(Bytes before, Bytes after) { return !std::ranges::equal(before, after); }

// The run's input as Result tells it, from a copy of the input.
void NoteInput(Result& r, Bytes before) {
  r.bytes_in = before.size();
  r.changed = Changed(before, r.bytes);
}

// How a command reads its input for the steps.
struct InputRead {
  // A regular file may go to the library, which reads it itself (not where
  // the input is shown beside the output).
  bool direct = true;
  // Where the library read the file itself, whether the output changed is
  // told by reading the file again (CompareWithFile); else it is not asked
  // and `changed` says true.
  bool compare = true;
  // A failed read of the library's is the input's failure; else the file is
  // read again whole and that read tells.
  bool report_read_failure = true;
};

// The steps on one input ("-": standard input). A regular file goes to the
// library (ApplyStepsToFile) as `how` allows; any other input, and a file
// that the library did not take, is read whole into `bytes` and the steps
// run on that copy, which `before` then shows (else it stays empty). `read`
// receives who the input is and `r` the run. Returns the cause when the
// input cannot be opened or read.
std::optional<std::string> ApplyStepsToInput(const Steps& steps, const Names& names, const std::string& path,
                                             const InputRead& how, ReadBytes& bytes, FileIdentity& read, Result& r,
                                             Bytes& before) {
  std::optional<Result> direct;
  if (how.direct && path != "-") {
    int fd = -1;
    if (auto cause = OpenRegularInput(path, &fd, &read)) return cause;
    std::string cause;
    direct = ApplyStepsToFile(steps, names, fd, read, how.compare, how.report_read_failure ? &cause : nullptr);
    close(fd);
    if (!cause.empty()) return cause;
  }
  if (direct) {
    r = std::move(*direct);
    return std::nullopt;
  }
  if (auto cause = ReadWhole(path, bytes, &read)) return cause;
  before = bytes;
  r = ApplySteps(steps, names, before);
  NoteInput(r, before);
  return std::nullopt;
}

// The JSON object of one document that went through.
nlohmann::json FileJson(const std::string& path, const Steps& steps, const Names& names, const Result& r) {
  nlohmann::json results = nlohmann::json::array();
  nlohmann::json marker;
  for (std::size_t i = 0; i < r.values.size(); ++i) {
    const std::string meaning = steps[i]->DescribeValue(r.values[i]);
    results.push_back({{"step", names[i]}, {"value", r.values[i]}, {"meaning", meaning.empty() ? "done" : meaning}});
    if (const auto m = steps[i]->Marker(r.values[i])) marker = *m;
  }
  nlohmann::json object{{"path", JsonPath(path)}, {"bytes_in", r.bytes_in}, {"bytes_out", r.bytes.size()},
                        {"changed", r.changed}, {"results", results}};
  if (!marker.is_null()) object["marker"] = marker;
  return object;
}

// What is printed for one document that went through: the JSON object, the
// lines of --dry-run and --diff, or the values a written file reports;
// `before`, the input, is read only by --dry-run and --diff.
std::string FileReport(const BatchOptions& o, const std::string& path, const Steps& steps, const Names& names,
                       Bytes before, const Result& r) {
  const bool changed = r.changed;
  const bool preview = o.dry_run || o.diff;
  EditCounts counts;
  if ((o.dry_run || (o.json && o.diff)) && changed) counts = CountEdits(View(before), View(r.bytes));
  if (o.json) {
    nlohmann::json object = FileJson(path, steps, names, r);
    if (preview) object["removed"] = counts.removed, object["added"] = counts.added, object["exact"] = counts.exact;
    if (o.diff && changed) object["diff"] = UnifiedDiff(View(before), View(r.bytes), path, path, false);
    return JsonLine(object);
  }
  std::string text;
  if (o.dry_run) {
    const std::string values = DescribeValues(steps, r.values, false);
    text += PathInLine(path, false) + ": " +
            (changed ? (counts.exact ? "" : "at most ") + std::to_string(counts.removed) + " bytes removed, " +
                           std::to_string(counts.added) + " added"
                     : std::string("unchanged")) +
            (values.empty() ? "" : ", " + values) + "\n";
  }
  if (o.diff) text += UnifiedDiff(View(before), View(r.bytes), path, path, UseColour(o.colour));
  if (!preview) {
    const std::string values = DescribeValues(steps, r.values, true);
    if (!values.empty())
      text += PathInLine(path, o.inputs.null_separated) + "\t" + values + (o.inputs.null_separated ? '\0' : '\n');
  }
  return text;
}

FileOutcome Failure(const BatchOptions& o, const std::string& path, std::string cause, std::uint64_t bytes_in = 0) {
  FileOutcome outcome;
  outcome.failed = true;
  outcome.cause = std::move(cause);
  outcome.bytes_in = bytes_in;
  if (o.json) outcome.report = JsonLine({{"path", JsonPath(path)}, {"bytes_in", bytes_in}, {"error", outcome.cause}});
  return outcome;
}

void PrintJsonSummary(const BatchTotals& t, nlohmann::json extra = nlohmann::json::object()) {
  nlohmann::json summary{{"files", t.files},     {"bytes_in", t.bytes_in}, {"bytes_out", t.bytes_out},
                         {"changed", t.changed}, {"failed", t.failed},     {"seconds", t.seconds}};
  summary.update(extra);
  WriteOut(JsonLine({{"summary", summary}}));
}

// The read buffer of a batch's thread, kept from one file to the next so
// that a batch does not fault in fresh pages for every file; one that a
// large file grew is given back after it, so that it pins no memory.
class ReadRoom {
 public:
  ReadBytes& bytes = Kept();
  ReadRoom() = default;
  ReadRoom(const ReadRoom&) = delete;
  ReadRoom& operator=(const ReadRoom&) = delete;
  ~ReadRoom() {
    if (bytes.capacity() > kLargestKept) ReadBytes().swap(bytes);
  }

 private:
  static constexpr std::size_t kLargestKept = std::size_t{8} << 20;
  static ReadBytes& Kept() {
    thread_local ReadBytes kept;
    return kept;
  }
};

// ---- the commands ------------------------------------------------------------

int Failed(const std::string& path, const std::string& cause) {
  std::fprintf(stderr, "vormik: %s: %s\n", path.c_str(), cause.c_str());
  return 1;
}

// One file to one output ("-": standard input or output). The report goes
// to standard error when the document goes to standard output.
int RunOneFile(const BatchOptions& o, const Steps& steps, const Names& names, const std::string& in,
               const std::string& out) {
  ReadBytes bytes;
  FileIdentity read;
  Result r;
  try {
    // The tool needs no copy of the input: the library reads the file
    // itself, and a report of whether it changed reads it again beside the
    // output. A read of the library's that fails is the file's failure.
    Bytes before;
    if (auto cause = ApplyStepsToInput(steps, names, in, {true, o.json, true}, bytes, read, r, before))
      return Failed(in, *cause);
  } catch (const std::bad_alloc&) {
    return Failed(in, "memory ran out");
  }
  if (r.failed) return Failed(in, r.cause);
  if (auto cause = WriteOutput(out, r.bytes, {&read, false})) return Failed(in, *cause);
  std::string report;
  if (o.json) {
    report = JsonLine(FileJson(in, steps, names, r));
  } else {
    report = DescribeValues(steps, r.values, true);
    if (!report.empty()) report += "\n";
  }
  if (out == "-")
    std::fputs(report.c_str(), stderr);
  else
    WriteOut(report);
  return 0;
}

int RunFilters(const BatchOptions& o, const Steps& steps, const Names& names) {
  const bool writes = !o.dry_run && !o.diff;
  const bool one = o.inputs.paths.size() <= 2 && o.inputs.files_from.empty() && !o.inputs.recursive &&
                   o.inputs.shard.empty();
  if (writes && o.out_dir.empty() && !o.in_place) {
    // As sed and tidy: IN OUT, IN to standard output, or a filter of
    // standard input to standard output.
    if (one) {
      const auto& p = o.inputs.paths;
      return RunOneFile(o, steps, names, p.empty() ? "-" : p[0], p.size() == 2 ? p[1] : "-");
    }
    throw UsageError("say where results go: IN OUT for one file, or --out-dir DIR or --in-place (or --dry-run, --diff)");
  }
  InputOptions inputs = o.inputs;
  inputs.out_dir = o.out_dir;
  inputs.threads = o.jobs;
  if (inputs.paths.empty() && inputs.files_from.empty() && inputs.shard.empty() && !o.in_place && o.out_dir.empty())
    inputs.paths.push_back("-");
  const auto files = GatherInputs(inputs);
  if (files.empty() && inputs.files_from.empty() && inputs.shard.empty()) throw UsageError("no files given");
  if (writes) {
    std::set<std::string> targets;
    for (const auto& f : files) {
      if (o.in_place && f.path == "-") throw UsageError("standard input cannot be replaced in place");
      if (!o.out_dir.empty() && f.error.empty() && !targets.insert(f.relative).second)
        throw UsageError("two inputs would both be written to " + (fs::path(o.out_dir) / f.relative).string());
    }
  }
  const BatchTotals totals = RunBatch(files, o.jobs, ShowProgress(o), [&](const InputFile& f) {
    FileOutcome outcome;
    ReadRoom room;
    FileIdentity read;
    // The library reads a regular file itself, and whether it changed is
    // told by reading it again beside the output: the tool holds no copy of
    // it, unless --dry-run or --diff shows what changed. A file that the
    // library could not read whole is read again, and that read's failure
    // is reported.
    Bytes before;
    Result r;
    if (auto cause = ApplyStepsToInput(steps, names, f.path, {!o.dry_run && !o.diff, true, false}, room.bytes, read,
                                       r, before))
      return Failure(o, f.path, *cause);
    outcome.bytes_in = r.bytes_in;
    if (r.failed) return Failure(o, f.path, r.cause, outcome.bytes_in);
    outcome.bytes_out = r.bytes.size();
    outcome.changed = r.changed;
    if (writes) {
      std::string target = f.path;
      if (!o.out_dir.empty()) {
        target = (fs::path(o.out_dir) / f.relative).string();
        std::error_code error;
        fs::create_directories(fs::path(target).parent_path(), error);
        if (error)
          return Failure(o, f.path, "cannot make the folder of " + target + ": " + error.message(), outcome.bytes_in);
      }
      // An unchanged file in place is left alone: its time stamps stay.
      if (o.out_dir.empty() && !outcome.changed) {
      } else if (auto cause = WriteOutput(target, r.bytes, {&read, o.in_place})) {
        return Failure(o, f.path, *cause, outcome.bytes_in);
      }
    }
    outcome.report = FileReport(o, f.path, steps, names, before, r);
    return outcome;
  });
  if (o.json) PrintJsonSummary(totals);
  if (!o.quiet) PrintSummary(totals);
  if (totals.failed > 0) return 1;
  return o.exit_code && !writes && totals.changed > 0 ? 1 : 0;
}

int RunDetector(const BatchOptions& o, const Detector& detector) {
  InputOptions inputs = o.inputs;
  inputs.threads = o.jobs;
  if (inputs.paths.empty() && inputs.files_from.empty() && inputs.shard.empty()) inputs.paths.push_back("-");
  const auto files = GatherInputs(inputs);
  std::vector<std::atomic<std::uint64_t>> counts(detector.words.size());
  const BatchTotals totals = RunBatch(files, o.jobs, ShowProgress(o), [&](const InputFile& f) {
    ReadRoom room;
    if (auto cause = ReadWhole(f.path, room.bytes)) return Failure(o, f.path, *cause);
    const Bytes bytes = room.bytes;
    const std::int32_t value = detector.detect(bytes);
    for (std::size_t i = 0; i < detector.words.size(); ++i)
      if (detector.words[i].first == value) ++counts[i];
    const std::string word = detector.describe ? detector.describe(bytes) : std::string(detector.Word(value));
    FileOutcome outcome;
    outcome.bytes_in = bytes.size();
    outcome.report = o.json ? JsonLine({{"path", JsonPath(f.path)},
                                        {"value", value},
                                        {"meaning", word},
                                        {detector.json_key, word},
                                        {"bytes_in", bytes.size()}})
                            : PathInLine(f.path, o.inputs.null_separated) + "\t" + word +
                                  (o.inputs.null_separated ? '\0' : '\n');
    return outcome;
  });
  if (o.json) {
    nlohmann::json counted = nlohmann::json::object();
    for (std::size_t i = 0; i < detector.words.size(); ++i) counted[std::string(detector.words[i].second)] = counts[i].load();
    PrintJsonSummary(totals, {{"counts", counted}});
  } else if (o.summary) {
    // Set apart from the path lines by a blank line; "COUNT WORD" has no tab.
    std::string text = "\n";
    for (std::size_t i = 0; i < detector.words.size(); ++i)
      text += std::to_string(counts[i].load()) + " " + std::string(detector.words[i].second) + "\n";
    if (totals.failed > 0) text += std::to_string(totals.failed) + " failed\n";
    WriteOut(text);
  }
  return totals.failed > 0 ? 1 : 0;
}

struct UnionOptions {
  std::string first, second, output;
  bool dry_run = false, diff = false, json = false, exit_code = false;
  std::string colour = "auto";
};

int RunUnion(const UnionOptions& u) {
  ReadBytes first, second;
  FileIdentity first_read, second_read;
  if (auto cause = ReadWhole(u.first, first, &first_read)) return Failed(u.first, *cause);
  if (auto cause = ReadWhole(u.second, second, &second_read)) return Failed(u.second, *cause);
  const Output out = UnionHtml(first, second);
  if (!out.written)
    return Failed(u.first, "nothing joined: the union leaves the first document as it is (the second has no head "
                           "after its first byte, or memory ran out)");
  BatchOptions preview;
  preview.dry_run = u.dry_run;
  preview.diff = u.diff;
  preview.json = u.json;
  preview.colour = u.colour;
  Result r;
  r.bytes = out.bytes;
  NoteInput(r, first);
  if (u.dry_run || u.diff) {
    WriteOut(FileReport(preview, u.first, Steps(), Names(), first, r));
    return u.exit_code && Changed(first, r.bytes) ? 1 : 0;
  }
  // Into the first document (its own place, left when it changed meanwhile),
  // or into another file that must not be the second document.
  const std::string& target = u.output.empty() ? u.first : u.output;
  const auto cause = u.output.empty() ? WriteOutput(u.first, out.bytes, {&first_read, true})
                                      : WriteOutput(u.output, out.bytes, {&second_read, false});
  if (cause) return Failed(u.first, *cause);
  if (u.json) {
    const std::string line = FileReport(preview, u.first, Steps(), Names(), first, r);
    if (target == "-")
      std::fputs(line.c_str(), stderr);
    else
      WriteOut(line);
  }
  return 0;
}

// "vormik run --help": every step with its options, from the table.
std::string StepsFooter() {
  std::string text =
      "Steps: NAME, or NAME=VALUE for the option in brackets, then :OPTION=VALUE for any other (list items "
      "joined by '+'):\n";
  for (const Command& command : Commands()) {
    if (command.kind != CommandKind::kFilter) continue;
    CLI::App scratch;
    command.make(scratch);
    std::string options;
    for (const CLI::Option* option : scratch.get_options()) {
      const std::string name = option->get_name().substr(2);
      if (name == "help") continue;
      options += options.empty() ? " " : ", ";
      options += name == command.main_option ? "[" + name + "]" : name;
    }
    std::string line = "  " + std::string(command.name);
    line.resize(std::max<std::size_t>(line.size() + 1, 18), ' ');
    text += line + (options.empty() ? "(no options)" : "options:" + options) + "\n";
  }
  text += "Example:\n  vormik run --steps 'marquee,forms=all,br:marker=auto:runs=collapse,nbsp' -r site --out-dir clean\n";
  return text;
}

// The message of a parse error, with the prefix of every message.
int ParseFailed(const CLI::ParseError& e, std::string_view command) {
  std::fprintf(stderr, "vormik: %s\n(vormik %s%s--help shows the options)\n", e.what(), std::string(command).c_str(),
               command.empty() ? "" : " ");
  return 2;
}

}  // namespace
}  // namespace vormik::tool

// Runs the command line; the exit status.
int Main(int argc, char** argv) {
  using namespace vormik::tool;
  CLI::App app("VORMIK: byte-level HTML filters for pages and whole folders, in parallel.", "vormik");
  app.formatter(WrappingFormatter());
  app.set_version_flag("-V,--version", "vormik " VORMIK_VERSION);
  app.require_subcommand(1);
  app.footer("Each command's --help (or vormik help COMMAND) shows its options and an example. Exit status: 0 "
             "done, 1 a file failed (or, with --exit-code, would change), 2 usage error.");

  BatchOptions batch;
  UnionOptions union_options;
  std::string steps_text;
  std::vector<std::pair<CLI::App*, const Command*>> subcommands;
  std::vector<std::unique_ptr<Filter>> filters(Commands().size());
  std::vector<std::string> args(argv + 1, argv + argc);
  // "vormik help [COMMAND]" is "vormik [COMMAND] --help".
  if (!args.empty() && args[0] == "help") {
    args.erase(args.begin());
    args.resize(std::min<std::size_t>(args.size(), 1));
    args.push_back("--help");
  }
  // A command line that starts with its command gets the options of that
  // command alone: the parse needs no more of the others than their names,
  // and building every command's options would be most of the start-up of
  // a run on one page. The help, the man page and the completions see the
  // whole table.
  const Command* named = args.empty() ? nullptr : FindCommand(args[0]);
  // The version and the top-level help (a line per command), asked alone,
  // need no command's options at all.
  const bool names_only =
      args.empty() || (args.size() == 1 && (args[0] == "-V" || args[0] == "--version" || args[0] == "-h" ||
                                            args[0] == "--help"));
  for (std::size_t i = 0; i < Commands().size(); ++i) {
    const Command& command = Commands()[i];
    CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.summary));
    if (names_only || (named != nullptr && named != &command)) {
      subcommands.emplace_back(sub, &command);
      continue;
    }
    sub->footer("Example:\n  " + std::string(command.example));
    switch (command.kind) {
      case CommandKind::kFilter:
        filters[i] = command.make(*sub);
        AddFilterOptions(*sub, batch);
        break;
      case CommandKind::kRun:
        sub->add_option("--steps", steps_text,
                        "filters in order, joined by ',': a name, NAME=VALUE for its main option, :OPTION=VALUE "
                        "for others, list items joined by '+' (forms=input+select, br:marker=auto:runs=collapse)")
            ->required();
        AddFilterOptions(*sub, batch);
        // Made only when the help is shown, as it builds every filter's
        // options; CLI11 puts a line end and the (empty) footer string after it.
        sub->footer(std::string());
        sub->footer([] {
          std::string text = StepsFooter();
          text.pop_back();
          return text;
        });
        break;
      case CommandKind::kDetect:
        AddInputOptions(*sub, batch, kDetectFilesHelp);
        sub->add_flag("--summary", batch.summary, "at the end, the count of files per value");
        if (command.guess != nullptr)
          sub->add_flag("--guess", batch.guess,
                        "the encoding and how it was found: the declaration when the bytes agree with it, else "
                        "the bytes (ascii, utf-8, shift_jis, euc-jp, iso-2022-jp; utf-16 by its byte-order mark)");
        AddReportOptions(*sub, batch, "one JSON object per file, and a closing summary object with the counts");
        break;
      case CommandKind::kUnion:
        sub->add_option("FIRST", union_options.first, "the first document: it receives the union")->required();
        sub->add_option("SECOND", union_options.second, "the second document, only read")->required();
        sub->add_option("-o,--output", union_options.output, "write the union here instead of into FIRST ('-': standard output)");
        sub->add_flag("-n,--dry-run", union_options.dry_run, "write nothing; print the bytes removed and added");
        sub->add_flag("--diff", union_options.diff, "write nothing; print a unified diff of FIRST");
        sub->add_option("--color,--colour", union_options.colour, "paint the diff: auto, always, never")
            ->check(CLI::IsMember({"auto", "always", "never"}))
            ->type_name("WHEN");
        sub->add_flag("--exit-code", union_options.exit_code, "with --dry-run or --diff: exit status 1 when FIRST would change");
        sub->add_flag("--json", union_options.json, "one JSON object for FIRST");
        break;
    }
    subcommands.emplace_back(sub, &command);
  }

  // The completion scripts and the man page's sections that the build
  // installs.
  if (args.size() == 1 && args[0] == "--man-sections") {
    WriteOut(ManSections(app));
    return 0;
  }
  if (args.size() == 2 && args[0] == "--completions") {
    const auto script = Completions(args[1], app);
    if (!script) {
      std::fprintf(stderr, "vormik: --completions: give bash, zsh or fish\n");
      return 2;
    }
    WriteOut(*script);
    return 0;
  }
  if (!args.empty() && !args[0].starts_with('-') && FindCommand(args[0]) == nullptr) {
    const Command* near = NearestCommand(args[0], false);
    std::fprintf(stderr, "vormik: unknown command '%s'%s (vormik --help lists them)\n", args[0].c_str(),
                 near ? (" (did you mean '" + std::string(near->name) + "'?)").c_str() : "");
    return 2;
  }
  if (!args.empty() && args[0].starts_with('-') && args[0] != "-h" && args[0] != "--help" && args[0] != "-V" &&
      args[0] != "--version") {
    std::fprintf(stderr, "vormik: unknown option '%s' (vormik --help lists the commands and options)\n",
                 args[0].c_str());
    return 2;
  }
  std::reverse(args.begin(), args.end());
  try {
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::string command;
    for (const auto& [sub, c] : subcommands)
      if (sub->parsed()) command = c->name;
    return ParseFailed(e, command);
  }

  try {
    for (std::size_t i = 0; i < subcommands.size(); ++i) {
      const auto [sub, command] = subcommands[i];
      if (!sub->parsed()) continue;
      switch (command->kind) {
        case CommandKind::kFilter: {
          filters[i]->Finish();
          Steps steps;
          steps.push_back(std::move(filters[i]));
          return RunFilters(batch, steps, {std::string(command->name)});
        }
        case CommandKind::kRun: {
          Steps steps = ParseSteps(steps_text);
          std::vector<std::string> names;
          for (std::size_t at = 0; at <= steps_text.size();) {
            const std::size_t comma = std::min(steps_text.find(',', at), steps_text.size());
            names.push_back(steps_text.substr(at, comma - at));
            at = comma + 1;
          }
          return RunFilters(batch, steps, names);
        }
        case CommandKind::kDetect:
          return RunDetector(batch, batch.guess ? *command->guess : *command->detector);
        case CommandKind::kUnion:
          return RunUnion(union_options);
      }
    }
  } catch (const UsageError& e) {
    std::fprintf(stderr, "vormik: %s\n", e.what());
    return 2;
  }
  return 2;
}

int main(int argc, char** argv) {
  const int status = Main(argc, argv);
  // A report that did not reach standard output is a failure.
  if (vormik::tool::StandardOutputFailed()) return status == 0 ? 1 : status;
  return status;
}
