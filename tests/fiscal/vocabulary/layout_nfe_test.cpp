/*
 * Checks the conversions between the NF-e enums and the texts or numbers that stand for them, in
 * both directions where both exist. Two-way pairs go to shared helpers, conferirLinhas for chosen
 * rows and caminharTabela for a whole table, which receive both functions of the pair. The
 * remaining conversions are compared row by row in local tables. Functions that read a text or
 * number report through an ok reference whether they recognised it and return a fallback value
 * otherwise, so the value alone does not reveal a failure.
 */
#include "fiscal/vocabulary/layout_nfe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fiscal/vocabulary/layout_nfe_tables.h"
#include "table_walk.h"

namespace fiscal {
namespace {

using testing::caminharTabela;
using testing::conferirLinhas;

TEST(LayoutNFe, PublishedRowsOfEveryTable) {
  // The first row (what an unknown code reads as), the last, and rows in between; the three
  // "RecepcaoEvento" rows are checked in ServiceNames.
  conferirLinhas("LayOutServico", LayNfeRecepcao,
                 {{"NfeRecepcao", LayNfeRecepcao},
                  {"NfeInutilizacao", LayNfeInutilizacao},
                  {"NfeConsultaCadastro", LayNfeCadastro},
                  {"NfeConsultaDest", LayNFeConsNFeDest},
                  {"NfeDownloadNF", LayNFeDownloadNFe},
                  {"NfeRetAutorizacao", LayNfeRetAutorizacao},
                  {"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
                  {"EventoEPEC", LayNFCeEPEC}},
                 LayOutToServico, ServicoToLayOut);
  conferirLinhas("ModeloDF", moNFe, {{"55", moNFe}, {"65", moNFCe}}, ModeloDFToStr, StrToModeloDF);
  conferirLinhas("FinNFe", fnNormal,
                 {{"1", fnNormal}, {"2", fnComplementar}, {"3", fnAjuste}, {"4", fnDevolucao}},
                 FinNFeToStr, StrToFinNFe);

  const struct {
    TSchemaNFe schema;
    const char* stem;
    // Empty for a schema without an event code: schEnvEventoCancNFe has none, while the similarly
    // named schcancNFe has e110111.
    const char* evento;
  } schemas[] = {{schcancNFe, "cancNFe", "e110111"},
                 {schEnvEventoCancNFe, "EnvEventoCancNFe", ""},
                 {schEnvEPEC, "EnvEPEC", "e110140"},
                 {schCancSubst, "CancSubst", "e110112"},
                 {schPedProrrog1, "PedProrrog1", "e111500"},
                 {schCanPedProrrog2, "CanPedProrrog2", "e111503"},
                 {schManifDestOperNaoRealizada, "ManifDestOperNaoRealizada", "e210240"},
                 {schCompEntrega, "CompEntrega", "e110130"},
                 {schAtorInteressadoNFe, "AtorInteressadoNFe", "e110150"},
                 {schCancInsucessoEntregaNFe, "CancInsucessoEntregaNFe", "e110193"},
                 {schConcFinanceira, "ConcFinanceira", "e110750"},
                 {schdistDFeInt, "distDFeInt", ""}};
  for (const auto& c : schemas) {
    EXPECT_EQ(SchemaNFeToStr(c.schema), c.stem);
    EXPECT_EQ(SchemaEventoToStr(c.schema), c.evento) << c.stem;
  }
  EXPECT_EQ(VersaoDFToStr(ve300), "3.00");
  EXPECT_EQ(VersaoDFToDbl(ve200), 2.0);
  EXPECT_EQ(VersaoDFToDbl(ve300), 3.0);
  // QR code versions are written as a bare whole number, while document versions carry two
  // decimals, as in "3.00".
  EXPECT_EQ(VersaoQrCodeToStr(veqr000), "0");
  EXPECT_EQ(VersaoQrCodeToStr(veqr100), "1");
  EXPECT_EQ(VersaoQrCodeToDbl(veqr000), 0.0);
  EXPECT_EQ(VersaoQrCodeToDbl(veqr200), 2.0);
}

TEST(LayoutNFe, PairsReadTheirWholeTablesBothWays) {
  // The numbers 20, 2 and 4 match the layouts listed in SchemaOfEachService and the rows of the
  // two smaller tables. The URL layouts are handed over separately. At least LayURLConsultaNFCe
  // has an empty service name, and an empty text cannot lead back to one layout.
  caminharTabela("LayOutServico", tabelas::LayOutServico, LayOutToServico, ServicoToLayOut, 20,
                 {LayNFeURLQRCode, LayURLConsultaNFe, LayURLConsultaNFCe});
  caminharTabela("ModeloDF", tabelas::ModeloDF, ModeloDFToStr, StrToModeloDF, 2);
  caminharTabela("FinNFe", tabelas::FinNFe, FinNFeToStr, StrToFinNFe, 4);
}

TEST(LayoutNFe, ServiceNames) {
  bool ok = false;
  // Written in lower case on purpose: service names are matched without regard to case.
  EXPECT_EQ(ServicoToLayOut(ok, "nfeautorizacao"), LayNfeAutorizacao);
  EXPECT_TRUE(ok);
  // Several layouts share this name, so the way back is not one to one: LayNFeCCe gives
  // "RecepcaoEvento", which reads as LayNFeEventoAN.
  EXPECT_EQ(ServicoToLayOut(ok, "RecepcaoEvento"), LayNFeEventoAN);
  // A name has to match whole; being the start of "NfeConsultaProtocolo" is not enough. The
  // fallback LayNfeRecepcao is also a real answer, so a caller must look at ok to tell the two
  // apart.
  EXPECT_EQ(ServicoToLayOut(ok, "NfeConsulta"), LayNfeRecepcao);
  EXPECT_FALSE(ok);
  EXPECT_EQ(LayOutToServico(LayNFeCCe), "RecepcaoEvento");
  EXPECT_EQ(LayOutToServico(LayNfeConsulta), "NfeConsultaProtocolo");
  EXPECT_EQ(LayOutToServico(LayDistDFeInt), "NFeDistribuicaoDFe");
  EXPECT_EQ(LayOutToServico(LayURLConsultaNFCe), "");
}

// Layouts may share a schema: the three event layouts use schenvEvento, and LayNfeRecepcao and
// LayNfeAutorizacao both use schNfe. The URL layouts have no schema to validate against and give
// schErro.
TEST(LayoutNFe, SchemaOfEachService) {
  const struct {
    TLayOut layout;
    TSchemaNFe schema;
  } casos[] = {{LayNfeRecepcao, schNfe},
               {LayNfeRetRecepcao, schconsReciNFe},
               {LayNfeCancelamento, schcancNFe},
               {LayNfeInutilizacao, schInutNFe},
               {LayNfeConsulta, schconsSitNFe},
               {LayNfeStatusServico, schconsStatServ},
               {LayNfeCadastro, schconsCad},
               {LayNFeCCe, schenvEvento},
               {LayNFeEvento, schenvEvento},
               {LayNFeEventoAN, schenvEvento},
               {LayNFeConsNFeDest, schconsNFeDest},
               {LayNFeDownloadNFe, schdownloadNFe},
               {LayNfeAutorizacao, schNfe},
               {LayNfeRetAutorizacao, schretEnviNFe},
               {LayAdministrarCSCNFCe, schadmCscNFCe},
               {LayDistDFeInt, schdistDFeInt},
               {LayNFCeEPEC, scheventoEPEC},
               {LayNFeURLQRCode, schErro},
               {LayURLConsultaNFe, schErro},
               {LayURLConsultaNFCe, schErro}};
  for (const auto& c : casos) EXPECT_EQ(LayOutToSchema(c.layout), c.schema) << c.layout;
}

TEST(LayoutNFe, SchemaStems) {
  // Ties the size of the name table to the last enum value. A value inserted in the middle without
  // its name, or a name without its value, breaks the equality.
  EXPECT_EQ(std::size(tabelas::SchemaNFeNomes), size_t{schCancConcFinanceira} + 1);
  EXPECT_EQ(SchemaNFeToStr(schNfe), "Nfe");
  EXPECT_EQ(SchemaNFeToStr(schErro), "Erro");
  EXPECT_EQ(SchemaNFeToStr(schconsReciNFe), "consReciNFe");
  EXPECT_EQ(SchemaNFeToStr(schadmCscNFCe), "admCscNFCe");
  EXPECT_EQ(SchemaNFeToStr(schenvEvento), "envEvento");
  EXPECT_EQ(SchemaNFeToStr(schCancConcFinanceira), "CancConcFinanceira");
  EXPECT_EQ(SchemaEventoToStr(schcancNFe), "e110111");
  EXPECT_EQ(SchemaEventoToStr(schEnvCCe), "e110110");
  EXPECT_EQ(SchemaEventoToStr(schCancConcFinanceira), "e110751");
  EXPECT_EQ(SchemaEventoToStr(schEnvEventoCancNFe), "");
  EXPECT_EQ(SchemaEventoToStr(schNfe), "");
  int comStem = 0;
  // Counts the schemas with a non-empty event code. The rows above check a few of them; the total
  // also notices a code lost or added elsewhere in the table. The walk needs the enum values to be
  // consecutive.
  for (int i = schErro; i <= schCancConcFinanceira; ++i)
    if (!SchemaEventoToStr(static_cast<TSchemaNFe>(i)).empty()) ++comStem;
  EXPECT_EQ(comStem, 19);
}

TEST(LayoutNFe, ModelAndPrefix) {
  bool ok = false;
  EXPECT_EQ(StrToModeloDF(ok, "65"), moNFCe);
  EXPECT_TRUE(ok);
  // An unknown model reads as moNFe, the same value as "55", and ok is what sets them apart.
  EXPECT_EQ(StrToModeloDF(ok, "59"), moNFe);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ModeloDFToStr(moNFCe), "65");
  EXPECT_EQ(ModeloDFToPrefixo(moNFe), "NFe");
  EXPECT_EQ(ModeloDFToPrefixo(moNFCe), "NFCe");
  EXPECT_EQ(ModeloDFToPrefixo(static_cast<TpcnModeloDF>(7)), "NFe");
}

TEST(LayoutNFe, VersionsAsTextAndNumber) {
  EXPECT_EQ(VersaoDFToStr(ve200), "2.00");
  EXPECT_EQ(VersaoDFToStr(ve310), "3.10");
  EXPECT_EQ(VersaoDFToStr(ve400), "4.00");
  // EXPECT_EQ compares doubles exactly. 3.1 has no exact binary form, so the function must return
  // the same double as the literal, not one a rounding step away.
  EXPECT_EQ(VersaoDFToDbl(ve310), 3.1);
  EXPECT_EQ(VersaoDFToDbl(ve400), 4.0);
  EXPECT_EQ(VersaoDFToDbl(static_cast<TpcnVersaoDF>(9)), 0.0);
  EXPECT_EQ(VersaoQrCodeToStr(veqr200), "2");
  EXPECT_EQ(VersaoQrCodeToDbl(veqr100), 1.0);
  EXPECT_EQ(VersaoQrCodeToDbl(static_cast<TpcnVersaoQrCode>(9)), 0.0);
}

// Each version holds from its own number up to the next one: 2.99 is still ve200, 3.09 is ve300,
// 3.1 to 3.99 are ve310, and 4.0 upwards is ve400. Numbers below 2.0, negative ones included, also
// read as ve200 with ok set.
TEST(LayoutNFe, NumberToVersionByRanges) {
  const struct {
    double numero;
    TpcnVersaoDF versao;
  } casos[] = {{1.0, ve200},  {2.0, ve200}, {2.99, ve200}, {3.0, ve300},
               {3.09, ve300}, {3.1, ve310}, {3.5, ve310},  {3.99, ve310},
               {4.0, ve400},  {4.5, ve400}, {-1.0, ve200}};
  for (const auto& c : casos) {
    bool ok = false;
    EXPECT_EQ(DblToVersaoDF(ok, c.numero), c.versao) << c.numero;
    EXPECT_TRUE(ok) << c.numero;
  }
  // The flag starts true here and false in the loop above, so in both places the function has to
  // write it for the test to pass.
  bool ok = true;
  // NaN compares false with every number, so it falls in no range. It is refused through ok, and
  // the value that comes with it is ve310 rather than the lowest version.
  EXPECT_EQ(DblToVersaoDF(ok, std::numeric_limits<double>::quiet_NaN()), ve310);
  EXPECT_FALSE(ok);
  // Every version converts to a number that converts back to it.
  for (int i = ve200; i <= ve400; ++i) {
    const auto v = static_cast<TpcnVersaoDF>(i);
    // This needs the lower bounds to be inclusive: ve310 gives 3.1, which must read as ve310 and
    // not slip into the range of ve300.
    EXPECT_EQ(DblToVersaoDF(ok, VersaoDFToDbl(v)), v);
  }
}

}  // namespace
}  // namespace fiscal
