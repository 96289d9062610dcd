// The subcommands of vormik: one table entry each, with the words of its
// options turned into the arguments of the library's filter.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "vormik.hpp"

namespace CLI {
class App;
}

namespace vormik::tool {

// A command line that cannot be carried out as written: exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One filter, its options read: runs on a document's bytes in memory.
class Filter {
 public:
  virtual ~Filter() = default;
  // Turns the words of the options into the filter's arguments once the
  // command line is read; throws UsageError for a word it does not know.
  virtual void Finish() {}
  virtual Output Apply(Bytes document) const = 0;
  // The same call as a step of the library's RunSteps, which gives the same
  // bytes and value; none for a filter that RunSteps does not run.
  virtual std::optional<FilterStep> Step() const { return std::nullopt; }
  // The result value as a person reads it; empty where it adds nothing to
  // the bytes (1: the output was made).
  virtual std::string DescribeValue(std::int32_t value) const {
    return value == 1 ? std::string() : "result " + std::to_string(value);
  }
  // Whether the report of a file written shows this value: the line-break
  // marker, which a caller needs to find the former line breaks again, and
  // a page left unchanged for a reason the caller must hear.
  virtual bool ReportsValue(std::int32_t /*value*/) const { return false; }
  // The marker that the value names ("A", "&#1;"), or none when the filter
  // sets no marker or none was used.
  virtual std::optional<std::string> Marker(std::int32_t /*value*/) const { return std::nullopt; }
  // Why Apply wrote nothing for `document`, as the failure report says it.
  virtual std::string FailureCause(Bytes /*document*/) const {
    return "the filter gave its failure result (the document is too large, or memory ran out)";
  }
};

// A detection subcommand: one value per document, each with its word.
struct Detector {
  std::int32_t (*detect)(Bytes document);
  std::string_view json_key;
  // The values in the order the summary counts them, with their words.
  std::span<const std::pair<std::int32_t, std::string_view>> words;
  std::string_view Word(std::int32_t value) const;
  // When set, the line printed for a document (else its value's word).
  std::string (*describe)(Bytes document) = nullptr;
};

enum class CommandKind { kFilter, kUnion, kDetect, kRun };

struct Command {
  std::string_view name;
  CommandKind kind;
  std::string_view summary;  // the line of `vormik --help`
  std::string_view example;  // shown by the subcommand's --help
  // The option that `NAME=VALUE` sets in the steps of `vormik run`; empty
  // when the filter has no option.
  std::string_view main_option;
  // kFilter: adds the filter's own options to `app`; the filter reads them
  // once `app` has parsed its arguments.
  std::unique_ptr<Filter> (*make)(CLI::App& app) = nullptr;
  const Detector* detector = nullptr;  // kDetect
  const Detector* guess = nullptr;     // kDetect: what --guess runs instead, when set
};

std::span<const Command> Commands();
const Command* FindCommand(std::string_view name);
// The command whose name is closest to a misspelled one (at most two
// letters apart), for "did you mean"; null when none is that close.
const Command* NearestCommand(std::string_view name, bool filters_only);

// The steps of `vormik run`: "STEP,STEP,..." where a STEP is a filter's
// name, then optionally "=VALUE" for its main option and ":OPTION=VALUE"
// for any other option (list items joined by '+'). Throws UsageError.
std::vector<std::unique_ptr<Filter>> ParseSteps(std::string_view steps);

}  // namespace vormik::tool
