// The manual pages and the programs' --help agree: every option that --help
// lists has its entry in the page, and the page describes no option that the
// program does not take; the same for the commands of zrg.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/process_support.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

struct Listing {
  std::set<std::string> options;
  std::set<std::string> commands;
};

// The first word of every indented line below the heading, up to the next
// line that is empty or not indented.
std::vector<std::string> FirstWordsUnder(const std::string& help, const std::string& heading) {
  std::vector<std::string> words;
  std::istringstream in(help);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == heading) {
      inside = true;
    } else if (inside && (line.empty() || line[0] != ' ')) {
      inside = false;
    } else if (inside) {
      std::istringstream fields(line);
      std::string word;
      if (fields >> word) words.push_back(word);
    }
  }
  return words;
}

// What --help of the program (and of each of its commands) lists.
Listing FromHelp(const std::string& program, const std::vector<std::string>& env = {}) {
  Listing l;
  auto addOptions = [&l](const std::string& help) {
    for (const std::string& word : FirstWordsUnder(help, "Options:")) {
      if (word[0] != '-') continue;  // a description wrapped onto its own line
      std::istringstream names(word);  // "-j,--jobs"
      std::string name;
      while (std::getline(names, name, ',')) l.options.insert(name);
    }
  };
  const ProcessResult top = RunProgram(program, {"--help"}, "", env);
  EXPECT_EQ(top.status, 0) << top.err;
  addOptions(top.out);
  for (const std::string& command : FirstWordsUnder(top.out, "Subcommands:")) {
    l.commands.insert(command);
    const ProcessResult sub = RunProgram(program, {command, "--help"}, "", env);
    EXPECT_EQ(sub.status, 0) << command << ": " << sub.err;
    addOptions(sub.out);
  }
  return l;
}

// What the manual page describes: the tags of the .TP paragraphs under
// OPTIONS and COMMANDS; a tag's words that start with a dash are options, the
// first word of a tag under COMMANDS that does not is a command.
Listing FromManPage(const std::string& roff) {
  Listing l;
  std::istringstream in(roff);
  std::string line, section;
  bool tagNext = false;
  const std::regex option("-{1,2}[A-Za-z0-9][-A-Za-z0-9]*");
  const std::regex command("^\\.B[IR]? ([a-z]+)");
  while (std::getline(in, line)) {
    if (line.rfind(".SH ", 0) == 0) {
      section = line.substr(4);
      continue;
    }
    if (section != "OPTIONS" && section != "COMMANDS") continue;
    if (line == ".TP") {
      tagNext = true;
      continue;
    }
    if (!tagNext) continue;
    tagNext = false;
    std::string tag = std::regex_replace(line, std::regex("\\\\-"), "-");
    tag = std::regex_replace(tag, std::regex("\\\\f[BIRP]"), "");
    bool any = false;
    for (std::sregex_iterator it(tag.begin(), tag.end(), option), end; it != end; ++it) {
      l.options.insert(it->str());
      any = true;
    }
    std::smatch m;
    if (!any && section == "COMMANDS" && std::regex_search(tag, m, command))
      l.commands.insert(m[1]);
  }
  return l;
}

std::string Page(const std::string& name) {
  return ReadFile(std::string(DZ_SOURCE_DIR) + "/docs/man/" + name + ".1");
}

TEST(ManPages, OptionsAgreeWithHelp) {
  struct Program {
    std::string name, path;
  };
  std::vector<Program> programs = {{"dxf2zrg", DZ_DXF2ZRG}};
#ifdef DZ_ZRG
  programs.push_back({"zrg", DZ_ZRG});
#endif
  for (const Program& p : programs) {
    SCOPED_TRACE(p.name);
    const Listing help = FromHelp(p.path);
    const Listing page = FromManPage(Page(p.name));
    EXPECT_FALSE(help.options.empty());
    EXPECT_EQ(page.options, help.options);
    EXPECT_EQ(page.commands, help.commands);
  }
}

#ifdef DZ_DXF_ZRG
TEST(ManPages, DesktopOptionsAgreeWithHelp) {
  // Without a display, so that no window can open.
  const ProcessResult r = RunProgram(DZ_DXF_ZRG, {"--help"}, "", {"DISPLAY="});
  if (r.status != 0 && (r.err.find("is not on a mapped drive") != std::string::npos ||
                        r.err.find("cannot open the X display") != std::string::npos))
    GTEST_SKIP() << "dxf_zrg does not answer --help yet: " << r.err;
  const Listing help = FromHelp(DZ_DXF_ZRG, {"DISPLAY="});
  EXPECT_EQ(FromManPage(Page("dxf_zrg")).options, help.options);
}
#endif

}  // namespace
}  // namespace dz::test
