#include "support/test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "convert/convert_file.h"
#include "zrg/bytes.h"

namespace dz::test {

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dz-test-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

ScratchDir::~ScratchDir() {
  for (const std::string& name : List()) {
    std::string p = File(name);
    struct stat st;
    if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::string cmd = "rm -rf '" + p + "'";
      if (std::system(cmd.c_str()) != 0) {
      }
    } else {
      ::unlink(p.c_str());
    }
  }
  ::rmdir(path_.c_str());
}

std::vector<std::string> ScratchDir::List() const {
  return ListNames(path_);
}

std::vector<std::string> ListNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    had_ = true;
    old_ = old;
  }
  ::setenv(name, value, 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    ::setenv(name_.c_str(), old_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string Dxf(const std::vector<Group>& groups) {
  std::string out;
  char code[16];
  for (const Group& g : groups) {
    std::snprintf(code, sizeof code, "%3d\n", g.code);
    out += code;
    out += g.value;
    out += '\n';
  }
  return out;
}

std::string EntitiesOnly(const std::vector<Group>& entityGroups) {
  std::vector<Group> all = {{0, "SECTION"}, {2, "ENTITIES"}};
  all.insert(all.end(), entityGroups.begin(), entityGroups.end());
  all.push_back({0, "ENDSEC"});
  all.push_back({0, "EOF"});
  return Dxf(all);
}

ConversionResult ConvertText(const std::string& dxf, const std::string& targetName) {
  ScratchDir dir;
  const std::string source = dir.File("IN.DXF");
  const std::string target = dir.File(targetName);
  WriteFile(source, dxf);
  RecordingHooks hooks;
  auto run = std::make_unique<Conversion>(hooks, SystemFiles());
  SetRunPaths(*run, source.c_str(), target.c_str());
  ConversionResult result;
  result.ok = ConvertFile(*run);
  result.messages = hooks.messages;
  result.targetExists = FileExists(target);
  if (result.targetExists) result.zrg = ReadFile(target);
  for (const std::string& name : dir.List())
    if (name != "IN.DXF" && name != targetName) result.leftOver.push_back(name);
  return result;
}

std::vector<std::string> Records(const std::string& zrg) {
  std::vector<std::string> records;
  std::size_t pos = 796;
  while (pos + 16 <= zrg.size()) {
    uint32_t length = U32At(zrg, pos + 12);
    if (length < 90 || pos + length > zrg.size()) break;
    records.push_back(zrg.substr(pos, length));
    pos += length;
  }
  return records;
}

uint16_t U16At(const std::string& b, std::size_t o) {
  return GetU16(reinterpret_cast<const uint8_t*>(b.data()) + o);
}
uint32_t U32At(const std::string& b, std::size_t o) {
  return GetU32(reinterpret_cast<const uint8_t*>(b.data()) + o);
}
double F64At(const std::string& b, std::size_t o) { return GetF64(reinterpret_cast<const uint8_t*>(b.data()) + o); }

}  // namespace dz::test
