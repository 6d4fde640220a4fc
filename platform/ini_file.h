#pragma once
// Settings files with the semantics of Windows INI files: section and key names compare without
// regard to case, the file keeps its order, values are trimmed, missing values give the caller's
// default. Writes go to the file at once (as the Windows API does) unless the object is told not to.
// Files are read as UTF-8; a file that is not valid UTF-8 is read as Windows-1252. A NUL byte ends
// its line, so the lines after it are still read.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class IniFile {
 public:
  // A missing file reads as empty; throws std::runtime_error when the file cannot be held in memory.
  explicit IniFile(std::filesystem::path file, bool writeThrough = true);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  const std::filesystem::path& fileName() const { return file_; }

  std::string readString(const std::string& section, const std::string& key,
                         const std::string& def = {}) const;
  // Windows reads integers leniently: a value that is not a number gives the default.
  long long readInteger(const std::string& section, const std::string& key, long long def = 0) const;
  // Like ReadBool: a number other than zero is true; non-numbers give the default.
  bool readBool(const std::string& section, const std::string& key, bool def = false) const;
  // Reads a double written with a point or a comma.
  double readFloat(const std::string& section, const std::string& key, double def = 0) const;

  void writeString(const std::string& section, const std::string& key, const std::string& value);
  void writeInteger(const std::string& section, const std::string& key, long long value);
  void writeBool(const std::string& section, const std::string& key, bool value);

  bool sectionExists(const std::string& section) const;
  bool valueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> sections() const;
  std::vector<std::string> keys(const std::string& section) const;
  // The first "section.key" whose value holds a line break (CR or LF), which a settings file
  // cannot store: written out, the rest of the value would become lines of their own, even
  // sections. Empty when there is none.
  std::string firstValueWithLineBreak() const;
  void eraseSection(const std::string& section);
  void deleteKey(const std::string& section, const std::string& key);

  // Permission bits the file is written with (default 0666 less the umask); a file holding
  // passwords is written 0600.
  void setFileMode(unsigned mode) { fileMode_ = mode; }

  // Writes pending changes (needed only when writeThrough is off). Throws std::system_error
  // when the file cannot be written.
  void updateFile();

 private:
  struct Impl;
  std::filesystem::path file_;
  bool writeThrough_;
  unsigned fileMode_ = 0666;
  std::unique_ptr<Impl> impl_;
  void changed();
};

}  // namespace platform
