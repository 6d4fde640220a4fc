/*
 * Writes small INI files into a temporary folder and checks what IniFile reads from them and
 * writes back. Names are matched without case, and of repeated keys the first one counts. Tests
 * that write close the first IniFile and open a second on the same path, so that they judge the
 * file and not the first object's memory.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

using platform::IniFile;
using testsupport::TempDir;

TEST(IniFile, ReadsLikeWindowsIgnoringCaseAndTrimming) {
  TempDir dir;
  testsupport::writeFile(dir / "a.ini", "[Vondrel]\r\nCaption = Loja do Zé \r\nPorta=3306\r\nFlag=x\r\n");
  IniFile ini(dir / "a.ini");
  // The blanks around '=' and the one before the line end are dropped, while those inside the
  // value stay.
  EXPECT_EQ(ini.readString("VONDREL", "caption"), "Loja do Zé");
  EXPECT_EQ(ini.readString("vondrel", "missing", "def"), "def");
  EXPECT_EQ(ini.readString("nosection", "caption"), "");
  EXPECT_EQ(ini.readInteger("vondrel", "porta"), 3306);
  // "x" is not a number, so the default comes back, just as for a missing key.
  EXPECT_EQ(ini.readInteger("vondrel", "flag", 7), 7);
  EXPECT_TRUE(ini.sectionExists("VonDrel"));
  EXPECT_FALSE(ini.valueExists("vondrel", "nada"));
}

TEST(IniFile, AMissingFileReadsAsEmpty) {
  TempDir dir;
  IniFile ini(dir / "none.ini");
  EXPECT_EQ(ini.readString("s", "k", "d"), "d");
  EXPECT_TRUE(ini.sections().empty());
}

TEST(IniFile, WritesThroughAndKeepsTheFileOrder) {
  TempDir dir;
  testsupport::writeFile(dir / "b.ini", "[Z]\nb=1\na=2\n[A]\nx=3\n");
  {
    IniFile ini(dir / "b.ini");
    // "A" finds the existing key "a": its value changes in place, and the key keeps its spelling
    // and its position after "b".
    ini.writeString("z", "A", "20");
    ini.writeString("New", "k", "v");
    ini.deleteKey("A", "x");
  }
  EXPECT_NE(testsupport::readFile(dir / "b.ini").find("k=v"), std::string::npos);
  IniFile again(dir / "b.ini");
  // Section A is still listed although its only key was deleted, and the new section went to the
  // end.
  EXPECT_EQ(again.sections(), (std::vector<std::string>{"Z", "A", "New"}));
  EXPECT_EQ(again.keys("Z"), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(again.readString("Z", "a"), "20");
  EXPECT_EQ(again.readString("New", "K"), "v");
  EXPECT_FALSE(again.valueExists("A", "x"));
}

TEST(IniFile, ReadsSingleByteFilesAsWindows1252) {
  TempDir dir;
  // A lone E3 byte followed by 'o' is not valid UTF-8; in Windows-1252 it is "ã". The value is
  // returned as UTF-8.
  testsupport::writeFile(dir / "c.ini", "[s]\nnome=Jo\xE3o\n");
  IniFile ini(dir / "c.ini");
  EXPECT_EQ(ini.readString("s", "nome"), "João");
}

TEST(IniFile, ReadsValuesAsGetPrivateProfileStringReturnsThem) {
  TempDir dir;
  testsupport::writeFile(dir / "d.ini",
                         "[vondrel]\r\nSENHA=a=b;c\r\nCAPTION=\"Loja; do Zé\"\r\nDIR=' C:\\Corvanex '\r\n"
                         "MEIO=\"abc\r\nUM=\"\r\nMISTO=\"abc'\r\n");
  IniFile ini(dir / "d.ini");
  // Quotes go only when the first and last characters are a matching pair. UM holds a single
  // character, which must not count as both ends of a pair, and MISTO opens with one kind and
  // closes with the other.
  const std::pair<const char*, const char*> cases[] = {
      {"SENHA", "a=b;c"},         // '=' and ';' inside a value are text
      {"CAPTION", "Loja; do Zé"},  // surrounding quotes are dropped
      {"DIR", " C:\\Corvanex "},   // what stands inside them is kept as is
      {"MEIO", "\"abc"},           // a lone quote is text
      {"UM", "\""},
      {"MISTO", "\"abc'"},
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(ini.readString("vondrel", key), expected) << key;
}

TEST(IniFile, TheFirstOfRepeatedKeysIsTheOneReadAndWritten) {
  TempDir dir;
  // PORTA stands here three times, the last in a second [VONDREL] block that counts as part of the
  // first.
  testsupport::writeFile(dir / "e.ini", "[vondrel]\r\nPORTA=3306\r\nCAPTION=x\r\nporta=3307\r\n[VONDREL]\r\nPorta=3308\r\n");
  {
    IniFile ini(dir / "e.ini");
    EXPECT_EQ(ini.readInteger("vondrel", "PORTA"), 3306);
    EXPECT_EQ(ini.keys("vondrel"), (std::vector<std::string>{"PORTA", "CAPTION"}));
    ini.writeInteger("vondrel", "PORTA", 3310);
    EXPECT_EQ(ini.readInteger("vondrel", "PORTA"), 3310);
  }
  IniFile again(dir / "e.ini");
  // Reading 3310 from the file shows that the first line was the one changed: a write to either
  // later line would leave 3306 here.
  EXPECT_EQ(again.readInteger("vondrel", "PORTA"), 3310);
  EXPECT_EQ(again.keys("vondrel"), (std::vector<std::string>{"PORTA", "CAPTION"}));
}

TEST(IniFile, ANulByteEndsItsLineAndTheKeysAfterItAreRead) {
  using namespace std::string_literals;
  // The s suffix keeps the full length of each text; a plain literal would end at its first NUL.
  // In "A=ab\0cd" the rest, "cd", becomes a line without '=' and is dropped.
  struct Caso {
    const char* nome;
    std::string texto;
    std::vector<std::pair<const char*, const char*>> lidos;  // key of section "s" -> value
  } casos[] = {
      {"zeros between lines", "[s]\r\nA=1\r\n\0\0\0\0B=2\r\n"s, {{"A", "1"}, {"B", "2"}}},
      {"zeros left inside a line by a crash", "[s]\r\nA=1\0\0\0\0B=2\r\nC=3\r\n"s, {{"A", "1"}, {"B", "2"}, {"C", "3"}}},
      {"a stray byte inside a value", "[s]\r\nA=ab\0cd\r\nB=2\r\n"s, {{"A", "ab"}, {"B", "2"}}},
      {"zeros before a section", "[t]\r\nX=1\0\0[s]\r\nA=1\r\n"s, {{"A", "1"}}},
      {"a single-byte file", "[s]\r\nA=S\xE3o\0B=2\r\n"s, {{"A", "São"}, {"B", "2"}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    TempDir dir;
    testsupport::writeFile(dir / "nul.ini", c.texto);
    IniFile ini(dir / "nul.ini");
    // The default "(missing)" makes a lost key look different from one with an empty value.
    for (auto [chave, valor] : c.lidos) EXPECT_EQ(ini.readString("s", chave, "(missing)"), valor) << chave;
  }
}
