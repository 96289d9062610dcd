// vormik: the filters of the library from the command line, on one file or
// on whole folders in parallel.
//
// Exit status: 0 when every file went through, 1 when any failed (each
// failure is reported with its path and cause), 2 for a usage error.
#include <unistd.h>

#include <CLI/CLI.hpp>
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
#include "tool/diff.h"
#include "tool/files.h"

namespace vormik::tool {
namespace {

namespace fs = std::filesystem;
using Document = std::vector<std::uint8_t>;

// The options that every command that works on many files shares.
struct BatchOptions {
  InputOptions inputs;
  std::string out_dir;
  bool in_place = false, dry_run = false, diff = false, json = false, summary = false, quiet = false;
  bool progress = false, no_progress = false;
  bool guess = false;  // charset --guess
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
};

void AddInputOptions(CLI::App& app, BatchOptions& o) {
  app.add_option("FILES", o.inputs.paths, "IN OUT for one file; else the pages and folders to work on, with --out-dir, --in-place, --dry-run or --diff ('-': standard input, or as OUT standard output)")->type_name("FILE");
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

void AddProgressOptions(CLI::App& app, BatchOptions& o) {
  auto* on = app.add_flag("--progress", o.progress, "show the progress bar even when standard error is no terminal");
  app.add_flag("--no-progress", o.no_progress, "never show the progress bar")->excludes(on);
}

void AddFilterOptions(CLI::App& app, BatchOptions& o) {
  AddInputOptions(app, o);
  auto* out_dir = app.add_option("-o,--out-dir", o.out_dir, "write the results under DIR, keeping relative paths")
                      ->type_name("DIR");
  app.add_flag("-i,--in-place", o.in_place,
               "replace each file with its result: a new file under its name, with its owner, group and mode, "
               "put in place by a rename only when the file did not change meanwhile; a symbolic link is "
               "followed and its target replaced, while other hard links of the file keep the old content")
      ->excludes(out_dir);
  app.add_flag("-n,--dry-run", o.dry_run, "write nothing; print for each file the bytes removed and added and the result");
  app.add_flag("--diff", o.diff, "write nothing; show each changed place with some context");
  app.add_flag("--json", o.json, "with --dry-run: one JSON object per file");
  app.add_flag("-q,--quiet", o.quiet, "no closing summary line");
  AddProgressOptions(app, o);
}

bool ShowProgress(const BatchOptions& o) {
  if (o.progress) return true;
  if (o.no_progress) return false;
  return isatty(STDERR_FILENO) != 0;
}

std::string JsonLine(const nlohmann::json& object) {
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// ---- one document through the filters ---------------------------------------

struct Result {
  bool failed = false;
  std::string cause;
  Document bytes;
  std::vector<std::int32_t> values;  // one per step
};

using Steps = std::vector<std::unique_ptr<Filter>>;

// Each step takes the exact output of the one before.
Result ApplySteps(const Steps& steps, const std::vector<std::string>& names, Document input) {
  Result r;
  r.bytes = std::move(input);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    Output out = steps[i]->Apply(r.bytes);
    if (!out.written) {
      r.failed = true;
      r.cause = (steps.size() > 1 ? "step " + std::to_string(i + 1) + " (" + names[i] + "): " : std::string()) +
                steps[i]->FailureCause(r.bytes);
      return r;
    }
    r.values.push_back(out.value);
    r.bytes = std::move(out.bytes);
  }
  return r;
}

std::string DescribeValues(const Steps& steps, const std::vector<std::int32_t>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i)
    text += (i ? ", " : "") + steps[i]->DescribeValue(values[i]);
  return text;
}

FileOutcome Failure(std::string cause, std::uint64_t bytes_in = 0) {
  FileOutcome outcome;
  outcome.failed = true;
  outcome.cause = std::move(cause);
  outcome.bytes_in = bytes_in;
  return outcome;
}

// The lines of --dry-run and --diff for one document.
std::string Preview(const BatchOptions& o, const std::string& path, const Steps& steps, const Document& before,
                    const Result& r) {
  const auto changes = FindChanges(before, r.bytes);
  std::uint64_t removed = 0, added = 0;
  for (const auto& c : changes) removed += c.removed, added += c.added;
  std::string text;
  if (o.dry_run) {
    if (o.json) {
      text += JsonLine({{"path", path}, {"removed", removed}, {"added", added}, {"results", r.values},
                        {"changed", before != r.bytes}});
    } else {
      const std::string values = DescribeValues(steps, r.values);
      text += path + ": " + std::to_string(removed) + " bytes removed, " + std::to_string(added) + " added" +
              (values.empty() ? "" : ", " + values) + "\n";
    }
  }
  if (o.diff) {
    const bool colour = isatty(STDOUT_FILENO) != 0 && std::getenv("NO_COLOR") == nullptr;
    text += "--- " + path + " (" + std::to_string(changes.size()) + " changes)\n";
    text += RenderChanges(before, r.bytes, changes, colour);
  }
  return text;
}

// ---- the commands ------------------------------------------------------------

int Failed(const std::string& path, const std::string& cause) {
  std::fprintf(stderr, "vormik: %s: %s\n", path.c_str(), cause.c_str());
  return 1;
}

// IN OUT: one file to one output.
int RunOneFile(const BatchOptions& o, const Steps& steps, const std::vector<std::string>& names) {
  const std::string& in = o.inputs.paths[0];
  const std::string& out = o.inputs.paths[1];
  Document bytes;
  FileIdentity read;
  if (auto cause = ReadWhole(in, bytes, &read)) return Failed(in, *cause);
  Result r;
  try {
    r = ApplySteps(steps, names, std::move(bytes));
  } catch (const std::bad_alloc&) {
    return Failed(in, "memory ran out");
  }
  if (r.failed) return Failed(in, r.cause);
  if (auto cause = WriteOutput(out, r.bytes, {&read, false})) return Failed(in, *cause);
  if (steps.back()->ReportsValue())
    std::fprintf(out == "-" ? stderr : stdout, "%s\n", steps.back()->DescribeValue(r.values.back()).c_str());
  return 0;
}

int RunFilters(const BatchOptions& o, const Steps& steps, const std::vector<std::string>& names) {
  const bool writes = !o.dry_run && !o.diff;
  if (writes && o.out_dir.empty() && !o.in_place) {
    if (o.inputs.paths.size() == 2 && o.inputs.files_from.empty() && !o.inputs.recursive && o.inputs.shard.empty())
      return RunOneFile(o, steps, names);
    throw UsageError("say where results go: IN OUT for one file, or --out-dir DIR or --in-place (or --dry-run, --diff)");
  }
  InputOptions inputs = o.inputs;
  inputs.out_dir = o.out_dir;
  const auto files = GatherInputs(inputs);
  if (files.empty() && o.inputs.files_from.empty() && o.inputs.shard.empty()) throw UsageError("no files given");
  if (writes) {
    std::set<std::string> targets;
    for (const auto& f : files) {
      if (o.in_place && f.path == "-") throw UsageError("standard input cannot be replaced in place");
      if (!o.out_dir.empty() && f.error.empty() && !targets.insert(f.relative).second)
        throw UsageError("two inputs would both be written to " + (fs::path(o.out_dir) / f.relative).string());
    }
  }
  const bool report_values = steps.back()->ReportsValue();
  const BatchTotals totals = RunBatch(files, o.jobs, ShowProgress(o), [&](const InputFile& f) {
    FileOutcome outcome;
    Document before;
    FileIdentity read;
    if (auto cause = ReadWhole(f.path, before, &read)) return Failure(*cause);
    outcome.bytes_in = before.size();
    Result r = ApplySteps(steps, names, before);
    if (r.failed) return Failure(r.cause, outcome.bytes_in);
    outcome.bytes_out = r.bytes.size();
    outcome.changed = r.bytes != before;
    if (!writes) {
      outcome.report = Preview(o, f.path, steps, before, r);
      return outcome;
    }
    std::string target = f.path;
    if (!o.out_dir.empty()) {
      target = (fs::path(o.out_dir) / f.relative).string();
      std::error_code error;
      fs::create_directories(fs::path(target).parent_path(), error);
      if (error) return Failure("cannot make the folder of " + target + ": " + error.message(), outcome.bytes_in);
    }
    // An unchanged file in place is left alone: its time stamps stay.
    if (o.out_dir.empty() && !outcome.changed) {
    } else if (auto cause = WriteOutput(target, r.bytes, {&read, o.in_place})) {
      return Failure(*cause, outcome.bytes_in);
    }
    if (report_values)
      outcome.report = PathInLine(f.path, o.inputs.null_separated) + "\t" +
                       steps.back()->DescribeValue(r.values.back()) + (o.inputs.null_separated ? '\0' : '\n');
    return outcome;
  });
  if (!o.quiet) PrintSummary(totals);
  return totals.failed > 0 ? 1 : 0;
}

int RunDetector(const BatchOptions& o, const Detector& detector) {
  const auto files = GatherInputs(o.inputs);
  if (files.empty() && o.inputs.files_from.empty() && o.inputs.shard.empty()) throw UsageError("no files given");
  std::vector<std::atomic<std::uint64_t>> counts(detector.words.size());
  const BatchTotals totals = RunBatch(files, o.jobs, ShowProgress(o), [&](const InputFile& f) {
    Document bytes;
    if (auto cause = ReadWhole(f.path, bytes)) return Failure(*cause);
    const std::int32_t value = detector.detect(bytes);
    for (std::size_t i = 0; i < detector.words.size(); ++i)
      if (detector.words[i].first == value) ++counts[i];
    const std::string word = detector.describe ? detector.describe(bytes) : std::string(detector.Word(value));
    FileOutcome outcome;
    outcome.bytes_in = bytes.size();
    outcome.report = o.json ? JsonLine({{"path", f.path}, {detector.json_key, word}, {"code", value}})
                            : PathInLine(f.path, o.inputs.null_separated) + "\t" + word +
                                  (o.inputs.null_separated ? '\0' : '\n');
    return outcome;
  });
  if (o.summary) {
    nlohmann::json counted = nlohmann::json::object();
    for (std::size_t i = 0; i < detector.words.size(); ++i) {
      const std::string word(detector.words[i].second);
      if (o.json)
        counted[word] = counts[i].load();
      else
        std::printf("%s\t%llu\n", word.c_str(), static_cast<unsigned long long>(counts[i].load()));
    }
    if (o.json) std::fputs(JsonLine({{"summary", counted}}).c_str(), stdout);
    if (totals.failed > 0) std::printf("%s%llu\n", o.json ? "" : "failed\t", static_cast<unsigned long long>(totals.failed));
  }
  return totals.failed > 0 ? 1 : 0;
}

struct UnionOptions {
  std::string first, second, output;
  bool dry_run = false, diff = false;
};

int RunUnion(const UnionOptions& u) {
  Document first, second;
  FileIdentity first_read, second_read;
  if (auto cause = ReadWhole(u.first, first, &first_read)) return Failed(u.first, *cause);
  if (auto cause = ReadWhole(u.second, second, &second_read)) return Failed(u.second, *cause);
  const Output out = UnionHtml(first, second);
  if (!out.written)
    return Failed(u.first, "nothing joined: the union leaves the first document as it is (the second has no head "
                           "after its first byte, or memory ran out)");
  if (u.dry_run || u.diff) {
    BatchOptions preview;
    preview.dry_run = u.dry_run;
    preview.diff = u.diff;
    Result r;
    r.bytes = out.bytes;
    std::fputs(Preview(preview, u.first, Steps(), first, r).c_str(), stdout);
    return 0;
  }
  // Into the first document (its own place, left when it changed meanwhile),
  // or into another file that must not be the second document.
  const auto cause = u.output.empty() ? WriteOutput(u.first, out.bytes, {&first_read, true})
                                      : WriteOutput(u.output, out.bytes, {&second_read, false});
  if (cause) return Failed(u.first, *cause);
  return 0;
}

}  // namespace
}  // namespace vormik::tool

int main(int argc, char** argv) {
  using namespace vormik::tool;
  CLI::App app("VORMIK: byte-level HTML filters for pages and whole folders, in parallel.", "vormik");
  app.set_version_flag("--version", "vormik " VORMIK_VERSION);
  app.require_subcommand(1);
  app.footer("Each command's --help shows its options and an example. Exit status: 0 done, 1 a file failed, 2 usage error.");

  BatchOptions batch;
  UnionOptions union_options;
  std::string steps_text;
  std::vector<std::pair<CLI::App*, const Command*>> subcommands;
  std::vector<std::unique_ptr<Filter>> filters(Commands().size());
  for (std::size_t i = 0; i < Commands().size(); ++i) {
    const Command& command = Commands()[i];
    CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.summary));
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
        break;
      case CommandKind::kDetect:
        AddInputOptions(*sub, batch);
        sub->add_flag("--json", batch.json, "one JSON object per file");
        sub->add_flag("--summary", batch.summary, "at the end, the count of files per value");
        if (command.guess != nullptr)
          sub->add_flag("--guess", batch.guess,
                        "the encoding and how it was found: the declaration when the bytes agree with it, else "
                        "the bytes (ascii, utf-8, shift_jis, euc-jp, iso-2022-jp; utf-16 by its byte-order mark)");
        AddProgressOptions(*sub, batch);
        break;
      case CommandKind::kUnion:
        sub->add_option("FIRST", union_options.first, "the first document: it receives the union")->required();
        sub->add_option("SECOND", union_options.second, "the second document, only read")->required();
        sub->add_option("-o,--output", union_options.output, "write the union here instead of into FIRST ('-': standard output)");
        sub->add_flag("-n,--dry-run", union_options.dry_run, "write nothing; print the bytes removed and added");
        sub->add_flag("--diff", union_options.diff, "write nothing; show each changed place");
        break;
    }
    subcommands.emplace_back(sub, &command);
  }

  if (argc > 1 && argv[1][0] != '-' && FindCommand(argv[1]) == nullptr) {
    std::fprintf(stderr, "vormik: unknown command '%s' (vormik --help lists them)\n", argv[1]);
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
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
