// Notes issued away from Brasília time keep the offset of each zoned date-time through the reader,
// the writer and the INI text: a note of Fernando de Noronha (-02:00) or Amazonas (-04:00) read on
// a machine set to another zone is written back, and rebuilt from its INI text, with its own
// offsets, and stays valid against the official schema.

#include <gtest/gtest.h>

#include "fiscal/vocabulary/state_table.h"
#include "tests/fiscal/component/ini/ini_teste.h"
#include "tests/support/case_name.h"
#include "platform/text.h"

namespace fiscal::teste {
namespace {

struct CasoFuso {
  const char* nome;
  int cUF;
  const char* fuso;
};

// The zoned date-times of an authorised contingency note, in the order they are checked.
constexpr const char* kDatasHoras[] = {"dhEmi", "dhSaiEnt", "dhCont", "dhRecbto"};

class FusoIdaVolta : public IniTeste, public testing::WithParamInterface<CasoFuso> {
 protected:
  void SetUp() override {
    IniTeste::SetUp();
    // The machine's setting differs from every offset of the table, so a lost offset shows.
    usarFusoManual(nfe, "+01:00");
  }

  static void usarFusoManual(FyxoNFe& componente, const char* fuso) {
    auto& tz = componente.Configuracoes().WebServices().TimeZoneConf();
    tz.setModoDeteccao(tzManual);
    tz.setTimeZoneStr(fuso);
  }

  // The processed note of the case's state as its issuer's program wrote it, every zoned
  // date-time at the case's offset.
  static std::string notaDoEmitente(const CasoFuso& c) {
    nfetest::UsarFusoDoEstado();
    nfe::NFe n = nfetest::NotaValida();
    n.Ide.cUF = c.cUF;
    n.Emit.EnderEmit.UF = CUFtoUF(c.cUF);
    n.Ide.tpEmis = teSVCAN;
    n.Ide.dEmi = platform::DateTime(2021, 12, 15, 9, 43, 49);
    n.Ide.dSaiEnt = platform::DateTime(2021, 12, 15, 10, 5, 0);
    n.Ide.dhCont = platform::DateTime(2021, 12, 15, 8, 0, 0);
    n.Ide.xJust = "SEFAZ DE ORIGEM FORA DO AR DESDE AS OITO HORAS";
    n.procNFe.tpAmb = n.Ide.tpAmb;
    n.procNFe.verAplic = "SVCAN_4.00";
    n.procNFe.nProt = "135210000000123";
    n.procNFe.digVal = kDigestFixo;
    n.procNFe.cStat = 100;
    n.procNFe.xMotivo = "Autorizado o uso da NF-e";
    n.procNFe.dhRecbto = platform::DateTime(2021, 12, 15, 9, 44, 2);
    n.procNFe.Versao = "4.00";
    n.procNFe.chNFe = nfetest::Escrever(n).chave;
    std::string xml = nfetest::Escrever(n).xml;
    const std::string estado = TimeZoneDaUF(CUFtoUF(c.cUF));
    for (const char* tag : kDatasHoras)
      xml = platform::replaceAll(xml, estado + "</" + tag + ">", std::string(c.fuso) + "</" + tag + ">");
    return xml;
  }

  // The text of each zoned date-time of the XML, in the order of kDatasHoras.
  static std::vector<std::string> datasHoras(const std::string& xml) {
    std::vector<std::string> out;
    for (const char* tag : kDatasHoras) {
      const std::string e = nfetest::Elemento(xml, tag);
      const size_t inicio = e.find('>') + 1;
      out.push_back(e.empty() ? "(none)" : e.substr(inicio, e.rfind('<') - inicio));
    }
    return out;
  }

  static std::vector<std::string> esperadas(const char* fuso, bool comRecebimento = true) {
    std::vector<std::string> out = {std::string("2021-12-15T09:43:49") + fuso, std::string("2021-12-15T10:05:00") + fuso,
                                    std::string("2021-12-15T08:00:00") + fuso};
    out.push_back(comRecebimento ? std::string("2021-12-15T09:44:02") + fuso : "(none)");
    return out;
  }

  static std::string errosSchema(const std::string& xml) {
    const size_t inicio = xml.find("<NFe");
    const size_t fim = xml.find("</NFe>");
    if (inicio == std::string::npos || fim == std::string::npos) return "(no NFe)";
    return nfetest::SchemaNFe().Erros(xml.substr(inicio, fim + 6 - inicio));
  }
};

TEST_P(FusoIdaVolta, TheNoteReadAndWrittenAgainKeepsEveryOffsetAndStaysValid) {
  const CasoFuso& c = GetParam();
  const std::string original = notaDoEmitente(c);
  ASSERT_EQ(datasHoras(original), esperadas(c.fuso));
  ASSERT_EQ(nfetest::SchemaProcNFe().Erros(original), "");

  ASSERT_TRUE(nfe.NotasFiscais().LoadFromString(original));
  NotaFiscal& lida = nfe.NotasFiscais().Items(0);
  EXPECT_EQ(lida.NFe().Ide.dEmi.Fuso, c.fuso);
  const std::string escrito = lida.GerarXML();
  EXPECT_EQ(datasHoras(escrito), esperadas(c.fuso));
  EXPECT_EQ(infNFe(escrito), infNFe(original));
  EXPECT_EQ(errosSchema(escrito), "");

  // A date-time the program sets afterwards takes the machine's setting, as a new note does.
  lida.NFe().Ide.dSaiEnt = platform::DateTime(2021, 12, 15, 11, 0, 0);
  EXPECT_EQ(nfetest::Elemento(lida.GerarXML(), "dhSaiEnt"), "<dhSaiEnt>2021-12-15T11:00:00+01:00</dhSaiEnt>");
}

TEST_P(FusoIdaVolta, TheNoteRebuiltFromItsIniTextKeepsEveryOffsetAndStaysValid) {
  const CasoFuso& c = GetParam();
  ASSERT_TRUE(nfe.NotasFiscais().LoadFromString(notaDoEmitente(c)));
  const std::string ini = nfe.NotasFiscais().GerarIni();
  EXPECT_NE(ini.find(std::string("\r\ndhEmi=15/12/2021 09:43:49") + c.fuso + "\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find(std::string("\r\ndhRecbto=15/12/2021 09:44:02") + c.fuso + "\r\n"), std::string::npos) << ini;

  // Read on another machine, whose setting is yet another zone.
  FyxoNFe outro{&fabrica};
  outro.Configuracoes().Arquivos().setPathSchemas(pastaSchemas());
  outro.Configuracoes().WebServices().setUF("SP");
  usarFusoManual(outro, "-03:00");
  ASSERT_TRUE(outro.NotasFiscais().LoadFromIni(ini));
  NotaFiscal& refeita = outro.NotasFiscais().Items(0);
  nfetest::AssinaturaFicticia(refeita.NFe());
  const std::string xml = refeita.GerarXML();
  // The INI text does not carry the protocol back.
  EXPECT_EQ(datasHoras(xml), esperadas(c.fuso, false));
  EXPECT_EQ(infNFe(xml), infNFe(nfe.NotasFiscais().Items(0).XMLOriginal()));
  EXPECT_EQ(errosSchema(xml), "");
  EXPECT_EQ(semSecao(outro.NotasFiscais().GerarIni(), "procNFe"), semSecao(ini, "procNFe"));
}

INSTANTIATE_TEST_SUITE_P(Fusos, FusoIdaVolta,
                         testing::Values(CasoFuso{"Fernando de Noronha at -02:00", 26, "-02:00"},
                                         CasoFuso{"Sao Paulo at -03:00", 35, "-03:00"},
                                         CasoFuso{"Amazonas at -04:00", 13, "-04:00"},
                                         CasoFuso{"Acre at -05:00", 12, "-05:00"}),
                         testsupport::nomeDoCaso<CasoFuso>);

}  // namespace
}  // namespace fiscal::teste
