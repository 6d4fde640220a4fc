// The values of the NF-e INI text: numbers, dates, escapes and the text-or-file rule, and the
// errors that end a reading.

#include <gtest/gtest.h>

#include "fiscal/component/ini/nfe_ini_motor.h"
#include "fiscal/component/ini/nfe_ini_valores.h"
#include "platform/conversion_error.h"
#include "tests/fiscal/component/ini/ini_teste.h"
#include "tests/support/case_name.h"

namespace fiscal::teste {
namespace {

using platform::Currency;
using platform::DateTime;

TEST(ValoresIni, StringToFloatDefTakesEitherSeparatorAndDropsAllButTheLast) {
  // Rows that expect 9 are the ones where the text yields no usable number and the default passed
  // in the call comes back: empty or non-numeric text, NaN, inf, and 1e400, which is beyond a
  // double. In 1,2,3 the last separator is the decimal one and the earlier comma is dropped,
  // giving 12.3.
  const struct {
    const char* texto;
    double esperado;
  } casos[] = {
      {"1.234,56", 1234.56}, {"1,234.56", 1234.56}, {"3,1", 3.1}, {"3.1", 3.1}, {" 7 ", 7},
      {"-0,5", -0.5},        {"", 9},               {"abc", 9},   {"1,2,3", 12.3}, {"NaN", 9},
      {"inf", 9},            {"1e400", 9},          {"+2", 2},
  };
  for (const auto& c : casos) EXPECT_DOUBLE_EQ(ini::StringToFloatDef(c.texto, 9), c.esperado) << c.texto;
}

TEST(ValoresIni, DecimalsAreWrittenInTheGeneralFormWithADecimalComma) {
  EXPECT_EQ(ini::FormatarDecimal(Currency::fromDouble(4.0)), "4");
  EXPECT_EQ(ini::FormatarDecimal(Currency::fromDouble(3.1)), "3,1");
  EXPECT_EQ(ini::FormatarDecimal(Currency::fromDouble(-0.0001)), "-0,0001");
  // No thousands separator is written, though the reader accepts one.
  EXPECT_EQ(ini::FormatarDecimal(Currency::fromDouble(1234567.891)), "1234567,891");
  EXPECT_EQ(ini::FormatarReal(3.1), "3,1");
  EXPECT_EQ(ini::FormatarReal(4.0), "4");
  // The result stops at 15 significant digits, while trailing zeros are dropped, as 4.0 giving 4
  // shows.
  EXPECT_EQ(ini::FormatarReal(1.0 / 3), "0,333333333333333");
  EXPECT_EQ(ini::FormatarReal(0.1234567891), "0,1234567891");
}

TEST(ValoresIni, DateTimesLeaveOutMidnightAndTheZeroDateIsEmpty) {
  EXPECT_EQ(ini::FormatarDataHora(DateTime(2024, 5, 10, 10, 20, 30)), "10/05/2024 10:20:30");
  EXPECT_EQ(ini::FormatarDataHora(DateTime(2024, 5, 10)), "10/05/2024");
  EXPECT_EQ(ini::FormatarDataHora(DateTime()), "");
  // Unlike FormatarDataHora, this one keeps the time even at midnight, so the two can't be
  // swapped.
  EXPECT_EQ(ini::FormatDateTimeBr(DateTime(2024, 5, 10)), "10/05/2024 00:00:00");
  EXPECT_EQ(ini::FormatarData(DateTime(2024, 1, 2, 3, 4, 5)), "02/01/2024");
}

TEST(ValoresIni, StringToDateTimeReadsTheRegionalFormWithAnyOfItsSeparators) {
  // The day comes first, so 1/2/24 is 1 February, and a two-digit 24 becomes 2024. A trailing
  // -03:00 or Z is accepted but shifts nothing: the clock time stays as written. The texts 0,
  // empty and 30/12/1899 all equal a default DateTime, and a lone time is set on the default Date.
  const struct {
    const char* texto;
    DateTime esperado;
  } casos[] = {
      {"10/05/2024", DateTime(2024, 5, 10)},
      {"10-05-2024 10:20:30", DateTime(2024, 5, 10, 10, 20, 30)},
      {"10.05.2024 10:20", DateTime(2024, 5, 10, 10, 20)},
      {"10/05/2024 10:20:30-03:00", DateTime(2024, 5, 10, 10, 20, 30)},
      {"10/05/2024 10:20:30Z", DateTime(2024, 5, 10, 10, 20, 30)},
      {"1/2/24", DateTime(2024, 2, 1)},
      {"0", DateTime()},
      {"", DateTime()},
      {"30/12/1899", DateTime()},
      {"10:30:00", DateTime(platform::Date(), platform::Time{10, 30, 0, 0})},
  };
  for (const auto& c : casos) EXPECT_EQ(ini::StringToDateTime(c.texto), c.esperado) << c.texto;
}

TEST(ValoresIni, ADateNotInTheRegionalFormRaisesTheConversionError) {
  // In turn: year first, a day February lacks, an hour past 23, a word, a date without its year,
  // and a T where a space must separate date and time.
  for (const char* texto : {"2024-05-10", "31/02/2024", "10/05/2024 25:00", "amanhã", "10/05", "10/05/2024T10:00"}) {
    try {
      ini::StringToDateTime(texto);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining texts are still tried.
      ADD_FAILURE() << texto;
    } catch (const platform::ConversionError& e) {
      EXPECT_EQ(e.what(), "'" + std::string(texto) + "' não é uma data e hora válida");
    }
  }
}

TEST(ValoresIni, EscapesDecodeToWindows1252CharactersAndLineBreaksAreWrittenAsEscapes) {
  EXPECT_EQ(ini::DecodificarEscapes("A\\x0D\\x0AB"), "A\r\nB");
  // Hex digits count in either case, and 80 is the euro sign in Windows-1252, not the control
  // character it would be in Latin-1.
  EXPECT_EQ(ini::DecodificarEscapes("\\xC7\\xe3o \\x80"), "Ção €");
  // An escape needs two hex digits after the x; \xyz and \x4 lack them and stay as they are.
  EXPECT_EQ(ini::DecodificarEscapes("C:\\xyz \\x4"), "C:\\xyz \\x4");
  EXPECT_EQ(ini::CodificarEscapes("A\r\nB"), "A\\x0D\\x0AB");
  // A backslash that already looks like the start of an escape is itself escaped. Written plainly,
  // C:\x41 would be read back as C:A.
  EXPECT_EQ(ini::CodificarEscapes("C:\\x41"), "C:\\x5Cx41");
  for (const std::string t : {"A\r\nB", "C:\\x41\\", "sem nada", "\\x0A"})
    EXPECT_EQ(ini::DecodificarEscapes(ini::CodificarEscapes(t)), t);
}

TEST(ValoresIni, StateCodesComeFromTheTableOfTheStates) {
  EXPECT_EQ(ini::UFparaCodigoUF("SP"), 35);
  EXPECT_EQ(ini::UFparaCodigoUF("AC"), 12);
  EXPECT_EQ(ini::UFparaCodigoUF("XX"), 0);
  EXPECT_EQ(ini::UFparaCodigoUF(""), 0);
}

// ---- the text or the file ----

using TextoOuArquivo = IniTeste;

TEST_F(TextoOuArquivo, ATextWithBracketsAndAnEqualSignIsNeverAFileName) {
  platform::IniText ini;
  ini::LerIniArquivoOuString("[a]\nb=1", ini);
  // Section and key were written in lower case and are found in upper case.
  EXPECT_EQ(ini.readString("A", "B"), "1");
  EXPECT_NO_THROW(ini::LerIniArquivoOuString("[=]", ini));
  // Either outcome is accepted for this degenerate text, but section a of the previous load must
  // be gone.
  EXPECT_TRUE(ini.sections().empty() || ini.sections() == std::vector<std::string>{"="});
}

TEST_F(TextoOuArquivo, AFileNameIsReadWithItsByteOrderMarkOrAsUTF8OrWindows1252) {
  const auto arquivo = (raiz / "nota.ini").string();
  testsupport::writeFile(arquivo, "\xEF\xBB\xBF[Identificacao]\r\nnatOp=VENDA DE PRODUÇÃO\r\n");
  EXPECT_EQ(ler(arquivo).NFe().Ide.natOp, "VENDA DE PRODUÇÃO");
  // C7 opens a two-byte UTF-8 sequence and C3 can't continue it, so the text is not valid UTF-8
  // and is taken as Windows-1252.
  testsupport::writeFile(arquivo, "[Identificacao]\r\nnatOp=VENDA DE PRODU\xC7\xC3O\r\n");
  EXPECT_EQ(ler(arquivo).NFe().Ide.natOp, "VENDA DE PRODUÇÃO");
  // UTF-16 little-endian with its mark. The text is full of zero bytes, so the string below is
  // built with an explicit length, less the terminator the literal adds.
  const char utf16[] = "\xFF\xFE[\0I\0d\0e\0]\0\r\0\n\0n\0a\0t\0O\0p\0=\0\xC7\0\r\0\n\0";
  testsupport::writeFile(arquivo, std::string(utf16, sizeof utf16 - 1));
  EXPECT_EQ(ler(arquivo).NFe().Ide.natOp, "Ç");
}

using Hostil = IniTeste;

TEST_F(Hostil, ValuesOutOfRangeTakeTheirDefaultsAndBytesOutsideUTF8ReadAsWindows1252) {
  // The text breaks off inside a section header, which must not disturb what came before it.
  const nfe::NFe& n = ler(
      "[Identificacao]\r\nnNF=99999999999\r\nnatOp=PRODU\xC7\xC3O\r\nSerie=-\r\n"
      "[Produto001]\r\ncProd=1\r\nqCom=1e300\r\nvUnCom=1e400\r\nvProd=NaN\r\n"
      "[Total]\r\nvNF=922337203685477,5808\r\n[ICMS0")
                          .NFe();
  EXPECT_EQ(n.Ide.nNF, 0);
  EXPECT_EQ(n.Ide.natOp, "PRODUÇÃO");
  EXPECT_EQ(n.Ide.serie, 1);
  ASSERT_EQ(n.Det.Count(), 1);
  // 1e300 fits a double but not a Currency; vUnCom is a double, so it takes 1e400 to overflow that
  // one.
  EXPECT_EQ(n.Det[0].Prod.qCom, Currency());
  EXPECT_EQ(n.Det[0].Prod.vUnCom, 0);
  EXPECT_EQ(n.Det[0].Prod.vProd, Currency());
  // Scaled by 10000 this is 9223372036854775808, one more than a signed 64-bit integer holds.
  EXPECT_EQ(n.Total.ICMSTot.vNF, Currency());
}

TEST_F(Hostil, ATextFarBeyondAnyNoteIsRefusedBeforeItIsRead) {
  std::string texto(ini::kTamanhoMaximoIni + 1, ' ');
  // Six bytes replace six, so the size stays one over the limit, the 67108865 of the message. The
  // brackets and equal sign make it count as text, not as a file name.
  texto.replace(0, 6, "[a]\nb=");
  EXPECT_EQ(mensagemDe([&] { nfe.NotasFiscais().LoadFromIni(texto); }),
            "String INI grande demais: 67108865 bytes (o limite é de 67108864 bytes)");
}

TEST_F(Hostil, ListsEndAtTheirCounterWhateverTheTextHolds) {
  // 999 items, each claiming nine presumed credits and 999 seals of a volume that is not there.
  std::string texto;
  // One item more than the list takes. Of the gCred sections only the one ending in 9 is written,
  // none ending in 1 to 8, and the credits are expected to stay empty.
  for (int i = 1; i <= 1000; ++i) {
    const std::string n = ini::NomeSecao("", {{i, 3}});
    texto += "[Produto" + n + "]\ncProd=" + std::to_string(i) + "\n[gCred" + n + "9]\ncCredPresumido=X\n";
  }
  const nfe::NFe& n = ler(texto).NFe();
  EXPECT_EQ(n.Det.Count(), 999);
  EXPECT_EQ(n.Det[998].Prod.cProd, "999");
  EXPECT_EQ(n.Det[0].Prod.CredPresumido.Count(), 0);
}

struct CasoErro {
  // Free text with spaces, which gtest doesn't allow in a test name; the suite therefore passes
  // testsupport::nomeDoCaso as its name generator.
  const char* nome;
  std::string texto;
  std::string mensagem;
};

class ErrosIni : public IniTeste, public testing::WithParamInterface<CasoErro> {};

TEST_P(ErrosIni, EndTheReadingWithTheExactMessageAndKeepTheNoteWithWhatWasRead) {
  const CasoErro& c = GetParam();
  std::string texto = c.texto;
  // The path depends on the fixture's raiz, which the case table can't reach, so the cases carry
  // $AUSENTE and it is replaced here in both text and message. Nothing creates the file.
  const std::string ausente = (raiz / "ausente.ini").string();
  texto = platform::replaceAll(texto, "$AUSENTE", ausente);
  auto& notas = nfe.NotasFiscais();
  EXPECT_EQ(mensagemDe([&] { notas.LoadFromIni(texto); }), platform::replaceAll(c.mensagem, "$AUSENTE", ausente));
  // A note is in the list even when the text was refused outright; the assertion also guards the
  // Items(0) calls below.
  ASSERT_EQ(notas.Count(), 1);
  // Only cases built on kCabecalho carry this number. It precedes the faulty section, so it must
  // survive the error.
  if (texto.find("nNF=77") != std::string::npos) {
    EXPECT_EQ(notas.Items(0).NFe().Ide.nNF, 77);
  }
  EXPECT_TRUE(notas.Items(0).XMLOriginal().empty());  // the XML is not generated
}

const std::string kCabecalho = "[Identificacao]\r\nnNF=77\r\n";

// Lengths 254 and 255 mark the border between a text tried as a file name and one refused as INI.
// The integer cases show fields that raise an error on bad or missing input, where nNF and Serie
// fall back to a default.
INSTANTIATE_TEST_SUITE_P(
    Casos, ErrosIni,
    testing::Values(
        CasoErro{"an empty text", "", "String INI informada não é válida."},
        CasoErro{"markup", "<NFe>nada</NFe>", "String INI informada não é válida."},
        CasoErro{"a name of 255 characters", std::string(255, 'a'), "String INI informada não é válida."},
        CasoErro{"a missing file", "$AUSENTE", "Arquivo: $AUSENTE não encontrado."},
        CasoErro{"a name of 254 characters", std::string(254, 'a'),
                 "Arquivo: " + std::string(254, 'a') + " não encontrado."},
        CasoErro{"a date in another order", kCabecalho + "dhEmi=2024-05-10\r\n",
                 "'2024-05-10' não é uma data e hora válida"},
        CasoErro{"a letter in nAdicao",
                 kCabecalho + "[Produto001]\r\ncProd=1\r\n[DI001001]\r\nnDi=1\r\n[LADI001001001]\r\nnAdicao=1a\r\n",
                 "'1a' não é um valor inteiro válido"},
        CasoErro{"an ISSQN without municipality", kCabecalho + "[Produto001]\r\ncProd=1\r\n[ISSQN001]\r\nvBC=100\r\n",
                 "'' não é um valor inteiro válido"},
        CasoErro{"a letter in the ISSQN municipality",
                 kCabecalho + "[Produto001]\r\ncProd=1\r\n[ISSQN001]\r\nvBC=100\r\nMunicipioFatoGerador=SP\r\n",
                 "'SP' não é um valor inteiro válido"},
        CasoErro{"a letter in dia", kCabecalho + "[forDia001]\r\ndia=x1\r\n", "'x1' não é um valor inteiro válido"},
        CasoErro{"a transit guide of type 0", kCabecalho + "[guiaTransito]\r\ntpGuia=0\r\n",
                 "Valor string inválido para TtpGuia: 0"},
        CasoErro{"a transit guide of type 8", kCabecalho + "[guiaTransito]\r\ntpGuia=8\r\n",
                 "Valor string inválido para TtpGuia: 8"}),
    testsupport::nomeDoCaso<CasoErro>);

}  // namespace
}  // namespace fiscal::teste
