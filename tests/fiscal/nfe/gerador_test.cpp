// The text field writer: formatting by kind, occurrence, sizes, escaping and the exact alert lines.

#include "fiscal/nfe/gerador.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/currency.h"
#include "platform/datetime.h"
#include "tests/support/temp_dir.h"

using namespace fiscal;
using namespace fiscal::nfe;
using platform::Currency;
using platform::Date;
using platform::DateTime;

namespace {

// One row of the field table: the arguments of a single wCampo call and all it should leave
// behind.
struct CasoCampo {
  const char* nome;
  TpcnTipoCampo tipo;
  int min, max, ocorrencias;
  ValorCampo valor;
  std::string xml;     // what the call appends
  std::string alerta;  // the alert line, "" when none
};

// The fixed parts mirror the call in the test below, id X01 and description "Desc". Nothing stands
// between "TAG:" and "ID:" because no group is open. The final period is added here, so messages
// are passed without it.
std::string alertaDe(const char* tag, const char* msg) {
  return std::string("TAG: ID:X01/") + tag + "(Desc) - " + msg + ".";
}

class GeradorCampo : public ::testing::TestWithParam<CasoCampo> {};

// Each row gets a new Gerador, so the whole text and the whole alert list come from that one call.
TEST_P(GeradorCampo, FormatsTheValueAndRaisesTheExactAlert) {
  const CasoCampo& c = GetParam();
  Gerador g;
  g.wCampo(c.tipo, "X01", "v", c.min, c.max, c.ocorrencias, c.valor, "Desc");
  EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
  if (c.alerta.empty()) {
    // The streamed front() is evaluated only when the check fails, and then the list has at least
    // one line.
    EXPECT_TRUE(g.ListaDeAlertas.empty()) << g.ListaDeAlertas.front();
  } else {
    // ASSERT stops the test here, since the next line would index an empty list.
    ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(g.ListaDeAlertas[0], c.alerta);
  }
}

// Size messages carry the value in brackets. In the table these are joined in a temporary whose
// c_str() stays valid until alertaDe returns.
const std::string kMaior = "Tamanho maior que o máximo permitido";
const std::string kMenor = "Tamanho menor que o mínimo permitido";

INSTANTIATE_TEST_SUITE_P(
    Tabela, GeradorCampo,
    ::testing::Values(
        // texts
        CasoCampo{"StrTrimmed", tcStr, 1, 10, 1, "  abc  ", "<v>abc</v>", ""},
        CasoCampo{"StrOrigKeepsBlanksButFilterTrims", tcStrOrig, 0, 10, 1, " ab", "<v>ab</v>", ""},
        CasoCampo{"RequiredEmptyStrShortForm", tcStr, 1, 10, 1, "", "<v/>", alertaDe("v", "Nenhum valor informado")},
        CasoCampo{"RequiredEmptyStrMin0NoAlert", tcStr, 0, 10, 1, "", "<v/>", ""},
        CasoCampo{"OptionalEmptyStrOmitted", tcStr, 1, 10, 0, "   ", "", ""},
        CasoCampo{"OverLengthWrittenInFull", tcStr, 1, 3, 1, "abcd", "<v>abcd</v>", alertaDe("v", (kMaior + " [abcd]").c_str())},
        CasoCampo{"UnderLength", tcStr, 3, 10, 1, "ab", "<v>ab</v>", alertaDe("v", (kMenor + " [ab]").c_str())},
        CasoCampo{"LengthCountsCharactersNotBytes", tcStr, 1, 4, 1, "ação", "<v>acao</v>", ""},
        CasoCampo{"EscapesAmpersandAndAngles", tcStr, 1, 20, 1, "A & B <c>", "<v>A &amp; B &lt;c&gt;</v>", ""},
        CasoCampo{"CollapsesBlanks", tcStr, 1, 20, 1, "  a  &  b  ", "<v>a &amp; b</v>", ""},
        CasoCampo{"NumStrFilledToMin", tcNumStr, 4, 4, 1, "12", "<v>0012</v>", ""},
        CasoCampo{"EspNotDigits", tcEsp, 0, 10, 1, "12a", "<v>12a</v>", alertaDe("v", "Conteúdo inválido")},
        CasoCampo{"OptionalEmptyEspStillAlerts", tcEsp, 0, 10, 0, "", "", alertaDe("v", "Conteúdo inválido")},
        // integers
        CasoCampo{"OptionalIntZeroOmitted", tcInt, 1, 3, 0, 0, "", ""},
        CasoCampo{"RequiredIntZeroFilled", tcInt, 3, 3, 1, 0, "<v>000</v>", ""},
        CasoCampo{"IntFromText", tcInt, 1, 9, 1, " 42 ", "<v>42</v>", ""},
        CasoCampo{"IntFromNonNumberIsZero", tcInt, 1, 9, 1, "abc", "<v>0</v>", ""},
        CasoCampo{"IntBeyond32BitsIsZero", tcInt, 1, 12, 1, int64_t{3000000000}, "<v>0</v>", ""},
        CasoCampo{"Int64KeepsIt", tcInt64, 1, 12, 1, int64_t{3000000000}, "<v>3000000000</v>", ""},
        // decimals: rounded half away from zero on the decimal digits, exactly the kind's places
        CasoCampo{"De2HalfAwayFromZero", tcDe2, 1, 15, 1, 1.005, "<v>1.01</v>", ""},
        CasoCampo{"De2NegativeHalf", tcDe2, 1, 15, 1, -2.675, "<v>-2.68</v>", ""},
        CasoCampo{"De2Pads", tcDe2, 1, 15, 1, 1234.5, "<v>1234.50</v>", ""},
        CasoCampo{"De4ZeroRequired", tcDe4, 1, 15, 1, 0.0, "<v>0.0000</v>", ""},
        CasoCampo{"De2ZeroOptionalOmitted", tcDe2, 1, 15, 0, 0.0, "", ""},
        CasoCampo{"De1", tcDe1, 1, 15, 1, 0.25, "<v>0.3</v>", ""},
        CasoCampo{"De3FromCurrency", tcDe3, 1, 15, 1, Currency::fromRaw(12345), "<v>1.235</v>", ""},
        CasoCampo{"De10FromCurrencyExact", tcDe10, 1, 15, 1, Currency::fromRaw(15), "<v>0.0015000000</v>", ""},
        CasoCampo{"De10FromDouble", tcDe10, 1, 15, 1, 1.1, "<v>1.1000000000</v>", ""},
        CasoCampo{"De5", tcDe5, 1, 15, 1, 2.000005, "<v>2.00001</v>", ""},
        CasoCampo{"De6", tcDe6, 1, 15, 1, 0.1234565, "<v>0.123457</v>", ""},
        CasoCampo{"De7", tcDe7, 1, 15, 1, 3.0, "<v>3.0000000</v>", ""},
        CasoCampo{"De8", tcDe8, 1, 15, 1, 9.999999995, "<v>10.00000000</v>", ""},
        CasoCampo{"DecimalSizeCountsTheSeparator", tcDe2, 1, 15, 1, 1234567890123.45, "<v>1234567890123.45</v>", ""},
        CasoCampo{"DecimalOverSize", tcDe2, 1, 4, 1, 12345.0, "<v>12345.00</v>", alertaDe("v", (kMaior + " [12345]").c_str())},
        CasoCampo{"DecimalFromBadText", tcDe4, 1, 15, 1, "abc", "<v>0.00</v>", ""},
        CasoCampo{"DecimalFromBrazilianText", tcDe2, 1, 15, 1, "1.234,5", "<v>1234.50</v>", ""},
        // dates and times
        CasoCampo{"Dat", tcDat, 0, 10, 1, Date(2024, 2, 9), "<v>2024-02-09</v>", ""},
        CasoCampo{"OptionalZeroDateOmitted", tcDat, 10, 10, 0, DateTime(), "", ""},
        CasoCampo{"RequiredZeroDateEmpty", tcDat, 10, 10, 1, DateTime(), "<v/>", alertaDe("v", "Nenhum valor informado")},
        CasoCampo{"SerialZeroIsTheZeroDate", tcDat, 10, 10, 0, DateTime(1899, 12, 30), "", ""},
        CasoCampo{"DatHorWithoutZone", tcDatHor, 0, 19, 1, DateTime(2024, 2, 9, 8, 5, 3, 999), "<v>2024-02-09T08:05:03</v>", ""},
        CasoCampo{"DatCFe", tcDatCFe, 0, 8, 1, Date(2024, 12, 31), "<v>20241231</v>", ""},
        CasoCampo{"DatHorCFe", tcDatHorCFe, 0, 14, 1, DateTime(2024, 12, 31, 23, 59, 58), "<v>20241231235958</v>", ""},
        CasoCampo{"Hor", tcHor, 0, 8, 1, DateTime(2024, 1, 1, 7, 8, 9), "<v>07:08:09</v>", ""},
        CasoCampo{"MidnightIsEmpty", tcHor, 0, 8, 0, DateTime(2024, 1, 1), "", ""},
        CasoCampo{"HorCFe", tcHorCFe, 0, 6, 1, platform::Time{13, 4, 5, 0}, "<v>130405</v>", ""},
        CasoCampo{"DatVcto", tcDatVcto, 0, 10, 1, Date(2024, 3, 1), "<v>01/03/2024</v>", ""},
        CasoCampo{"DatBol", tcDatBol, 0, 8, 1, Date(2024, 3, 1), "<v>01032024</v>", ""},
        CasoCampo{"DateFromIsoText", tcDat, 0, 10, 1, "2024-05-06", "<v>2024-05-06</v>", ""},
        // yes / no
        CasoCampo{"BoolTrue", tcBoolStr, 0, 5, 1, true, "<v>true</v>", ""},
        CasoCampo{"BoolNeverEmpty", tcBoolStr, 0, 5, 0, false, "<v>false</v>", ""}),
    [](const ::testing::TestParamInfo<CasoCampo>& i) { return std::string(i.param.nome); });

// The value breaks the size limits given, so an alert would appear if the negative occurrence did
// not end the call before any check.
TEST(Gerador, NegativeOccurrenceDoesNothingAtAll) {
  Gerador g;
  g.wCampo(tcStr, "X", "v", 5, 1, -1, "far too long");
  EXPECT_EQ(g.ArquivoFormatoXML, "");
  EXPECT_TRUE(g.ListaDeAlertas.empty());
}

TEST(Gerador, LongEmptyFormWithoutShortTags) {
  Gerador g;
  g.Opcoes.TagVaziaNoFormatoResumido = false;
  g.wCampo(tcStr, "X", "v", 0, 5, 1, "");
  EXPECT_EQ(g.ArquivoFormatoXML, "<v></v>");
}

// Only a zero fraction is dropped: 0.0 becomes 0 and 12.0 becomes 12, but 12.5 keeps both places
// as 12.50, which exactly fills its maximum of 5.
TEST(Gerador, SuppressedDecimalsWriteWholeValuesAndCountNoSeparator) {
  Gerador g;
  g.Opcoes.SuprimirDecimais = true;
  g.wCampo(tcDe2, "X", "a", 1, 2, 1, 0.0);
  g.wCampo(tcDe2, "X", "b", 1, 5, 1, 12.0);
  g.wCampo(tcDe2, "X", "c", 1, 5, 1, 12.5);
  EXPECT_EQ(g.ArquivoFormatoXML, "<a>0</a><b>12</b><c>12.50</c>");
  EXPECT_TRUE(g.ListaDeAlertas.empty());
}

TEST(Gerador, DecimalCharComesFromTheOptions) {
  Gerador g;
  g.Opcoes.DecimalChar = ',';
  g.wCampo(tcDe2, "X", "v", 1, 15, 1, 3.14159);
  EXPECT_EQ(g.ArquivoFormatoXML, "<v>3,14</v>");
}

// Groups are silenced along with fields, yet the checks still run: the empty required value has a
// minimum size of 1 and raises the one alert.
TEST(Gerador, OnlyValidatingRaisesAlertsButWritesNothing) {
  Gerador g;
  g.Opcoes.SomenteValidar = true;
  g.wGrupo("g", "G01");
  g.wCampo(tcStr, "X", "v", 1, 5, 1, "");
  EXPECT_EQ(g.ArquivoFormatoXML, "");
  EXPECT_EQ(g.ListaDeAlertas.size(), 1u);
}

TEST(Gerador, RawTextIsNotEscaped) {
  Gerador g;
  // The last argument turns escaping off, so the ampersand reaches the output as it is and the
  // caller answers for well-formed content.
  g.wCampo(tcStr, "X", "v", 0, 50, 1, "a & b", "", false);
  EXPECT_EQ(g.ArquivoFormatoXML, "<v>a & b</v>");
}

TEST(Gerador, LineBreaksBecomeTheConfiguredMarker) {
  Gerador g;
  g.Opcoes.QuebraLinha = "|";
  // A carriage return followed by a line feed is one break and gives one marker, not two; a lone
  // line feed gives one as well.
  g.wCampo(tcStr, "X", "v", 0, 50, 1, "linha 1\r\nlinha 2\nlinha 3");
  EXPECT_EQ(g.ArquivoFormatoXML, "<v>linha 1|linha 2|linha 3</v>");
}

// The attribute text is split into name and value, the value is escaped, and quotes are supplied
// where the caller left them out, as in id=7. An empty element in short form keeps its attribute.
TEST(Gerador, AttributeValueIsEscaped) {
  Gerador g;
  g.wCampo(tcStr, "X", "v", 0, 50, 1, "x", "", true, "nome=\"a&b<c\"");
  g.wCampo(tcStr, "X", "w", 0, 50, 1, "", "", true, "id=7");
  EXPECT_EQ(g.ArquivoFormatoXML, "<v nome=\"a&amp;b&lt;c\">x</v><w id=\"7\"/>");
}

TEST(Gerador, AlertLineCarriesTheTagPathOfOpenGroups) {
  Gerador g;
  // Groups on this list, whose entries are set between bars, stay out of the path. The NFe group
  // is never closed here, and yet the path is empty at the end.
  g.setIgnorarTagNivel("|NFe xmlns|");
  g.wGrupo("NFe xmlns=\"urn:x\"");
  g.wGrupo("det nItem=\"1\"", "H01");
  g.wGrupo("prod", "I01");
  g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, "", "Descrição do produto");
  g.wGrupo("/prod");
  g.wGrupo("/det");
  g.wCampo(tcStr, "W01", "vNF", 1, 5, 1, "");
  ASSERT_EQ(g.ListaDeAlertas.size(), 2u);
  // Both open groups appear, det with its attribute text, because the alert was raised before
  // either was closed.
  EXPECT_EQ(g.ListaDeAlertas[0],
            "TAG:<det nItem=\"1\"><prod> ID:I04/xProd(Descrição do produto) - Nenhum valor informado.");
  // Closing "/det" removed the entry opened with an attribute, so this later alert has no path. A
  // description that is not given leaves empty parentheses.
  EXPECT_EQ(g.ListaDeAlertas[1], "TAG: ID:W01/vNF() - Nenhum valor informado.");
  EXPECT_EQ(g.TagNivel(), "");
}

// "detExport" begins with "det", so closing it must compare the whole name. A prefix match would
// drop the item from the path and later alerts would no longer tell which item they concern.
TEST(Gerador, ClosingANestedDetGroupKeepsTheItemInThePath) {
  Gerador g;
  g.wGrupo("det nItem=\"2\"");
  g.wGrupo("prod");
  g.wGrupo("detExport");
  g.wGrupo("/detExport");
  EXPECT_EQ(g.TagNivel(), "<det nItem=\"2\"><prod>");
}

TEST(Gerador, AlertTemplateIsReplacedEverywhereAndEmptyMessagesAreIgnored) {
  Gerador g;
  // %TAG% stands twice to show that each occurrence is replaced. The description is trimmed, and
  // the second call adds no line because its message is blank.
  g.Opcoes.FormatoAlerta = "%TAG%|%TAG%|%ID%|%DESCRICAO%|%MSG%";
  g.wAlerta("I1", "t", "  d  ", "m");
  g.wAlerta("I1", "t", "d", "   ");
  ASSERT_EQ(g.ListaDeAlertas.size(), 1u);
  EXPECT_EQ(g.ListaDeAlertas[0], "t|t|I1|d|m");
}

TEST(Gerador, IndentedGroupsAndFields) {
  Gerador g;
  g.Opcoes.IdentarXML = true;
  // The final false keeps the declaration from opening a level, since no closing call follows it.
  // That leaves "a" at the margin, puts "b" three blanks in, and brings the level back to 0 after
  // "/a".
  g.wGrupo("?xml version=\"1.0\"?", "", false);
  g.wGrupo("a");
  g.wCampo(tcStr, "X", "b", 0, 5, 1, "1");
  g.wGrupo("/a");
  EXPECT_EQ(g.ArquivoFormatoXML, "<?xml version=\"1.0\"?>\r\n<a>\r\n   <b>1</b>\r\n</a>\r\n");
  EXPECT_EQ(g.NivelIdentacao(), 0);
}

// In an end tag the prefix goes after the slash, so "/a" becomes </n:a>.
TEST(Gerador, PrefixGoesBeforeEveryTag) {
  Gerador g;
  g.Prefixo = "n:";
  g.wGrupo("a");
  g.wCampo(tcStr, "X", "b", 0, 5, 1, "1");
  g.wGrupo("/a");
  EXPECT_EQ(g.ArquivoFormatoXML, "<n:a><n:b>1</n:b></n:a>");
}

// One row of the CNPJ/CPF table: the value as typed, the two switches of the call, and the full
// expected output.
struct CasoDocumento {
  const char* nome;
  const char* valor;
  bool obrigatorio, zeros;
  std::string xml;
  // All alerts, in the order they are raised.
  std::vector<std::string> alertas;
};

class GeradorCNPJCPF : public ::testing::TestWithParam<CasoDocumento> {};

TEST_P(GeradorCNPJCPF, ChoosesByDigitCount) {
  const auto& c = GetParam();
  Gerador g;
  // A shorter template without the tag path or final period, which keeps the expected lines in the
  // table brief.
  g.Opcoes.FormatoAlerta = "%ID%/%TAG%(%DESCRICAO%) - %MSG%";
  g.wCampoCNPJCPF("C02", "C02a", c.valor, c.obrigatorio, c.zeros);
  EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
  EXPECT_EQ(g.ListaDeAlertas, c.alertas);
}

// Eleven digits choose CPF and the other filled rows CNPJ, after punctuation is removed.
// 12345678900 has the right length but wrong check digits, so it is written and also alerted. With
// the last switch on, 15 digits are cut to 14 and the result is valid. With it off, all 15 are
// kept and three alerts follow: the size, the CNPJ content, and one for the pair that names both
// ids.
INSTANTIATE_TEST_SUITE_P(
    Tabela, GeradorCNPJCPF,
    ::testing::Values(
        CasoDocumento{"ValidCnpj", "11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
        CasoDocumento{"ValidCpf", "529.982.247-25", true, true, "<CPF>52998224725</CPF>", {}},
        CasoDocumento{"EmptyOptionalWritesNothing", "", false, true, "", {}},
        CasoDocumento{"BadCpf", "12345678900", true, true, "<CPF>12345678900</CPF>",
                      {"C02a/CPF(CPF) - Conteúdo inválido"}},
        CasoDocumento{"FifteenDigitsCutTo14", "112223330001810", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
        CasoDocumento{"FifteenDigitsWithoutFill", "112223330001810", true, false, "<CNPJ>112223330001810</CNPJ>",
                      {"C02/CNPJ() - Tamanho maior que o máximo permitido [112223330001810]",
                       "C02/CNPJ(CNPJ) - Conteúdo inválido", "C02-C02a/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido"}}),
    [](const ::testing::TestParamInfo<CasoDocumento>& i) { return std::string(i.param.nome); });

// The code in the third argument decides. With 1600 the number is dropped, so "123" is neither
// written nor alerted; with 1058 the document is written as usual.
TEST(Gerador, CnpjOfAPartyAbroadIsAnEmptyElement) {
  Gerador g;
  g.wCampoCNPJ("E02", "123", 1600, true);
  g.wCampoCPF("E03", "52998224725", 1058, true);
  EXPECT_EQ(g.ArquivoFormatoXML, "<CNPJ/><CPF>52998224725</CPF>");
  EXPECT_TRUE(g.ListaDeAlertas.empty());
}

// Dates and booleans have no fallback value. Bad text that an integer or decimal kind would turn
// into zero stops the writer here with an exception instead of an alert.
TEST(Gerador, DateKindWithUnreadableValueRaises) {
  Gerador g;
  EXPECT_THROW(g.wCampo(tcDat, "X", "d", 0, 10, 1, "not a date"), std::exception);
  EXPECT_THROW(g.wCampo(tcBoolStr, "X", "b", 0, 5, 1, "talvez"), std::exception);
}

TEST(Gerador, SavesUtf8WithALineBreak) {
  testsupport::TempDir dir;
  Gerador g;
  // Escaping is off so that the accents survive; otherwise they would be removed and the file
  // could not show that it is saved as UTF-8.
  g.wCampo(tcStr, "X", "v", 0, 50, 1, "Ação", "", false);
  const auto caminho = (dir / "a.xml").string();
  EXPECT_TRUE(g.SalvarArquivo(caminho));
  // The line break is added on saving and is not part of the text held in memory.
  EXPECT_EQ(testsupport::readFile(caminho), "<v>Ação</v>\r\n");
  // A missing directory is not created; saving raises instead of returning false.
  EXPECT_THROW(g.SalvarArquivo((dir / "no/such/dir/a.xml").string()), std::exception);
}

}  // namespace
