// The writer of the NF-e INI text: its key check, its text form, the conditions of its sections,
// and the faults of the text form mended here (each read back through the reader).

#include <gtest/gtest.h>

#include "fiscal/vocabulary/fyxo_nfe_exception.h"
#include "tests/fiscal/component/ini/ini_teste.h"
#include "tests/support/case_name.h"

namespace fiscal::teste {
namespace {

using platform::Currency;

// Expected amounts go through the same conversion as the amounts put into the notes, so both sides
// of a comparison are Currency values and not raw doubles.
Currency C(double v) { return Currency::fromDouble(v); }

// Notes made here and notes read back share the fixture's one collection: Items(0) is the first
// note a test made, and `ler` returns the one added last. Tests go on using a NotaFiscal reference
// after `ler` has added another note, so additions must leave the existing items in place.
class Escritor : public IniTeste {
 protected:
  // A valid note of the collection with the change `mudar` made, generated (so it has its key).
  template <class F>
  NotaFiscal& nota(F&& mudar) {
    NotaFiscal& n = notaValida();
    mudar(n.NFe());
    // Generation follows the change because the access key is built from fields such as nNF. A
    // test that alters Versao afterwards leaves the key valid, as the version is not part of it.
    n.GerarXML();
    return n;
  }
  NotaFiscal& nota() {
    return nota([](nfe::NFe&) {});
  }
  // The note written and read back into a new note of the collection.
  const nfe::NFe& idaEVolta(const NotaFiscal& n) { return ler(n.GerarNFeIni()).NFe(); }
};

TEST_F(Escritor, ANoteWithoutAValidKeyIsNotWritten) {
  NotaFiscal& n = nfe.NotasFiscais().Add();
  // The tree is assigned without generating the XML, so the note has no valid key yet.
  n.NFe() = nfetest::NotaValida();
  EXPECT_EQ(mensagemDe([&] { n.GerarNFeIni(); }), "NFe Inconsistente para gerar INI. Chave Inválida.");
  // The message takes its document name from the component's model setting: the same note is
  // called NFe before this line and NFCe after it.
  nfe.Configuracoes().Geral().setModeloDF(moNFCe);
  EXPECT_EQ(mensagemDe([&] { n.GerarNFeIni(); }), "NFCe Inconsistente para gerar INI. Chave Inválida.");
  n.GerarXML();
  // A final '0' becomes '1' and another digit becomes '0', so the digit changes whatever the key
  // was, and the rest of the key stays valid.
  n.NFe().infNFe.ID.back() = n.NFe().infNFe.ID.back() == '0' ? '1' : '0';  // a wrong check digit
  EXPECT_EQ(mensagemDe([&] { n.GerarNFeIni(); }), "NFCe Inconsistente para gerar INI. Chave Inválida.");
  // `mensagemDe` catches every std::exception, so the type raised is checked apart from its text.
  EXPECT_THROW(n.GerarNFeIni(), EFyxoNFeException);
}

TEST_F(Escritor, TheTextBeginsWithInfNFeHasNoEmptyLineAndEndsEveryLineWithCRLF) {
  NotaFiscal& n = nota();
  // 3.1 must come out as "3,1": the text uses a decimal comma and drops trailing zeros.
  n.NFe().infNFe.Versao = 3.1;
  const std::string ini = n.GerarNFeIni();
  EXPECT_TRUE(ini.starts_with("[infNFe]\r\nID=" + n.NFe().infNFe.ID + "\r\nVersao=3,1\r\n[Identificacao]\r\n"));
  EXPECT_EQ(ini.find("\r\n\r\n"), std::string::npos);
  EXPECT_TRUE(ini.ends_with("\r\n"));
  size_t linhas = 0;
  // Every '\n' found must have a '\r' just before it. A bare '\n' inside a value would break the
  // reader's split into lines, so it fails here.
  for (size_t p = 0; (p = ini.find('\n', p)) != std::string::npos; ++p, ++linhas) ASSERT_EQ(ini[p - 1], '\r');
  // Guards the loop above, which would also pass on a text with no line ends at all.
  EXPECT_GT(linhas, 100u);
  EXPECT_EQ(ler(ini).NFe().infNFe.Versao, 3.1);
}

TEST_F(Escritor, TheCollectionWritesItsFirstNoteOnly) {
  // An empty collection gives an empty text and raises nothing.
  EXPECT_EQ(nfe.NotasFiscais().GerarIni(), "");
  // Three notes numbered 1 to 3 are in the collection, so nNF tells which one was written.
  for (int i = 1; i <= 3; ++i) nota([i](nfe::NFe& n) { n.Ide.nNF = i; });
  const std::string ini = nfe.NotasFiscais().GerarIni();
  EXPECT_EQ(ini, nfe.NotasFiscais().Items(0).GerarNFeIni());
  EXPECT_NE(ini.find("\r\nnNF=1\r\n"), std::string::npos);
}

TEST_F(Escritor, SectionsAreWrittenUnderTheirConditions) {
  // The change gives some groups data that is not enough to write them: a CIDE quantity without a
  // fuel code, and an IPI with an empty cEnq. It also adds a second payment, so that the place of
  // the change amount can be seen.
  const std::string ini = nota([](nfe::NFe& n) {
                            n.Det[0].Prod.comb.CIDE.qBCProd = C(1);  // no fuel code: no fuel sections
                            n.Det[0].Imposto.IPI.cEnq = "";
                            n.Transp.Vol.New().Lacres.New().nLacre = "L1";
                            n.Transp.Vol[0].Lacres.New().nLacre = "L2";
                            n.pag.New().tPag = fpCartaoCredito;
                            n.pag.vTroco = C(5);
                          }).GerarNFeIni();
  for (const char* ausente : {"[Combustivel001]", "[CIDE001]", "[IPI001]", "[II001]", "[ISSQN001]", "[PISST001]",
                              "[Avulsa]", "[Retirada]", "[Exporta]", "[Compra]", "[defensivo]", "[guiaTransito]"})
    EXPECT_EQ(ini.find(ausente), std::string::npos) << ausente;
  // A group is not dropped for being zero: the interstate ICMS section is written with
  // vBCUFDest=0.
  EXPECT_NE(ini.find("[ICMSUFDEST001]\r\nvBCUFDest=0\r\n"), std::string::npos);
  // A volume holding nothing but seals still writes its own keys, blank or 0. The seals follow at
  // once, numbered by volume and then by seal: 001001, 001002.
  EXPECT_NE(ini.find("[Volume001]\r\nqVol=0\r\nesp=\r\nmarca=\r\nnVol=\r\npesoL=0\r\npesoB=0\r\n"
                     "[Lacre001001]\r\nnLacre=L1\r\n[Lacre001002]\r\nnLacre=L2\r\n[Fatura]"),
            std::string::npos);
  EXPECT_EQ(linhas(ini, "pag001").back(), "idTermPag=");
  // vTroco belongs to the payment group as a whole, yet it is written as the last line of the last
  // payment's section; pag001 ends with idTermPag.
  EXPECT_EQ(linhas(ini, "pag002").back(), "vTroco=5");
  EXPECT_NE(ini.find("[cana]\r\nsafra=\r\nref=\r\nqTotMes=0"), std::string::npos);
  // The protocol section closes the text even for a note that was not authorised, with cStat=0 and
  // blank texts.
  EXPECT_TRUE(ini.ends_with("[procNFe]\r\ntpAmb=1\r\nverAplic=\r\nchNFe=\r\ndhRecbto=\r\nnProt=\r\ndigVal=\r\n"
                            "cStat=0\r\nxMotivo=\r\n"));

  const nfe::NFe& lida = ler(ini).NFe();
  ASSERT_EQ(lida.Transp.Vol.Count(), 1);
  EXPECT_EQ(lida.Transp.Vol[0].Lacres.Count(), 2);
  EXPECT_EQ(lida.pag.vTroco, C(5));
  EXPECT_EQ(lida.pag.Count(), 2);
}

TEST_F(Escritor, PISAndCOFINSWriteTheValuesOfTheirSituation) {
  const struct {
    TpcnCstPis pis;
    TpcnCstCofins cofins;
    std::vector<std::string> chaves;
  } casos[] = {
      {pis01, cof01, {"CST", "vBC", "pPIS", "vPIS"}},
      {pis03, cof03, {"CST", "qBCProd", "vAliqProd", "vPIS"}},
      {pis07, cof07, {"CST"}},
      {pis99, cof99, {"CST", "vBC", "pPIS", "qBCProd", "vAliqProd", "vPIS"}},
  };
  // The situation decides which values appear: 01 writes base and percentage, 03 quantity and unit
  // value, 07 nothing but CST, and 99 both pairs.
  for (const auto& c : casos) {
    const std::string ini = nota([&](nfe::NFe& n) {
                              n.Det[0].Imposto.PIS.CST = c.pis;
                              n.Det[0].Imposto.COFINS.CST = c.cofins;
                            }).GerarNFeIni();
    std::vector<std::string> chaves;
    // "vBC=10" is cut to "vBC", so the comparison covers names and order but not amounts.
    for (const std::string& l : linhas(ini, "PIS001")) chaves.push_back(l.substr(0, l.find('=')));
    EXPECT_EQ(chaves, c.chaves) << CSTPISToStr(c.pis);
    // The COFINS keys have names of their own, so just their number is compared with the PIS list.
    EXPECT_EQ(linhas(ini, "COFINS001").size(), c.chaves.size());
  }
}

// ---- faults of the text form, mended ----

TEST_F(Escritor, AnECFReferenceKeepsItsModel) {
  const nfe::NFe& lida = idaEVolta(nota([](nfe::NFe& n) {
    nfe::NFrefCollectionItem& r = n.Ide.NFref.New();
    r.RefECF.modelo = ECFModRef2D;
    r.RefECF.nECF = "001";
    r.RefECF.nCOO = "000123";
  }));
  ASSERT_EQ(lida.Ide.NFref.Count(), 1);
  EXPECT_EQ(lida.Ide.NFref[0].RefECF.modelo, ECFModRef2D);
  // The counter is text, so its leading zeros must survive the trip.
  EXPECT_EQ(lida.Ide.NFref[0].RefECF.nCOO, "000123");
}

TEST_F(Escritor, ExportDetailsWithoutNDrawAreWrittenWithoutGaps) {
  NotaFiscal& notaFiscal = nota([](nfe::NFe& n) {
    auto& d = n.Det[0].Prod.detExport;
    d.New().nRE = "111";
    d.New();  // nothing to write
    d.New().nDraw = "D2";
    auto& terceiro = d.New();
    terceiro.chNFe = "35240511222333000181550010000012341123456789";
    terceiro.qExport = C(2.5);
  });
  const std::string ini = notaFiscal.GerarNFeIni();
  // The blank second entry takes no number, so the fourth entry of the list becomes section 003.
  // The reader ends a list at the first number it does not find; a gap at 002 would lose
  // everything after it.
  EXPECT_NE(ini.find("[detExport001003]\r\nnDraw=\r\nnRe=\r\nchNFe=3524"), std::string::npos);
  EXPECT_EQ(ini.find("[detExport001004]"), std::string::npos);
  const auto& lidos = ler(ini).NFe().Det[0].Prod.detExport;
  ASSERT_EQ(lidos.Count(), 3);
  EXPECT_EQ(lidos[0].nRE, "111");
  EXPECT_EQ(lidos[1].nDraw, "D2");
  EXPECT_EQ(lidos[2].qExport, C(2.5));
}

TEST_F(Escritor, MedicinesOfLayoutsBefore400ReadBackByTheirBatch) {
  NotaFiscal& notaFiscal = nota([](nfe::NFe& n) {
    for (const char* lote : {"L1", "L2"}) {
      auto& m = n.Det[0].Prod.med.New();
      m.nLote = lote;
      m.qLote = C(3);
      m.dFab = platform::DateTime(2024, 1, 2);
      m.vPMC = C(9.99);
    }
  });
  // Below version 4.00 the text has no ANVISA code for a medicine, so the reader has to accept
  // nLote as the sign that the section holds one.
  notaFiscal.NFe().infNFe.Versao = 3.1;
  const std::string ini = notaFiscal.GerarNFeIni();
  // The full list of lines is compared: an unset dVal stays as an empty key, and no code line
  // appears.
  EXPECT_EQ(linhas(ini, "Medicamento001001"),
            (std::vector<std::string>{"nLote=L1", "qLote=3", "dFab=02/01/2024", "dVal=", "vPMC=9,99"}));
  const auto& lidos = ler(ini).NFe().Det[0].Prod.med;
  ASSERT_EQ(lidos.Count(), 2);
  EXPECT_EQ(lidos[1].nLote, "L2");
  EXPECT_EQ(lidos[1].dFab, platform::DateTime(2024, 1, 2));
}

TEST_F(Escritor, APurchaseWithOnlyAnOrderAndAnExportWithOnlyTheExitStateAreWritten) {
  // The change sets neither xNEmp nor UFembarq, so writer and reader must decide on the other keys
  // of these groups.
  const nfe::NFe& lida = idaEVolta(nota([](nfe::NFe& n) {
    n.compra.xPed = "PED-1";
    n.exporta.UFSaidaPais = "SP";
    n.exporta.xLocExporta = "SANTOS";
  }));
  EXPECT_EQ(lida.compra.xPed, "PED-1");
  EXPECT_EQ(lida.exporta.UFSaidaPais, "SP");
  EXPECT_EQ(lida.exporta.xLocExporta, "SANTOS");
}

TEST_F(Escritor, LineBreaksAndEscapeLookalikesInTextsComeBackUnchanged) {
  const std::string texto = "LINHA 1\r\nLINHA 2\nC:\\x41\\";
  NotaFiscal& notaFiscal = nota([&](nfe::NFe& n) {
    n.InfAdic.infCpl = texto;
    n.Det[0].Prod.xProd = "CANETA\\x0A";
  });
  const std::string ini = notaFiscal.GerarNFeIni();
  // CR and LF become \x0D and \x0A. A backslash is escaped as \x5C where it begins something that
  // looks like an escape, as in \x41; the closing backslash stays as it is.
  EXPECT_NE(ini.find("\r\ninfCpl=LINHA 1\\x0D\\x0ALINHA 2\\x0AC:\\x5Cx41\\\r\n"), std::string::npos);
  const nfe::NFe& lida = ler(ini).NFe();
  EXPECT_EQ(lida.InfAdic.infCpl, notaFiscal.NFe().InfAdic.infCpl);
  // These are the characters backslash, x, 0 and A, not a line feed, and they must not turn into
  // one.
  EXPECT_EQ(lida.Det[0].Prod.xProd, "CANETA\\x0A");
}

TEST_F(Escritor, AListLongerThanItsCounterCanNameIsRefused) {
  const struct {
    const char* lista;
    int limite;
    std::function<void(nfe::NFe&, int)> encher;
  } casos[] = {
      {"Volume", 999, [](nfe::NFe& n, int q) { for (int i = 0; i < q; ++i) n.Transp.Vol.New().qVol = 1; }},
      {"Lacre", 999,
       [](nfe::NFe& n, int q) {
         // The seals go into a single volume, since the counter starts again for each volume.
         auto& v = n.Transp.Vol.New();
         for (int i = 0; i < q; ++i) v.Lacres.New().nLacre = "L";
       }},
      {"gCred", 9,
       [](nfe::NFe& n, int q) { for (int i = 0; i < q; ++i) n.Det[0].Prod.CredPresumido.New().cCredPresumido = "C"; }},
      {"origComb", 99,
       [](nfe::NFe& n, int q) {
         // Without a fuel code the fuel sections are left out, and the limit of origComb would not
         // be reached.
         n.Det[0].Prod.comb.cProdANP = 210203001;
         for (int i = 0; i < q; ++i) n.Det[0].Prod.comb.origComb.New().cUFOrig = 35;
       }},
      {"autXML", 99, [](nfe::NFe& n, int q) { for (int i = 0; i < q; ++i) n.autXML.New().CNPJCPF = "1"; }},
  };
  for (const auto& c : casos) {
    // The limit is the largest number the counter's digits can show: 999 for three, 99 for two, 9
    // for one. A full list is written; one entry more, such as a tenth gCred, is refused with a
    // message giving both numbers.
    NotaFiscal& cheia = nota([&](nfe::NFe& n) { c.encher(n, c.limite); });
    EXPECT_NO_THROW(cheia.GerarNFeIni()) << c.lista;
    NotaFiscal& demais = nota([&](nfe::NFe& n) { c.encher(n, c.limite + 1); });
    EXPECT_EQ(mensagemDe([&] { demais.GerarNFeIni(); }),
              "Não é possível gerar o INI: a lista " + std::string(c.lista) + " tem " + std::to_string(c.limite + 1) +
                  " itens e o texto comporta no máximo " + std::to_string(c.limite) + ".");
  }
}

TEST_F(Escritor, TheReaderStopsAtTheWidthOfTheCounter) {
  std::string ini = "[Produto001]\r\ncProd=1\r\n";
  // The tenth header is [gCred00110], one digit wider than the counter allows, so the list ends at
  // C9.
  for (int i = 1; i <= 10; ++i) ini += "[gCred001" + std::to_string(i) + "]\r\ncCredPresumido=C" + std::to_string(i) + "\r\n";
  const auto& creditos = ler(ini).NFe().Det[0].Prod.CredPresumido;
  ASSERT_EQ(creditos.Count(), 9);
  EXPECT_EQ(creditos[8].cCredPresumido, "C9");
}

TEST_F(Escritor, TheChangeOfANoteWithoutPaymentsIsWrittenNowhere) {
  const std::string ini = nota([](nfe::NFe& n) {
                            // The change travels in the last payment's section. With the payments
                            // cleared there is no such section, and the amount reads back as 0.
                            n.pag.Clear();
                            n.pag.vTroco = C(2);
                          }).GerarNFeIni();
  EXPECT_EQ(ini.find("vTroco"), std::string::npos);
  EXPECT_EQ(ler(ini).NFe().pag.vTroco, C(0));
}

}  // namespace
}  // namespace fiscal::teste
