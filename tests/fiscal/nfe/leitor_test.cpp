// The text-search field reader: cutting groups by name, level and occurrence, reading fields by
// kind (a table of cases), attributes, the CNPJ/CPF pair and file loading.

#include "fiscal/nfe/leitor.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "fiscal/vocabulary/fyxo_exception.h"
#include "tests/support/temp_dir.h"

using namespace fiscal;
using namespace fiscal::nfe;
using platform::Date;
using platform::DateTime;
using platform::Time;

namespace {

// Makes the whole text the current group, which is where rCampo and rAtributo look. setArquivo
// empties the group, so setGrupo has to come second.
Leitor ComGrupo(const std::string& xml) {
  Leitor l;
  l.setArquivo(xml);
  l.setGrupo(l.Arquivo());
  return l;
}

// --- rCampo: the content of a field, converted by kind -----------------------------------------

struct CasoCampo {
  const char* grupo;
  // The kind decides both how the content is converted and how AsString shows it.
  TpcnTipoCampo tipo;
  const char* tag;
  // Stop tag: the field counts only if it comes before this tag. Empty means no limit.
  const char* parada;
  const char* esperado;  // the value as text (decimal comma, dates dd/mm/yyyy hh:nn:ss)
};

class LeituraDeCampo : public testing::TestWithParam<CasoCampo> {};

// Comparing the text form lets one table cover all kinds, but it also means an empty number or
// date shows as "0".
TEST_P(LeituraDeCampo, DaOValorDoTipo) {
  const CasoCampo& c = GetParam();
  const Leitor l = ComGrupo(c.grupo);
  EXPECT_EQ(l.rCampo(c.tipo, c.tag, c.parada).AsString(), c.esperado) << c.grupo;
}

// When a decimal has several separators, the last one marks the fraction and the others are
// dropped, so both "1.234,56" and "1,234.56" give 1234,56. An integer keeps its digits only:
// "12a3" reads as 123. A number too large for 32 bits gives 0 with tcInt, while tcInt64 keeps it.
// A stop tag that is not in the group has no effect, as with "zz". A field without its end tag
// reads as absent instead of running on to the end of the group.
INSTANTIATE_TEST_SUITE_P(
    Casos, LeituraDeCampo,
    testing::Values(
        // texts: escaping undone by tcStr only, content trimmed of blanks and control characters
        CasoCampo{"<g><xNome>A &amp; B</xNome></g>", tcStr, "xNome", "", "A & B"},
        CasoCampo{"<g><xNome>A &amp; B</xNome></g>", tcEsp, "xNome", "", "A &amp; B"},
        CasoCampo{"<g><xNome>\r\n\t  texto  \r\n</xNome></g>", tcStr, "xNome", "", "texto"},
        CasoCampo{"<g><xNome>x</xNome></g>", tcStr, " xNome ", "", "x"},
        // tag names compared without regard to letter case; a start tag with attributes
        CasoCampo{"<g><XNOME>maiusculo</XNOME></g>", tcStr, "xNome", "", "maiusculo"},
        CasoCampo{"<g><xTexto a=\"1\">com atributo</xTexto></g>", tcStr, "xTexto", "", "com atributo"},
        // absent, short empty form, end tag missing
        CasoCampo{"<g><a>1</a></g>", tcStr, "xNome", "", ""},
        CasoCampo{"<g><xNome/></g>", tcStr, "xNome", "", ""},
        CasoCampo{"<g><xNome>sem fim</g>", tcStr, "xNome", "", ""},
        // the first occurrence wins, nested groups included
        CasoCampo{"<g><h><vBC>1.00</vBC></h><vBC>2.00</vBC></g>", tcDe2, "vBC", "", "1"},
        // stop tag: a field after it reads as absent
        CasoCampo{"<g><a>1</a><b>2</b></g>", tcStr, "b", "a", ""},
        CasoCampo{"<g><a>1</a><b>2</b></g>", tcStr, "a", "b", "1"},
        CasoCampo{"<g><a>1</a><b>2</b></g>", tcStr, "a", "zz", "1"},
        // integers: digits only
        CasoCampo{"<g><n>-15</n></g>", tcInt, "n", "", "15"},
        CasoCampo{"<g><n>1.234</n></g>", tcInt, "n", "", "1234"},
        CasoCampo{"<g><n>12a3</n></g>", tcInt, "n", "", "123"},
        CasoCampo{"<g><n></n></g>", tcInt, "n", "", "0"},
        CasoCampo{"<g></g>", tcInt, "n", "", "0"},
        CasoCampo{"<g><n>99999999999</n></g>", tcInt, "n", "", "0"},
        CasoCampo{"<g><n>99999999999</n></g>", tcInt64, "n", "", "99999999999"},
        // decimals: "." or ","; only the last separator counts
        CasoCampo{"<g><v>1.234,56</v></g>", tcDe2, "v", "", "1234,56"},
        CasoCampo{"<g><v>1,234.56</v></g>", tcDe2, "v", "", "1234,56"},
        CasoCampo{"<g><v>12.5</v></g>", tcDe2, "v", "", "12,5"},
        CasoCampo{"<g><v>12,5</v></g>", tcDe10, "v", "", "12,5"},
        CasoCampo{"<g><v>-0.0001</v></g>", tcDe4, "v", "", "-0,0001"},
        CasoCampo{"<g><v>abc</v></g>", tcDe2, "v", "", "0"},
        // an exponent or a hexadecimal form is no decimal of a note: unreadable, like any other
        CasoCampo{"<g><v>0x1p3</v></g>", tcDe2, "v", "", "0"},
        CasoCampo{"<g><v>1e3</v></g>", tcDe2, "v", "", "0"},
        CasoCampo{"<g><v>+-5</v></g>", tcDe2, "v", "", "0"},
        CasoCampo{"<g></g>", tcDe2, "v", "", "0"},
        // dates and date-times as written, the zone offset ignored
        CasoCampo{"<g><d>2024-05-10</d></g>", tcDat, "d", "", "10/05/2024"},
        CasoCampo{"<g><d>2019-03-01T10:00:00-03:00</d></g>", tcDatHor, "d", "", "01/03/2019 10:00:00"},
        CasoCampo{"<g><d>2019-03-01T23:59:58.123+05:00</d></g>", tcDatHor, "d", "", "01/03/2019 23:59:58"},
        CasoCampo{"<g><d>01/03/2019 10:15</d></g>", tcDatHor, "d", "", "01/03/2019 10:15:00"},
        CasoCampo{"<g><d>01/03/2019T10:15:20</d></g>", tcDatHor, "d", "", "01/03/2019 10:15:20"},
        CasoCampo{"<g><d>01/03/201910:15:20</d></g>", tcDatHor, "d", "", "01/03/2019 10:15:20"},
        CasoCampo{"<g><d>2019-03-01T10:15</d></g>", tcDatHor, "d", "", "01/03/2019 10:15:00"},
        CasoCampo{"<g><d>20240510</d></g>", tcDatCFe, "d", "", "10/05/2024"},
        CasoCampo{"<g><d>10/05/2024</d></g>", tcDatVcto, "d", "", "10/05/2024"},
        CasoCampo{"<g><d>20240510102030</d></g>", tcDatHorCFe, "d", "", "10/05/2024 10:20:30"},
        CasoCampo{"<g><d>10052024</d></g>", tcDatBol, "d", "", "10/05/2024"},
        CasoCampo{"<g></g>", tcDat, "d", "", "0"},
        CasoCampo{"<g><d></d></g>", tcDatHor, "d", "", "0"}));

// The date part stays empty, so the expected values are built from Date() and a time. The compact
// form 235959 is cut into pairs of digits.
TEST(LeituraDeCampo, HorasSaoHorasDoDiaSemData) {
  const Leitor l = ComGrupo("<g><h>10:20:30</h><c>235959</c></g>");
  EXPECT_EQ(l.rCampo(tcHor, "h").AsDateTime(), DateTime(Date(), Time{10, 20, 30, 0}));
  EXPECT_EQ(l.rCampo(tcHorCFe, "c").AsDateTime(), DateTime(Date(), Time{23, 59, 59, 0}));
  EXPECT_TRUE(l.rCampo(tcHor, "ausente").AsDateTime().isNull());
}

// An absent field still returns a value object that every conversion accepts, so callers need no
// test for presence. The price is that AsString gives "0" for it and not an empty text.
TEST(LeituraDeCampo, ValorVazioConverteParaDataZeroNumeroZeroETextoZero) {
  const ValorLido v = ComGrupo("<g></g>").rCampo(tcDat, "d");
  EXPECT_TRUE(v.AsDateTime().isNull());
  EXPECT_EQ(v.AsFloat(), 0.0);
  EXPECT_EQ(v.AsString(), "0");
}

TEST(LeituraDeCampo, DecimalComoInteiroComCasasImplicitas) {
  Leitor l = ComGrupo("<g><v>12345</v></g>");
  // With this option the kind gives the number of implied places: 12345 is divided by 100 for
  // tcDe2 and by 10000 for tcDe4.
  l.FloatIsIntString = true;
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, "v").AsFloat(), 123.45);
  EXPECT_DOUBLE_EQ(l.rCampo(tcDe4, "v").AsFloat(), 1.2345);
  l = ComGrupo("<g><v>INF</v></g>");
  // The assignment above replaced the whole reader, including this option, so it has to be set
  // again. Infinity is refused in this mode too.
  l.FloatIsIntString = true;
  EXPECT_THROW(l.rCampo(tcDe2, "v"), EFyxoException);
}

// One field that cannot be read and the exact message expected for it.
struct CasoErro {
  const char* grupo;
  TpcnTipoCampo tipo;
  const char* mensagem;
};

// Kept apart from the conversion table because these rows expect an exception and no value.
class ErroDeCampo : public testing::TestWithParam<CasoErro> {};

TEST_P(ErroDeCampo, FalhaComAMensagem) {
  const CasoErro& c = GetParam();
  const Leitor l = ComGrupo(c.grupo);
  try {
    // The tag is passed in lower case, while the messages that name it show it in capitals.
    l.rCampo(c.tipo, "campo");
    // Reached only if nothing was thrown. FAIL records the failure and leaves the test, so the
    // handler below does not run.
    FAIL() << "sem erro: " << c.grupo;
  } catch (const EFyxoException& e) {
    EXPECT_STREQ(e.what(), c.mensagem);
  }
}

// A date-time needs a time part: "2024-05-10" alone leaves an empty hour, which is the '' of the
// message, although missing seconds are accepted elsewhere. 2023 is no leap year, so 29 February
// is refused. Infinities and not-a-numbers raise where other unreadable decimals give 0, and the
// message quotes them trimmed but in their own letter case.
INSTANTIATE_TEST_SUITE_P(
    Casos, ErroDeCampo,
    testing::Values(
        // the kinds the reader cannot read fail whatever the content, even when the tag is absent
        CasoErro{"<g><campo>true</campo></g>", tcBoolStr, "Tag <CAMPO> com conteúdo inválido. true"},
        CasoErro{"<g></g>", tcBoolStr, "Tag <CAMPO> com conteúdo inválido. "},
        CasoErro{"<g><campo>x</campo></g>", tcStrOrig, "Tag <CAMPO> com conteúdo inválido. x"},
        CasoErro{"<g><campo>7</campo></g>", tcNumStr, "Tag <CAMPO> com conteúdo inválido. 7"},
        CasoErro{"<g><campo>1.5</campo></g>", tcDe1, "Tag <CAMPO> com conteúdo inválido. 1.5"},
        // date and time parts that are no numbers, impossible dates and times
        CasoErro{"<g><campo>20x4-01-01</campo></g>", tcDat, "'20x4' não é um valor inteiro válido"},
        CasoErro{"<g><campo>2024-13-01</campo></g>", tcDat, "Argumento inválido para codificar data"},
        CasoErro{"<g><campo>2023-02-29</campo></g>", tcDat, "Argumento inválido para codificar data"},
        CasoErro{"<g><campo>25:00:00</campo></g>", tcHor, "Argumento inválido para codificar hora"},
        CasoErro{"<g><campo>2024-05-10</campo></g>", tcDatHor, "'' não é um valor inteiro válido"},
        // a not-a-number or an infinity in a decimal, in any spelling number conversions take
        CasoErro{"<g><campo>NaN</campo></g>", tcDe2, "'NaN' não é um valor decimal válido"},
        CasoErro{"<g><campo> -inf </campo></g>", tcDe4, "'-inf' não é um valor decimal válido"},
        CasoErro{"<g><campo>+Infinity</campo></g>", tcDe10, "'+Infinity' não é um valor decimal válido"},
        CasoErro{"<g><campo>nan(0x7)</campo></g>", tcDe2, "'nan(0x7)' não é um valor decimal válido"}));

// --- rExtrai: groups by name, occurrence and level ---------------------------------------------

constexpr const char* kTresItens =
    "<NFe><infNFe><det nItem=\"1\"><prod><cProd>A</cProd></prod></det>"
    "<det nItem=\"2\"><prod><cProd>B</cProd></prod></det>"
    "<det nItem=\"3\"><prod><cProd>C</cProd></prod></det><total/></infNFe></NFe>";

// rExtrai takes the level, the start tag text, the name of the end tag and the occurrence, counted
// from 1. What it cuts out is returned and also becomes both the current group and the text of
// that level.
TEST(CorteDeGrupo, AcharAOcorrenciaPeloNumero) {
  Leitor l;
  l.setArquivo(kTresItens);
  EXPECT_EQ(l.rExtrai(1, "det", "", 3), "<det nItem=\"3\"><prod><cProd>C</cProd></prod></det>");
  EXPECT_EQ(l.Grupo(), l.Nivel(1));
  // The field is read from the group just cut, so the third item gives C although A comes first in
  // the document.
  EXPECT_EQ(l.rCampo(tcStr, "cProd").AsString(), "C");
  // The start tag may carry attribute text; occurrences still count by end tags, so the second
  // item is found as the second occurrence only.
  EXPECT_EQ(l.rExtrai(1, "det nItem=\"2\"", "det"), "");
  // The second argument carries the attribute, so the third must give the bare name for the end
  // tag to be found.
  EXPECT_EQ(l.rExtrai(1, "det nItem=\"2\"", "det", 2), "<det nItem=\"2\"><prod><cProd>B</cProd></prod></det>");
  EXPECT_EQ(l.rExtrai(1, "det", "", 4), "");
  // A failed search empties the group, so a later rCampo cannot read fields of the item found
  // before.
  EXPECT_EQ(l.Grupo(), "");
}

// An occurrence past the last one gives empty text, so a loop that counts upwards can end on the
// first empty result.
TEST(CorteDeGrupo, TerceiroItemDeDoisNaoExiste) {
  Leitor l;
  l.setArquivo("<a><det nItem=\"1\">x</det><det nItem=\"2\">y</det></a>");
  EXPECT_EQ(l.rExtrai(1, "det", "", 3), "");
  EXPECT_EQ(l.Grupo(), "");
}

// The names share a prefix, so both tags must match as whole names. Stopping at </ICMS00> would
// cut the group short and lose its own end tag.
TEST(CorteDeGrupo, ICMSParaNoFimDoICMSNaoNoDoICMS00) {
  Leitor l;
  l.setArquivo("<imposto><ICMS><ICMS00><orig>0</orig></ICMS00></ICMS><IPI/></imposto>");
  EXPECT_EQ(l.rExtrai(1, "ICMS"), "<ICMS><ICMS00><orig>0</orig></ICMS00></ICMS>");
  EXPECT_EQ(l.rExtrai(2, "ICMS00"), "<ICMS00><orig>0</orig></ICMS00>");
}

TEST(CorteDeGrupo, FormaVaziaCurtaNaoEAchadaELidaComoAusente) {
  Leitor l;
  l.setArquivo("<a><b/><c>1</c></a>");
  EXPECT_EQ(l.rExtrai(1, "b"), "");
  // The failed search above left the group empty. Restoring it makes the next line test the short
  // empty form and not an empty group.
  l.setGrupo(l.Arquivo());
  EXPECT_EQ(l.rCampo(tcStr, "b").AsString(), "");
}

// Level n is searched inside the text kept for level n-1, and level 1 inside the document. The
// same call for "v" at level 2 therefore gives 2 under "b" and 1 under "a".
TEST(CorteDeGrupo, CadaNivelProcuraDentroDoAnterior) {
  Leitor l;
  l.setArquivo("<r><a><v>1</v></a><b><v>2</v></b></r>");
  ASSERT_NE(l.rExtrai(1, "b"), "");
  EXPECT_EQ(l.rExtrai(2, "v"), "<v>2</v>");
  // Going back to level 1 searches the document again, not "b", so "a" can still be found.
  ASSERT_NE(l.rExtrai(1, "a"), "");
  // A group not found leaves its level as it was.
  EXPECT_EQ(l.rExtrai(1, "zz"), "");
  EXPECT_EQ(l.Nivel(1), "<a><v>1</v></a>");
  // Level 1 still holds "a" after the failed search for "zz", so level 2 goes on working inside
  // it.
  EXPECT_EQ(l.rExtrai(2, "v"), "<v>1</v>");
}

// Levels 1 to 10 can hold a group. Level 11 can be searched but has nowhere to keep a result, and
// levels 0 and 12 are refused at once.
TEST(CorteDeGrupo, NiveisForaDaFaixa) {
  std::string aninhado = "x";
  // Wraps from the inside out, which leaves n1 outermost and n11 innermost, so each level finds
  // its group inside the one before.
  for (int n = 11; n >= 1; --n) aninhado = "<n" + std::to_string(n) + ">" + aninhado + "</n" + std::to_string(n) + ">";
  Leitor l;
  l.setArquivo(aninhado);
  EXPECT_THROW(l.rExtrai(0, "n1"), std::out_of_range);
  EXPECT_THROW(l.rExtrai(12, "n1"), std::out_of_range);
  for (int n = 1; n <= 10; ++n) ASSERT_NE(l.rExtrai(n, "n" + std::to_string(n)), "") << n;
  EXPECT_EQ(l.rExtrai(11, "zz"), "");  // absent: nothing to store
  // The same level as in the line above, but this time the group exists and there is no place to
  // store it, so the call throws.
  EXPECT_THROW(l.rExtrai(11, "n11"), std::out_of_range);
}

// Texts cut from the old document must not outlive it, or a search at level 2 would return fields
// of the earlier note.
TEST(CorteDeGrupo, NovoDocumentoEsvaziaNiveisEGrupo) {
  Leitor l;
  l.setArquivo("<a><b>1</b></a>");
  ASSERT_NE(l.rExtrai(1, "b"), "");
  l.setArquivo("<x><b>2</b></x>");
  EXPECT_EQ(l.Nivel(1), "");
  EXPECT_EQ(l.Grupo(), "");
  // Level 1 is empty after the new document is set, so a search at level 2 finds nothing until a
  // group is cut at level 1.
  EXPECT_EQ(l.rExtrai(2, "b"), "");
  EXPECT_EQ(l.rExtrai(1, "b"), "<b>2</b>");
}

TEST(CorteDeGrupo, GrupoAtribuidoDeForaECopiado) {
  Leitor l;
  l.setArquivo("<a><b>1</b></a>");
  {
    // This string is destroyed at the end of the block, so the read that follows works only if the
    // reader kept its own copy.
    const std::string externo = "<z><b>fora</b></z>";
    l.setGrupo(externo);
  }
  EXPECT_EQ(l.rCampo(tcStr, "b").AsString(), "fora");
  // The argument may refer to the reader's own storage, so setGrupo must not clear or overwrite
  // its text before it has taken the new one.
  l.setGrupo(l.Grupo());  // its own text again
  EXPECT_EQ(l.rCampo(tcStr, "b").AsString(), "fora");
}

// --- CNPJ/CPF and attributes -------------------------------------------------------------------

TEST(CNPJCPF, CNPJVazioDaOCPF) {
  // The CPF is read only when the CNPJ is empty once trimmed. If both are filled the CNPJ wins,
  // and with neither the result is empty.
  EXPECT_EQ(ComGrupo("<g><CNPJ></CNPJ><CPF>12345678909</CPF></g>").rCampoCNPJCPF(), "12345678909");
  EXPECT_EQ(ComGrupo("<g><CNPJ>11222333000181</CNPJ><CPF>1</CPF></g>").rCampoCNPJCPF(), "11222333000181");
  EXPECT_EQ(ComGrupo("<g><CNPJ>  </CNPJ></g>").rCampoCNPJCPF(), "");
}

// One attribute lookup in a group that may be cut off after its start tags, since only the tag
// text matters.
struct CasoAtributo {
  const char* grupo;
  const char* atributo;
  // Tag from which the search starts; empty means the first match in the group counts.
  const char* tag;
  const char* esperado;
};

class LeituraDeAtributo : public testing::TestWithParam<CasoAtributo> {};

// The result is compared as plain text, so an absent attribute and an empty one look the same to
// the caller.
TEST_P(LeituraDeAtributo, DaOValor) {
  const CasoAtributo& c = GetParam();
  EXPECT_EQ(ComGrupo(c.grupo).rAtributo(c.atributo, c.tag), c.esperado) << c.grupo;
}

// The name may come with its equals sign, or with the tag in front as in "Reference URI=". Either
// quote character is accepted, as are blanks around the sign, and escaped characters are decoded.
// A value without its closing quote gives empty text instead of running into what follows, and so
// does a blank attribute name.
INSTANTIATE_TEST_SUITE_P(
    Casos, LeituraDeAtributo,
    testing::Values(CasoAtributo{"<infNFe versao=\"4.00\" Id=\"NFe123\">", "Id", "", "NFe123"},
                    CasoAtributo{"<infNFe versao='4.00' Id='NFe123'>", "Id", "", "NFe123"},
                    CasoAtributo{"<infNFe Id=\"NFe123\">", "Id=", "", "NFe123"},
                    CasoAtributo{"<infNFe Id = \"NFe123\">", "Id", "", "NFe123"},
                    CasoAtributo{"<obsCont xCampo=\"A &amp; B\">", "xCampo", "", "A & B"},
                    CasoAtributo{"<infNFe versao=\"4.00\">", "Id", "", ""},
                    CasoAtributo{"<infNFe Id=\"\">", "Id", "", ""},
                    CasoAtributo{"<infNFe Id=\"NFe123>", "Id", "", ""},
                    CasoAtributo{"<infNFe Id=\"1\">", "  ", "", ""},
                    // the tag hint skips an earlier attribute of the same name
                    CasoAtributo{"<nfeProc versao=\"1.00\"><NFe><infNFe versao=\"4.00\">", "versao", "infNFe", "4.00"},
                    CasoAtributo{"<nfeProc versao=\"1.00\"><NFe><infNFe versao=\"4.00\">", "versao", "", "1.00"},
                    CasoAtributo{"<x><Reference URI=\"#NFe1\">", "Reference URI=", "", "#NFe1"}));

// Positions count from 1 and 0 means not found, also for an empty search text. Occurrences may
// overlap: the last "aa" in "aaa" starts at 2.
TEST(PosLast, PosicaoDaUltimaOcorrencia) {
  EXPECT_EQ(Leitor::PosLast("a", "banana"), 6);
  EXPECT_EQ(Leitor::PosLast("aa", "aaa"), 2);
  EXPECT_EQ(Leitor::PosLast("x", "abc"), 0);
  EXPECT_EQ(Leitor::PosLast("", "abc"), 0);
}

// --- loading -----------------------------------------------------------------------------------

TEST(CarregarArquivo, LinhasTerminamEmCRLFEATextoViraUtf8) {
  testsupport::TempDir dir;
  // Mixes a bare line feed, a full break and a last line without one; all three must come out as
  // carriage return and line feed.
  testsupport::writeFile(dir / "lf.xml", "<a>\n<b>1</b>\r\n</a>");
  // The byte order mark is removed on loading, so the text begins with its first tag.
  testsupport::writeFile(dir / "bom.xml", "\xEF\xBB\xBF<a>caf\xC3\xA9</a>\n");
  // The lone byte E9 is not valid UTF-8, so the file is taken as Windows-1252 and the letter
  // becomes the two bytes C3 A9.
  testsupport::writeFile(dir / "cp1252.xml", "<a>caf\xE9</a>");
  Leitor l;
  EXPECT_TRUE(l.CarregarArquivo((dir / "lf.xml").string()));
  EXPECT_EQ(l.Arquivo(), "<a>\r\n<b>1</b>\r\n</a>\r\n");
  // The same reader is used again, and each load replaces the text of the one before.
  l.CarregarArquivo((dir / "bom.xml").string());
  EXPECT_EQ(l.Arquivo(), "<a>caf\xC3\xA9</a>\r\n");
  l.CarregarArquivo((dir / "cp1252.xml").string());
  EXPECT_EQ(l.Arquivo(), "<a>caf\xC3\xA9</a>\r\n");
  EXPECT_THROW(l.CarregarArquivo((dir / "nao_existe.xml").string()), EFyxoException);
}

// Unlike a file, a stream is not normalised: the bare line feed stays and no final break is added.
TEST(CarregarArquivo, FluxoGuardadoComoEsta) {
  std::istringstream fluxo("<a>\n1</a>");
  Leitor l;
  EXPECT_TRUE(l.CarregarArquivo(fluxo));
  EXPECT_EQ(l.Arquivo(), "<a>\n1</a>");
}

}  // namespace
