// The zrg inspector's command line.
#include "tools/zrg/cli.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/zrg/dump.h"
#include "zrg/zrg_reader.h"

namespace dz {
namespace {

int Dump(const std::string& path, bool json) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadZrgFile(path, bytes, error)) {
    std::fprintf(stderr, "zrg: %s\n", error.c_str());
    return 2;
  }
  const ZrgFile file = ParseZrg(bytes);
  if (json) {
    std::printf("%s\n", DumpJson(file).dump(2).c_str());
  } else {
    DumpText(file, stdout);
  }
  std::fflush(stdout);
  for (const ZrgViolation& v : file.Problems)
    std::fprintf(stderr, "zrg: %s: %s\n", path.c_str(), FormatViolation(v).c_str());
  return file.Problems.empty() ? 0 : 1;
}

int Check(const std::string& path) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadZrgFile(path, bytes, error)) {
    std::fprintf(stderr, "zrg: %s\n", error.c_str());
    return 2;
  }
  const std::vector<ZrgViolation> violations = CheckZrg(bytes);
  if (violations.empty()) {
    const std::size_t records = ParseZrg(bytes).Records.size();
    std::printf("%s: valid, %zu bytes, %zu %s\n", path.c_str(), bytes.size(), records,
                records == 1 ? "record" : "records");
    return 0;
  }
  for (const ZrgViolation& v : violations)
    std::printf("%s: %s\n", path.c_str(), FormatViolation(v).c_str());
  std::printf("%s: %zu %s\n", path.c_str(), violations.size(),
              violations.size() == 1 ? "violation" : "violations");
  return 1;
}

}  // namespace

int RunZrg(int argc, char** argv) {
  CLI::App app{"Shows and checks ZRG files.", "zrg"};
  app.set_version_flag("--version", std::string("zrg ") + DZ_VERSION);
  app.require_subcommand(1);
  std::string path;
  bool json = false;
  CLI::App* dump = app.add_subcommand("dump", "Print the header and every record");
  dump->add_option("FILE", path, "ZRG file")->required();
  dump->add_flag("--json", json, "Print JSON instead of text");
  CLI::App* check = app.add_subcommand(
      "check", "Check the file's structure; exit status 1 and a list when it is not valid");
  check->add_option("FILE", path, "ZRG file")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "zrg: %s (try 'zrg --help')\n", e.what());
    return 2;
  }
  if (dump->parsed()) return Dump(path, json);
  return Check(path);
}

}  // namespace dz
