// XML text escaping and its reversal, zero-filled numbers, positional search and the access key.

#include "fiscal/nfe/auxiliar.h"

#include <gtest/gtest.h>

using namespace fiscal::nfe;

namespace {

// The 44 digits split into state 35, year and month 2401, issuer 11222333000181, model 55, series
// 001, number 000000123, emission type 1, code 12345678 and check digit 0. The offsets used below
// follow from this.
constexpr const char* kChave = "35240111222333000181550010000001231123456780";

// The first flag collapses inner blanks; without it they stay, but the ends are still trimmed.
// Text that already looks escaped is escaped again, so "&amp;" becomes "&amp;amp;" and reversal
// can restore it.
TEST(FiltrarTextoXML, CollapsesBlanksEscapesAndTrims) {
  EXPECT_EQ(FiltrarTextoXML(true, "  a  &  b  ", true, false, ""), "a &amp; b");
  EXPECT_EQ(FiltrarTextoXML(false, " a  b ", true, false, ""), "a  b");
  EXPECT_EQ(FiltrarTextoXML(true, "<\"'>", true, false, ""), "&lt;&quot;&#39;&gt;");
  EXPECT_EQ(FiltrarTextoXML(true, "&amp;", true, false, ""), "&amp;amp;");
}

TEST(FiltrarTextoXML, RemovesAccentsOnlyWhenAsked) {
  EXPECT_EQ(FiltrarTextoXML(true, "Ação Élan ÑÜ", true, false, ""), "Acao Elan NU");
  EXPECT_EQ(FiltrarTextoXML(true, "Ação", false, false, ""), "Ação");
}

TEST(FiltrarTextoXML, CharactersOutsideTheWindowsCodePageBecomeQuestionMarks) {
  // The three bytes form one character and give one question mark, not three; the euro sign
  // belongs to the code page and stays.
  EXPECT_EQ(FiltrarTextoXML(true, "R$ 5 € \xE4\xB8\xAD", false, false, ""), "R$ 5 € ?");
  // The literal is split because a hex escape takes as many hex digits as follow, and b would be
  // read as one.
  EXPECT_EQ(FiltrarTextoXML(true, "a\x01" "b", false, false, ""), "ab");  // forbidden in XML 1.0
  EXPECT_EQ(FiltrarTextoXML(true, "a\xFF" "b", false, false, ""), "a?b");   // not UTF-8
}

TEST(FiltrarTextoXML, LineBreaksAreReplacedOrRemoved) {
  // CR and LF together count as one break, so three separators come out and not four.
  EXPECT_EQ(FiltrarTextoXML(true, "a\r\nb\rc\nd", true, true, "|"), "a|b|c|d");
  EXPECT_EQ(FiltrarTextoXML(true, "a\r\nb", true, true, ""), "ab");
  EXPECT_EQ(FiltrarTextoXML(true, "a\nb", true, false, "|"), "a\nb");
  // Breaks at the ends are trimmed like blanks, so no separator is left over.
  EXPECT_EQ(FiltrarTextoXML(true, " \r\n ", true, true, "|"), "");
}

TEST(ReverterFiltroTextoXML, UndoesOneLevelInOnePass) {
  // What a replacement produces is not scanned again; otherwise this would end as "<" and text
  // holding a literal "&lt;" would not survive the round trip.
  EXPECT_EQ(ReverterFiltroTextoXML("&amp;lt;"), "&lt;");
  EXPECT_EQ(ReverterFiltroTextoXML("a &amp; b &lt;c&gt; &quot;d&quot; &#39;e&#39; &apos;"), "a & b <c> \"d\" 'e' '");
  EXPECT_EQ(ReverterFiltroTextoXML(FiltrarTextoXML(true, "x < y & z", false, false, "")), "x < y & z");
}

TEST(ReverterFiltroTextoXML, NumericReferencesAreUnicodeCharacters) {
  EXPECT_EQ(ReverterFiltroTextoXML("&#x41;&#233;&#xE7;&#x20AC;"), "Aéç€");
  // Malformed or unknown references are kept as they stand instead of raising an error or being
  // dropped.
  EXPECT_EQ(ReverterFiltroTextoXML("&#xZZ; &#; &foo; & x"), "&#xZZ; &#; &foo; & x");
}

TEST(ReverterFiltroTextoXML, CdataLosesOnlyItsMarkers) {
  // Inside CDATA an entity is plain text, so "&amp;" stays.
  EXPECT_EQ(ReverterFiltroTextoXML(" <![CDATA[a &amp; <b>]]> "), "a &amp; <b>");
}

TEST(IntToStrZero, FillsOrKeepsTheRightmostDigits) {
  EXPECT_EQ(IntToStrZero(7, 3), "007");
  // A number wider than the field loses its leading digits without an error.
  EXPECT_EQ(IntToStrZero(12345, 3), "345");
  EXPECT_EQ(IntToStrZero(0, 0), "");
}

TEST(RetornarPosEx, SearchesFromAPosition) {
  EXPECT_EQ(RetornarPosEx("b", "abcabc"), 2);
  // Positions count from 1, and the result counts from the start of the text, not from the search
  // position; 0 means not found.
  EXPECT_EQ(RetornarPosEx("b", "abcabc", 3), 5);
  EXPECT_EQ(RetornarPosEx("z", "abc"), 0);
  EXPECT_EQ(RetornarPosEx("", "abc"), 0);
}

TEST(ChaveDeAcesso, CheckDigitOfFortyThreeDigits) {
  // Starting at -1 shows that the 0 expected below was written by the call.
  int digito = -1;
  EXPECT_TRUE(GerarDigito(digito, std::string(kChave).substr(0, 43)));
  EXPECT_EQ(digito, 0);
  EXPECT_FALSE(GerarDigito(digito, "123"));
  EXPECT_EQ(digito, 0);
}

TEST(ChaveDeAcesso, ValidationChecksDigitStateMonthAndIssuer) {
  EXPECT_TRUE(ValidarChave(kChave));
  std::string errada = kChave;
  errada[43] = '1';
  EXPECT_FALSE(ValidarChave(errada));
  // State 00 and month 13, each with a recomputed check digit.
  for (auto [pos, trecho] : {std::pair{0, "00"}, std::pair{4, "13"}}) {
    std::string k = std::string(kChave).substr(0, 43);
    k.replace(static_cast<size_t>(pos), 2, trecho);
    int d = 0;
    // With a matching check digit the refusal can come just from the state or the month.
    GerarDigito(d, k);
    EXPECT_FALSE(ValidarChave(k + std::to_string(d))) << k;
  }
  EXPECT_FALSE(ValidarChave("123"));
}

TEST(ChaveDeAcesso, Extractors) {
  EXPECT_EQ(ExtrairModeloChaveAcesso(kChave), "55");
  EXPECT_EQ(ExtrairSerieChaveAcesso(kChave), 1);
  EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(kChave), 1);
  EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(kChave), "11222333000181");
  // Series 920 with emission type 1: an issuer with a CPF, in positions 10-20.
  std::string cpf = kChave;
  // The series sits at offset 22, after 2 + 4 + 14 + 2 digits. The check digit is not recomputed,
  // so the extractor must work without a valid one.
  cpf.replace(22, 3, "920");
  EXPECT_EQ(ExtrairCNPJCPFChaveAcesso(cpf), std::string(kChave).substr(9, 11));
}

TEST(Validacoes, CodesMonthsAndDigits) {
  EXPECT_TRUE(ValidarCodigoUF(35));
  EXPECT_TRUE(ValidarCodigoUF(91));
  EXPECT_FALSE(ValidarCodigoUF(0));
  EXPECT_TRUE(ValidarAAMM("2412"));
  // The year is 24 and the month 00, which is below the range 01 to 12.
  EXPECT_FALSE(ValidarAAMM("2400"));
  EXPECT_FALSE(ValidarAAMM("24a1"));
  EXPECT_TRUE(ValidarNumeros("0123"));
  EXPECT_FALSE(ValidarNumeros(""));
  EXPECT_FALSE(ValidarNumeros("1 2"));
}

TEST(Atributos, ValuesAreEscaped) {
  // The result starts with a blank, so it can be appended directly after an element name.
  EXPECT_EQ(AtributoXML("Id", "a\"&<b"), " Id=\"a&quot;&amp;&lt;b\"");
  EXPECT_EQ(EscaparTextoXML("x>y"), "x&gt;y");
}

}  // namespace
