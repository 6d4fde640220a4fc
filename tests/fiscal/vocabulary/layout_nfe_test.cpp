#include "fiscal/vocabulary/layout_nfe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fiscal/vocabulary/layout_nfe_tables.h"
#include "table_walk.h"

namespace fiscal {
namespace {

using testing::caminharTabela;

TEST(LayoutNFe, PairsReadTheirWholeTablesBothWays) {
  caminharTabela("LayOutServico", tabelas::LayOutServico, LayOutToServico, ServicoToLayOut, 20,
                 {LayNFeURLQRCode, LayURLConsultaNFe, LayURLConsultaNFCe});
  caminharTabela("ModeloDF", tabelas::ModeloDF, ModeloDFToStr, StrToModeloDF, 2);
  caminharTabela("FinNFe", tabelas::FinNFe, FinNFeToStr, StrToFinNFe, 4);
}

TEST(LayoutNFe, ServiceNames) {
  bool ok = false;
  EXPECT_EQ(ServicoToLayOut(ok, "nfeautorizacao"), LayNfeAutorizacao);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ServicoToLayOut(ok, "RecepcaoEvento"), LayNFeEventoAN);
  EXPECT_EQ(ServicoToLayOut(ok, "NfeConsulta"), LayNfeRecepcao);
  EXPECT_FALSE(ok);
  EXPECT_EQ(LayOutToServico(LayNFeCCe), "RecepcaoEvento");
  EXPECT_EQ(LayOutToServico(LayNfeConsulta), "NfeConsultaProtocolo");
  EXPECT_EQ(LayOutToServico(LayDistDFeInt), "NFeDistribuicaoDFe");
  EXPECT_EQ(LayOutToServico(LayURLConsultaNFCe), "");
}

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
  for (int i = schErro; i <= schCancConcFinanceira; ++i)
    if (!SchemaEventoToStr(static_cast<TSchemaNFe>(i)).empty()) ++comStem;
  EXPECT_EQ(comStem, 19);
}

TEST(LayoutNFe, ModelAndPrefix) {
  bool ok = false;
  EXPECT_EQ(StrToModeloDF(ok, "65"), moNFCe);
  EXPECT_TRUE(ok);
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
  EXPECT_EQ(VersaoDFToDbl(ve310), 3.1);
  EXPECT_EQ(VersaoDFToDbl(ve400), 4.0);
  EXPECT_EQ(VersaoDFToDbl(static_cast<TpcnVersaoDF>(9)), 0.0);
  EXPECT_EQ(VersaoQrCodeToStr(veqr200), "2");
  EXPECT_EQ(VersaoQrCodeToDbl(veqr100), 1.0);
  EXPECT_EQ(VersaoQrCodeToDbl(static_cast<TpcnVersaoQrCode>(9)), 0.0);
}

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
  bool ok = true;
  EXPECT_EQ(DblToVersaoDF(ok, std::numeric_limits<double>::quiet_NaN()), ve310);
  EXPECT_FALSE(ok);
  // Every version converts to a number that converts back to it.
  for (int i = ve200; i <= ve400; ++i) {
    const auto v = static_cast<TpcnVersaoDF>(i);
    EXPECT_EQ(DblToVersaoDF(ok, VersaoDFToDbl(v)), v);
  }
}

}  // namespace
}  // namespace fiscal
