/*
 * Parses INI text into a vector of sections in file order, with hash indexes from name to
 * position: one for the sections and one inside each section for its keys. loadText fills them
 * through add; look-ups go through find and then the section's own index, while listings and
 * text() walk the vectors. Vector and index must grow together, or positions point at the wrong
 * item. Pointers to values last until the next loadText or clear.
 */
#include "platform/ini_text.h"

namespace platform {

namespace {

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view trimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Lets entries() return a reference for a missing section too.
const std::vector<IniText::Entry> kNoEntries;

}  // namespace

// Folds case before hashing, because names that NoCaseEqual calls equal must have the same hash.
size_t IniText::NoCaseHash::operator()(std::string_view s) const {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : s) h = (h ^ static_cast<unsigned char>(upperAscii(c))) * 1099511628211ull;
  return static_cast<size_t>(h);
}

bool IniText::NoCaseEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  return true;
}

void IniText::clear() {
  sections_.clear();
  index_.clear();
}

IniText::Section& IniText::add(std::string_view name) {
  // The position is taken before the push, so a new name gets the slot it is about to fill; a
  // known name keeps its slot and first spelling.
  auto [it, novo] = index_.try_emplace(std::string(name), sections_.size());
  if (novo) sections_.push_back(Section{std::string(name), {}, {}});
  return sections_[it->second];
}

void IniText::loadText(std::string_view text) {
  clear();
  Section* atual = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t fim = text.find_first_of("\r\n", pos);
    if (fim == std::string_view::npos) fim = text.size();
    std::string_view linha = trimBlanks(text.substr(pos, fim - pos));
    pos = fim;
    // CR LF counts as one break; a lone CR or LF passes just one of the two tests.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;

    if (linha.empty() || linha.front() == ';') continue;
    if (linha.front() == '[') {
      const size_t fecha = linha.find(']');
      if (fecha == std::string_view::npos) continue;  // a broken header names no section
      // The pointer stays valid while keys are added, since they grow only this section's entries;
      // the next header replaces it.
      atual = &add(trimBlanks(linha.substr(1, fecha - 1)));
      continue;
    }
    if (!atual) continue;  // keys before the first section belong to none
    // Splits at the first '=', so "a = b=c" gives key "a" and value "b=c".
    const size_t igual = linha.find('=');
    if (igual == std::string_view::npos) continue;
    std::string_view chave = trimBlanks(linha.substr(0, igual));
    if (chave.empty()) continue;
    auto [it, novo] = atual->index.try_emplace(std::string(chave), atual->entries.size());
    if (novo) atual->entries.push_back(Entry{std::string(chave), std::string(trimBlanks(linha.substr(igual + 1)))});
  }
}

// Comments and repeated keys do not come back, since loadText never stored them.
std::string IniText::text() const {
  std::string out;
  for (const auto& s : sections_) {
    if (!out.empty()) out += "\r\n";
    out += '[' + s.name + "]\r\n";
    for (const auto& e : s.entries) out += e.key + '=' + e.value + "\r\n";
  }
  return out;
}

const IniText::Section* IniText::find(std::string_view section) const {
  auto it = index_.find(section);
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const std::string* IniText::value(std::string_view section, std::string_view key) const {
  return value(find(section), key);
}

const std::string* IniText::value(const Section* s, std::string_view key) {
  if (!s) return nullptr;
  auto it = s->index.find(key);
  return it == s->index.end() ? nullptr : &s->entries[it->second].value;
}

std::string IniText::readString(std::string_view section, std::string_view key, std::string_view def) const {
  const std::string* v = value(section, key);
  return v ? *v : std::string(def);
}

const std::vector<IniText::Entry>& IniText::entries(std::string_view section) const {
  const Section* s = find(section);
  return s ? s->entries : kNoEntries;
}

std::vector<std::string> IniText::keys(std::string_view section) const {
  std::vector<std::string> out;
  for (const auto& e : entries(section)) out.push_back(e.key);
  return out;
}

std::vector<std::string> IniText::sections() const {
  std::vector<std::string> out;
  for (const auto& s : sections_) out.push_back(s.name);
  return out;
}

}  // namespace platform
