// The NF-e reader against the writer: every golden note of the writer, read into a new tree and
// written again, gives the same XML; and the same note in the textual forms other issuers use
// (pretty-printed, CR LF, single quotes, namespace prefixes, XML declaration, processed note)
// reads to the same tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fiscal/nfe/nfe_r.h"
#include "fiscal/nfe/nfe_w.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "nfe_factory.h"
#include "nfe_r_textos.h"
#include "schema_validation.h"

using namespace fiscal;
using namespace fiscal::nfe;
using namespace nfetest;

namespace {

using leituratest::Ler;

// The writer's text of a tree (written from a copy: the writer writes back into its tree).
std::string Reescrever(const NFe& n) {
  NFe copia = n;
  NFeW w(copia);
  w.GerarXml();
  return w.XML();
}

std::string SemFimDeLinha(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Every golden note of the writer: the files named nfe_w_*.xml.
std::vector<std::string> FixturesDoEscritor() {
  std::vector<std::string> nomes;
  for (const auto& e : std::filesystem::directory_iterator(caminhoFixture("")))
    if (const std::string nome = e.path().filename().string(); nome.starts_with("nfe_w_") && nome.ends_with(".xml"))
      nomes.push_back(nome);
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

class IdaEVoltaDoEscritor : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { UsarFusoDoEstado(); }
};

TEST_P(IdaEVoltaDoEscritor, NotaLidaEReescritaDaOMesmoXml) {
  const std::string xml = SemFimDeLinha(lerFixture(GetParam()));
  ASSERT_FALSE(xml.empty());
  EXPECT_EQ(Reescrever(Ler(xml)), xml);
}

INSTANTIATE_TEST_SUITE_P(FixturesDoEscritor, IdaEVoltaDoEscritor, testing::ValuesIn(FixturesDoEscritor()),
                         [](const testing::TestParamInfo<std::string>& i) {
                           return i.param.substr(6, i.param.size() - 10);  // nfe_w_<nome>.xml
                         });

TEST(IdaEVoltaDoEscritor, HaFixturesDoEscritor) { EXPECT_GE(FixturesDoEscritor().size(), 3u); }

TEST(IdaEVoltaDoEscritor, NotaMaximaDaFabricaVoltaIgual) {
  UsarFusoDoEstado();
  NFe n = NotaMaxima();
  const std::string xml = Escrever(n).xml;
  EXPECT_EQ(Reescrever(Ler(xml)), xml);
}

// The layout gates of the reader mirror the writer's: a note of every layout version, model 55 with
// every group and model 65, reads back to the same XML.
TEST(IdaEVoltaDoEscritor, NotasDeTodasAsVersoesVoltamIguais) {
  UsarFusoDoEstado();
  for (const double versao : {2.0, 3.0, 3.1, 4.0}) {
    for (const int modelo : {55, 65}) {
      NFe n = modelo == 55 ? NotaMaxima() : NFCeValida();
      n.infNFe.Versao = versao;
      // The 2.00 layout has no recipient IM, and the reader reads it from 3.00 only.
      if (versao < 3.0) n.Dest.IM.clear();
      const std::string xml = Reescrever(n);
      EXPECT_EQ(Reescrever(Ler(xml)), xml) << "versao " << versao << ", modelo " << modelo;
    }
  }
}

// --- the same note in other textual forms ------------------------------------------------------

struct Forma {
  const char* nome;
  std::string (*transformar)(const std::string&);
};

std::string Identada(const std::string& x) { return leituratest::Identar(x, "\n"); }
std::string IdentadaCRLF(const std::string& x) { return leituratest::Identar(x, "\r\n"); }
std::string Declarada(const std::string& x) { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + x; }
std::string Aspas(const std::string& x) { return leituratest::AspasSimples(x); }
std::string Prefixada(const std::string& x) { return leituratest::ComPrefixos(x); }
std::string TudoJunto(const std::string& x) {
  return Declarada(leituratest::Identar(leituratest::AspasSimples(leituratest::ComPrefixos(x)), "\r\n"));
}

class FormasTextuais : public testing::TestWithParam<Forma> {
 protected:
  void SetUp() override { UsarFusoDoEstado(); }
};

TEST_P(FormasTextuais, LeemAMesmaArvore) {
  for (const char* fixture : {"nfe_w_maxima.xml", "nfe_w_nfce.xml"}) {
    const std::string xml = SemFimDeLinha(lerFixture(fixture));
    const std::string outra = GetParam().transformar(xml);
    ASSERT_NE(outra, xml);
    EXPECT_EQ(Reescrever(Ler(outra)), xml) << fixture;
  }
}

INSTANTIATE_TEST_SUITE_P(Formas, FormasTextuais,
                         testing::Values(Forma{"Identada", Identada}, Forma{"IdentadaCRLF", IdentadaCRLF},
                                         Forma{"Declarada", Declarada}, Forma{"AspasSimples", Aspas},
                                         Forma{"Prefixada", Prefixada}, Forma{"TudoJunto", TudoJunto}),
                         [](const testing::TestParamInfo<Forma>& i) { return std::string(i.param.nome); });

TEST(FormasTextuais, NotaProcessadaLeANotaEOProtocolo) {
  UsarFusoDoEstado();
  const std::string nota = SemFimDeLinha(lerFixture("nfe_w_maxima.xml"));
  const std::string proc = leituratest::Processada(nota, "135240000012345", 100, "2024-05-10T10:25:01-03:00");
  for (const std::string& xml : {proc, leituratest::Identar(leituratest::ComPrefixos(proc), "\r\n")}) {
    const NFe n = Ler(xml);
    EXPECT_EQ(n.procNFe.nProt, "135240000012345");
    EXPECT_EQ(n.procNFe.cStat, 100);
    EXPECT_EQ(n.procNFe.dhRecbto, platform::DateTime(2024, 5, 10, 10, 25, 1));
    EXPECT_EQ(n.procNFe.tpAmb, taProducao);
    EXPECT_EQ(n.procNFe.xMotivo, "Autorizado o uso da NF-e");
    NFe semProtocolo = n;
    semProtocolo.procNFe = ProcNFe();
    EXPECT_EQ(Reescrever(semProtocolo), nota);
  }
}

}  // namespace

namespace {

// A note cut short anywhere (a file copied in part, a download that stopped) is refused with the
// reader's own error, never read as a note whose last groups are missing; once its start tags are
// whole, the error says the document is incomplete.
TEST(NotaTruncada, EveryPrefixShortOfTheWholeNoteIsRefused) {
  UsarFusoDoEstado();
  const std::string xml = SemFimDeLinha(lerFixture("nfe_w_nfce.xml"));
  const size_t depoisDoInfNFe = xml.find('>', xml.find("<infNFe")) + 1;
  for (size_t tamanho = 0; tamanho < xml.size(); ++tamanho) {
    NFe n;
    const std::string erro = leituratest::ErroAoLer(xml.substr(0, tamanho), n);
    if (tamanho >= depoisDoInfNFe)
      ASSERT_EQ(erro, "Documento XML incompleto: não encontrei o fim do elemento NFe") << tamanho;
    else
      ASSERT_FALSE(erro.empty()) << tamanho;
  }
  NFe inteira;
  EXPECT_EQ(leituratest::ErroAoLer(xml, inteira), "");
  EXPECT_GT(inteira.Det.Count(), 0);
}

}  // namespace
