// The zrg inspector's command line.
#include "tools/zrg/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/zrg/dump.h"
#include "tools/zrg/stats.h"
#include "zrg/render.h"
#include "zrg/zrg_stream.h"

namespace dz {
namespace {

// The JSON dump lists at most this many problems (all go to standard error).
constexpr std::size_t kMaxListedProblems = 1000;

// An opened file with its stream; Open says what went wrong on stderr.
struct Input {
  ZrgOpenFile file;
  std::unique_ptr<ZrgFileSource> source;
  std::unique_ptr<ZrgStream> stream;

  bool Open(const std::string& path) {
    std::string error;
    if (!OpenZrgFile(path, file, error)) {
      std::fprintf(stderr, "zrg: %s\n", error.c_str());
      return false;
    }
    source = std::make_unique<ZrgFileSource>(file.File);
    stream = std::make_unique<ZrgStream>(*source, file.Size);
    return true;
  }

  // Whether the file starts with the magic text; the stream is back at
  // the start afterwards.
  bool IsZrg() {
    uint8_t start[32];
    const std::size_t n = source->Read(start, sizeof kZrgMagic - 1);
    source->Rewind();
    return HasZrgMagic({start, n});
  }
};

int Dump(const std::string& path, bool json) {
  Input in;
  if (!in.Open(path)) return 2;
  ZrgStream& stream = *in.stream;
  std::size_t problems = 0;
  std::vector<std::string> listed;
  std::vector<ZrgViolation> found;
  // Problems go to standard error as they are found, after the output of
  // the record they concern.
  auto report = [&] {
    for (const ZrgViolation& v : found) {
      std::fflush(stdout);
      std::fprintf(stderr, "zrg: %s: %s\n", path.c_str(), FormatViolation(v).c_str());
      if (listed.size() < kMaxListedProblems) listed.push_back(FormatViolation(v));
      ++problems;
    }
    found.clear();
  };
  ZrgRecord r;
  if (json) {
    std::printf("{\n  \"size\": %llu,\n  \"header\": ",
                static_cast<unsigned long long>(stream.Size()));
    if (stream.ReadHeader(found)) {
      PrintJsonIndented(HeaderJson(stream.Header()), 0, stdout);
    } else {
      std::printf("null");
    }
    std::printf(",\n  \"records\": [");
    std::size_t index = 0;
    while (stream.Next(r, found)) {
      std::fputs(index == 0 ? "\n" : ",\n", stdout);
      PrintJsonIndented(RecordJson(r, index++), 4, stdout);
      report();
    }
    std::fputs(index == 0 ? "],\n" : "\n  ],\n", stdout);
    report();
    std::printf("  \"problemCount\": %zu,\n  \"problems\": ", problems);
    PrintJsonIndented(nlohmann::json(listed), 2, stdout);
    std::printf("\n}\n");
  } else {
    // The first line gives the number of records: a first pass counts them.
    std::size_t records = 0;
    std::vector<ZrgViolation> ignored;
    if (stream.ReadHeader(ignored))
      while (stream.Next(r, ignored)) ++records;
    stream.Rewind();
    const bool header = stream.ReadHeader(found);
    DumpHeaderText(stream, header ? records : 0, stdout);
    for (std::size_t index = 0; stream.Next(r, found); ++index) {
      DumpRecordText(r, index, stdout);
      report();
    }
    report();
  }
  std::fflush(stdout);
  return problems == 0 ? 0 : 1;
}

int CheckOne(const std::string& path) {
  Input in;
  if (!in.Open(path)) return 2;
  if (!in.IsZrg()) {
    std::printf("%s: not a ZRG file\n", path.c_str());
    return 1;
  }
  std::size_t records = 0;
  const std::size_t violations = CheckZrgStream(
      *in.stream,
      [&](const ZrgViolation& v) {
        std::printf("%s: %s\n", path.c_str(), FormatViolation(v).c_str());
      },
      [&](const ZrgRecord&) { ++records; });
  if (violations == 0) {
    std::printf("%s: valid, %llu bytes, %zu %s\n", path.c_str(),
                static_cast<unsigned long long>(in.stream->Size()), records,
                records == 1 ? "record" : "records");
    return 0;
  }
  std::printf("%s: %zu %s\n", path.c_str(), violations,
              violations == 1 ? "violation" : "violations");
  return 1;
}

int Check(const std::vector<std::string>& paths) {
  int status = 0;
  for (const std::string& path : paths) status = std::max(status, CheckOne(path));
  std::fflush(stdout);
  return status;
}

RenderBackground BackgroundOf(const std::string& name) {
  if (name == "black") return RenderBackground::Black;
  if (name == "transparent") return RenderBackground::Transparent;
  return RenderBackground::White;
}

}  // namespace

int RunZrg(int argc, char** argv) {
  CLI::App app{"Shows, checks and draws ZRG files.", "zrg"};
  app.set_version_flag("--version", std::string("zrg ") + DZ_VERSION);
  app.require_subcommand(1);
  std::string path, outPath, background = "white";
  std::vector<std::string> paths;
  bool json = false;
  RenderOptions options;
  CLI::App* dump = app.add_subcommand("dump", "Print the header and every record");
  dump->add_option("FILE", path, "ZRG file")->required();
  dump->add_flag("--json", json,
                 "Print JSON instead of text (numbers that are not finite as the strings "
                 "\"NaN\", \"Infinity\", \"-Infinity\")");
  CLI::App* check = app.add_subcommand(
      "check", "Check the files' structure; exit status 1 and a list when one is not valid");
  check->add_option("FILE", paths, "ZRG files")->required();
  CLI::App* render = app.add_subcommand("render", "Draw the file as a PNG, SVG or PDF picture");
  render->add_option("FILE", path, "ZRG file")->required();
  render->add_option("-o,--output", outPath, "The picture: a name ending in .png, .svg or .pdf")
      ->required();
  render->add_option("--width", options.Width, "Width of the picture in pixels (default 1024)")
      ->check(CLI::Range(1, kMaxPageSide));
  render->add_option("--background", background, "white (default), black or transparent")
      ->check(CLI::IsMember({"white", "black", "transparent"}));
  render
      ->add_option("--layers", options.Layers,
                   "Only these layers, by index as 'zrg stats' lists them (the file holds no "
                   "layer names), e.g. 0,3")
      ->delimiter(',');
  CLI::App* stats = app.add_subcommand(
      "stats", "Records by kind and by layer, the extent, the header's texts and the problems");
  stats->add_option("FILE", path, "ZRG file")->required();
  stats->add_flag("--json", json, "Print JSON instead of text");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "zrg: %s (try 'zrg --help')\n", e.what());
    return 2;
  }
  if (dump->parsed()) return Dump(path, json);
  if (render->parsed()) {
    options.Background = BackgroundOf(background);
    return RenderZrgFile(path, outPath, options, [](const std::string& line) {
      std::fprintf(stderr, "zrg: %s\n", line.c_str());
    });
  }
  if (stats->parsed()) return Stats(path, json);
  return Check(paths);
}

}  // namespace dz
