#include "platform/ini_file.h"

#include <cstring>

#define SI_NO_CONVERSION  // values stay UTF-8 bytes; names compare case-insensitively
#include <SimpleIni.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/atomic_file_writer.h"
#include "platform/codepage.h"
#include "platform/text.h"

namespace platform {

struct IniFile::Impl {
  // UTF-8, no multi-line values. Repeated keys are all kept, so the first one is read (as Windows
  // reads it) and a write replaces them by one at the first one's place.
  CSimpleIniA ini{true, true, false};
  // Lines are written "key=value", as Windows writes them.
  Impl() { ini.SetSpaces(false); }
};

IniFile::IniFile(std::filesystem::path file, bool writeThrough)
    : file_(std::move(file)), writeThrough_(writeThrough), impl_(std::make_unique<Impl>()) {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string data = ss.str();
  if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) data.erase(0, 3);
  // The parser stops at a NUL byte. A NUL (a stray byte, or the zeros a crash leaves in a file cut
  // short) ends its line instead, so every line after it is still read.
  std::replace(data.begin(), data.end(), '\0', '\n');
  if (!isValidUtf8(data)) data = cp1252ToUtf8(data);
  if (impl_->ini.LoadData(data) < 0) throw std::runtime_error("Não foi possível ler o arquivo " + file_.string());
}

IniFile::~IniFile() = default;

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
  const char* v = impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (!v) return def;
  std::string value = trim(v);
  // Windows drops the quotes of a value written between a pair of them ("a; b" or 'a; b').
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

long long IniFile::readInteger(const std::string& section, const std::string& key, long long def) const {
  auto v = parseInt(readString(section, key));
  return v ? *v : def;
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const {
  return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const std::string& section, const std::string& key, double def) const {
  std::string s = readString(section, key);
  if (s.empty()) return def;
  if (auto v = parseFloatBr(s)) return *v;
  try {
    size_t used = 0;
    double d = std::stod(s, &used);
    return used == s.size() ? d : def;
  } catch (...) {
    return def;
  }
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
  // The key keeps the spelling it has in the file.
  std::string name = key;
  if (const auto* keys = impl_->ini.GetSection(section.c_str())) {
    auto it = keys->find(CSimpleIniA::Entry(key.c_str()));
    if (it != keys->end()) name = it->first.pItem;
  }
  impl_->ini.SetValue(section.c_str(), name.c_str(), value.c_str(), nullptr, true);
  changed();
}

void IniFile::writeInteger(const std::string& section, const std::string& key, long long value) {
  writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
  writeString(section, key, value ? "1" : "0");
}

std::string IniFile::firstValueWithLineBreak() const {
  CSimpleIniA::TNamesDepend secoes;
  impl_->ini.GetAllSections(secoes);
  secoes.sort(CSimpleIniA::Entry::LoadOrder());
  for (const auto& secao : secoes) {
    CSimpleIniA::TNamesDepend chaves;
    impl_->ini.GetAllKeys(secao.pItem, chaves);
    chaves.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto& chave : chaves) {
      const char* v = impl_->ini.GetValue(secao.pItem, chave.pItem, nullptr);
      if (v && std::strpbrk(v, "\r\n")) return std::string(secao.pItem) + "." + chave.pItem;
    }
  }
  return {};
}

bool IniFile::sectionExists(const std::string& section) const {
  return impl_->ini.GetSection(section.c_str()) != nullptr;
}

bool IniFile::valueExists(const std::string& section, const std::string& key) const {
  return impl_->ini.GetValue(section.c_str(), key.c_str(), nullptr) != nullptr;
}

std::vector<std::string> IniFile::sections() const {
  CSimpleIniA::TNamesDepend names;
  impl_->ini.GetAllSections(names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> out;
  for (auto& n : names) out.emplace_back(n.pItem);
  return out;
}

std::vector<std::string> IniFile::keys(const std::string& section) const {
  CSimpleIniA::TNamesDepend names;
  impl_->ini.GetAllKeys(section.c_str(), names);
  names.sort(CSimpleIniA::Entry::LoadOrder());
  std::vector<std::string> out;
  for (auto& n : names) out.emplace_back(n.pItem);
  return out;
}

void IniFile::eraseSection(const std::string& section) {
  impl_->ini.Delete(section.c_str(), nullptr);
  changed();
}

void IniFile::deleteKey(const std::string& section, const std::string& key) {
  impl_->ini.Delete(section.c_str(), key.c_str());
  changed();
}

void IniFile::updateFile() {
  std::string data;
  impl_->ini.Save(data);
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  AtomicFileWriter out(file_, fileMode_);
  out.write(data);
  out.commit();
}

void IniFile::changed() {
  if (writeThrough_) updateFile();
}

}  // namespace platform
