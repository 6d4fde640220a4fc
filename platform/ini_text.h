#pragma once
// An INI text held in memory: the in-memory form of the settings files, for tables that the
// program carries as text (the web-service address table). Section and key names compare without
// regard to ASCII case and keep their file order; values are read as written (only the blanks
// around them are dropped, quotes stay). Look-ups are hashed, so tables of thousands of sections
// answer as quickly as small ones. Lines beginning with ";" are comments; a key that occurs twice
// in a section keeps its first value, and a section written twice gathers the keys of both.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

class IniText {
 public:
  struct Entry {
    std::string key;
    std::string value;
  };

  IniText() = default;
  explicit IniText(std::string_view text) { loadText(text); }

  // Replaces the whole content by the text (line breaks CR LF, LF or CR).
  void loadText(std::string_view text);
  void clear();
  // The content as INI text with CR LF line breaks.
  std::string text() const;

  bool sectionExists(std::string_view section) const { return find(section) != nullptr; }
  // Null when the section or the key is missing.
  const std::string* value(std::string_view section, std::string_view key) const;
  std::string readString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  // The keys and values of a section in file order; empty for a missing section.
  const std::vector<Entry>& entries(std::string_view section) const;
  std::vector<std::string> keys(std::string_view section) const;
  std::vector<std::string> sections() const;

  // Names hashed and compared without regard to ASCII case, looked up without a copy.
  struct NoCaseHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const;
  };
  struct NoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using NameIndex = std::unordered_map<std::string, size_t, NoCaseHash, NoCaseEqual>;

  struct Section {
    std::string name;
    std::vector<Entry> entries;
    NameIndex index;  // key -> entry
  };
  // A section found once, for readers that ask it for many keys; null when missing.
  const Section* section(std::string_view name) const { return find(name); }
  // The value of a key of a section found with section(); null when either is missing.
  static const std::string* value(const Section* section, std::string_view key);

 private:
  const Section* find(std::string_view section) const;
  Section& add(std::string_view name);

  std::vector<Section> sections_;
  NameIndex index_;  // section name -> section
};

}  // namespace platform
