// bench_frontend pos as an outside checker drives it: sales rung up and sent to the fake
// authority, their rows and times printed, the receipt-printer text appended, and the exit status
// of a run whose window closes or whose F9 records nothing.

#include <gtest/gtest.h>

#include <sstream>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "frontend/config/estacao_fiscal.h"
#include "tests/frontend/cadastro_pelo_editor.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/fake_sefaz.h"
#include "tests/support/run_command.h"

namespace {

using testsupport::FakeSefaz;

using sefazteste::pki;

FakeSefaz::Reply processado(int cStat, const std::string& xMotivo) {
  return {200,
          {},
          "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
          "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/X\"><retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
          "versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
          "<cUF>35</cUF><dhRecbto>{dhRecbto}</dhRecbto><protNFe versao=\"4.00\"><infProt Id=\"ID{nProt}\"><tpAmb>2"
          "</tpAmb><verAplic>SP</verAplic><chNFe>{chNFe}</chNFe><dhRecbto>{dhRecbto}</dhRecbto><nProt>{nProt}</nProt>"
          "<digVal>{digVal}</digVal><cStat>" +
              std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
              "</xMotivo></infProt></protNFe></retEnviNFe></nfeResultMsg></soap:Body></soap:Envelope>"};
}

class BenchPosTest : public FiscalFixture {
 protected:
  FakeSefaz sefaz{sefazteste::configuracao()};
  std::filesystem::path recibo = raiz.path() / "caixa.pdf";
  testsupport::ScopedEnv impressoras{"CORVANEX_PRINTERS", ("Caixa=" + recibo.string()).c_str()};
  std::filesystem::path ini = raiz.path() / "pos.ini";

  void SetUp() override {
    FiscalFixture::SetUp();
    testsupport::TestDatabase::truncate(
        {"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "financeiro", "movimento_estoque"});
    db->executarSql("delete from produto where produto_id >= 6");
    db->executarSql("update nfe_info set NUMERO = 119, MODELO = 65 where TIPOIMPRESSAO = 4");
    db->executarSql("update parametros set impressora = 'Caixa'");
    // The products as the product editor saves them under the seed's Simples Nacional issuer.
    db->executarSql("update emitente set CRT = 1 where NFE_EMITENTE_ID = 1");
    db->executarSql("delete from estoque where PRODUTO_ID >= 6");
    db->executarSql("alter table produto auto_increment = 6");
    const testsupport::Caixas listas = {{"ICMS_orig", "Nacional"}, {"PIS_CST", "01"}, {"COFINSNT_CST", "01"}};
    testsupport::Caixas caneta = listas;
    caneta.push_back({"ICMS_CSON", "102"});
    EXPECT_EQ(testsupport::produtoPeloEditor(*ctx, ui,
                                             {{"cProd", "C6"}, {"DESCRICAO", "CANETA"}, {"NCM", "96081000"},
                                              {"cEAN", "7891000000014"}, {"PRECO", "10"}, {"PIS_pPIS", "1,65"},
                                              {"COFINS_pCOFINS", "7,6"}},
                                             caneta),
              6);
    EXPECT_EQ(testsupport::produtoPeloEditor(*ctx, ui,
                                             {{"cProd", "C7"}, {"DESCRICAO", "BORRACHA"}, {"NCM", "40169200"},
                                              {"PRECO", "2,5"}, {"PIS_pPIS", "1,65"}, {"COFINS_pCOFINS", "7,6"}},
                                             listas),
              7);
    // The editor's zero-quantity save movements are not the sales' concern.
    testsupport::TestDatabase::truncate({"movimento_estoque"});
    testsupport::writeFile(raiz.path() / "FyxoNFeServicos.ini",
                           "[NFCe_SP_H]\nNfeAutorizacao_4.00=" + sefaz.url("/ws/nfce") +
                               "\nURL-QRCode=https://nfce.example/qrcode\nURL-ConsultaNFCe=https://nfce.example/c\n");
    testsupport::writeFile(ini, "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                                    pki("empresa.pfx") +
                                    "\nSenha=senha123\n[Geral]\nModeloDF=1\nVersaoDF=3\nIdToken=1\nToken=123456\n"
                                    "[WebService]\nUF=SP\nAmbiente=1\nTimeOut=120000\n");
    sefaz.script("/ws/nfce", {processado(100, "Autorizado o uso da NF-e")});
  }
  void TearDown() override {
    db->executarSql("update parametros set impressora = ''");
    db->executarSql("update emitente set TRIB_FED = 0, TRIB_EST = 0 where NFE_EMITENTE_ID = 1");
    FiscalFixture::TearDown();
  }

  testsupport::CommandResult pos(const std::string& opcoes) {
    return testsupport::runCommand(std::string(BENCH_FRONTEND) + " pos --ini " + ini.string() + " --ca " +
                                   pki("ca-rfb.pem") + " " + opcoes + " 2>/dev/null");
  }
};

TEST_F(BenchPosTest, RingsUpSalesOneAfterAnotherAndPrintsEachRowAndTheTimes) {
  const auto escpos = raiz.path() / "recibos.bin";
  const auto r = pos("--sales 2 --item 6:3 --item 7:2:3.00:0.50 --cpf 12345678909 --tipopag 4 --no-stock --escpos " +
                     escpos.string());
  ASSERT_EQ(r.status, 0) << r.output;
  // 3 × 10.00 + 2 × (3.00 − 0.50).
  // Each sale's row after the till's result line.
  const std::regex venda(
      "resultado: NFC-e nº (12[01]) autorizada\\.\n"
      "venda NFE_DADOS_ID=(\\d+) NUMERO=\\1 EMITIDA=S CHAVENFE=(\\d{44}) PROTOCOLO=(\\d{15}) VALOR_NF=35.00 "
      "f9=\\d+\\.\\d\n");
  const auto linhas = std::distance(std::sregex_iterator(r.output.begin(), r.output.end(), venda), {});
  EXPECT_EQ(linhas, 2) << r.output;
  EXPECT_TRUE(std::regex_search(r.output, std::regex("vendas: 2, F9 mediana \\d+\\.\\d, p95 \\d+\\.\\d\n$")))
      << r.output;
  EXPECT_EQ(scalar("select group_concat(distinct concat(NFE_TIPOPAG_ID, '=', VALOR)) from nfe_pagamento"), "4=35");
  EXPECT_EQ(scalar("select count(*) from movimento_estoque"), "0");
  EXPECT_EQ(scalar("select group_concat(distinct VALOR_DESCONTO order by VALOR_DESCONTO) from nfe_produto_nota"),
            "0,1");
  EXPECT_EQ(scalar("select count(*) from cadastro where NOME = 'IDENTIFICADO CPF'"), "1");
  // Two receipts in the reference model's bytes, one after the other.
  const std::string bytes = testsupport::readFile(escpos.string());
  EXPECT_EQ(bytes.rfind("\x1b@", 0), 0u);
  EXPECT_NE(bytes.find("\x1b@", 2), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(recibo));
}

// --atraso-rede puts a relay that waits at each round trip between the till and its server: the
// sales go through it as without it, and the round trips of the sales are printed before the
// `vendas:` line. A delay that is not a number of milliseconds from 0 to 100 is a wrong command line.
TEST_F(BenchPosTest, ADelayedNetworkCountsTheSalesRoundTripsAndAWrongDelayIsAWrongCommandLine) {
  for (const char* ruim : {"abc", "-1", "100.5", "1e2", "0,3", "''"}) {
    SCOPED_TRACE(ruim);
    const auto r = pos(std::string("--item 6:1 --atraso-rede ") + ruim);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(r.output.find("venda "), std::string::npos) << r.output;
  }
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  const auto r = pos("--sales 2 --item 6:3 --item 7:2 --no-stock --atraso-rede 0.5");
  ASSERT_EQ(r.status, 0) << r.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      r.output, m, std::regex("\nidas e voltas: (\\d+) \\((\\d+),(\\d) por venda\\)\nvendas: 2, F9 mediana ")))
      << r.output;
  const int idas = std::stoi(m[1].str());
  // Each sale goes through the relay: a few round trips at least, and the line's share is the total's half.
  EXPECT_GE(idas, 2 * 10) << r.output;
  EXPECT_EQ(std::stoi(m[2].str()) * 10 + std::stoi(m[3].str()), idas * 5) << r.output;
  EXPECT_EQ(scalar("select count(*) from nfe_dados where EMITIDA = 'S'"), "2");
  // Without the option the line is not there.
  const auto semRede = pos("--item 6:1 --no-stock");
  ASSERT_EQ(semRede.status, 0) << semRede.output;
  EXPECT_EQ(semRede.output.find("idas e voltas:"), std::string::npos) << semRede.output;
}

TEST_F(BenchPosTest, AStationWithoutItsFiscalSettingsPrintsWhatToSetUpAndExits1WithNothingRecorded) {
  testsupport::writeFile(ini, "[Geral]\nIdToken=1\nToken=123456\n");
  const auto r = pos("--item 6:1");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find(std::string("mensagem: ") + frontend::kMsgEstacaoNaoConfigurada + "\n"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("venda "), std::string::npos) << r.output;
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "0");
  EXPECT_TRUE(sefaz.requests().empty());
}

// The approximate taxes (Lei 12.741/2012) at the rates typed in the issuer editor: the receipt page
// on the till's printer and the receipt-printer text both carry the note's total.
TEST_F(BenchPosTest, BothReceiptFormsPrintTheApproximateTaxesAtTheIssuersRates) {
  testsupport::emitentePeloEditor(*ctx, ui, {{"TRIB_FED", "11,47"}, {"TRIB_EST", "16,83"}});
  const auto escpos = raiz.path() / "recibo.bin";
  const auto r = pos("--sales 1 --item 6:3 --item 7:2:3.00:0.50 --no-stock --escpos " + escpos.string());
  ASSERT_EQ(r.status, 0) << r.output;
  // The pens' 30.00: 3.44 federal and 5.05 state; the erasers' 2 × (3.00 − 0.50): 0.57 and 0.84.
  EXPECT_EQ(scalar("select group_concat(TOT_TRIB order by NFE_PRODUTO_NOTA_ID) from nfe_produto_nota"), "8.49,1.41");
  const std::string bytes = testsupport::readFile(escpos.string());
  EXPECT_NE(bytes.find("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 9,90"), std::string::npos) << bytes;
  ASSERT_TRUE(std::filesystem::exists(recibo));
  const auto texto = testsupport::runCommand("pdftotext '" + recibo.string() + "' - 2>&1");
  ASSERT_EQ(texto.status, 0) << texto.output;
  EXPECT_NE(texto.output.find("Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 9,90"), std::string::npos)
      << texto.output;
}

TEST_F(BenchPosTest, NfeSendPrintsTheAuthorisedNotesDanfeToTheMappedPrinterWithoutAPreview) {
  const std::string ns = " xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"";
  const auto resposta = [](const std::string& conteudo) {
    return FakeSefaz::Reply{200,
                            {},
                            "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                            "<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/X\">" +
                                conteudo + "</nfeResultMsg></soap:Body></soap:Envelope>"};
  };
  sefaz.script("/ws/nfe",
               {resposta("<retEnviNFe" + ns +
                         "><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>103</cStat><xMotivo>Lote recebido</xMotivo>"
                         "<cUF>35</cUF><dhRecbto>{dhRecbto}</dhRecbto><infRec><nRec>{nRec}</nRec><tMed>1</tMed>"
                         "</infRec></retEnviNFe>"),
                resposta("<retConsReciNFe" + ns +
                         "><tpAmb>2</tpAmb><verAplic>SP</verAplic><nRec>351000000000001</nRec><cStat>104</cStat>"
                         "<xMotivo>Lote processado</xMotivo><cUF>35</cUF><dhRecbto>{dhRecbto}</dhRecbto>{#each}"
                         "<protNFe versao=\"4.00\"><infProt Id=\"ID{nProt}\"><tpAmb>2</tpAmb><verAplic>SP</verAplic>"
                         "<chNFe>{chNFe}</chNFe><dhRecbto>{dhRecbto}</dhRecbto><nProt>{nProt}</nProt><digVal>{digVal}"
                         "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>"
                         "{/each}</retConsReciNFe>")});
  testsupport::writeFile(raiz.path() / "FyxoNFeServicos.ini", "[NFe_SP_H]\nNfeAutorizacao_4.00=" + sefaz.url("/ws/nfe") +
                                                                 "\nNfeRetAutorizacao_4.00=" + sefaz.url("/ws/nfe") + "\n");
  const auto iniNfe = raiz.path() / "nfe.ini";
  testsupport::writeFile(iniNfe, "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" +
                                     pki("empresa.pfx") +
                                     "\nSenha=senha123\n[Geral]\nModeloDF=0\nVersaoDF=3\nPathSchemas=\n"
                                     "[WebService]\nUF=SP\nAmbiente=1\nAguardar=0\nIntervalo=0\nTentativas=5\n"
                                     "TimeOut=120000\n");
  const long long cliente = testsupport::pessoaPeloEditor(
      *ctx, ui, 1,
      {{"NOME", "MERCADO CENTRAL LTDA"}, {"CPF_CNPJ", "11.444.777/0001-61"}, {"CEP", "01001-000"},
       {"LOGRADOURO", "PRACA DA SE"}, {"NUMERO", "10"}, {"BAIRRO", "SE"}});
  // The authority's rules read the GTIN's check digit: the pen's own is one they take.
  db->executarSql("update produto set cEAN = '7891000000014', cEANTrib = '7891000000014' where produto_id = 6");
  testsupport::emitentePeloEditor(*ctx, ui, {{"TRIB_FED", "11,47"}, {"TRIB_EST", "16,83"}});
  const auto danfe = raiz.path() / "danfe.pdf";
  testsupport::ScopedEnv a4("CORVANEX_PRINTERS", ("A4=" + danfe.string()).c_str());
  const auto r = testsupport::runCommand(std::string(BENCH_FRONTEND) + " nfe --ini " + iniNfe.string() + " --ca " +
                                         pki("ca-rfb.pem") + " --default-printer A4 --customer " +
                                         std::to_string(cliente) +
                                         " --item 6:0.3456:12.3456 --cfop 5102 --action send --view no 2>&1");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("EMITIDA=S"), std::string::npos) << r.output;
  ASSERT_TRUE(std::filesystem::exists(danfe)) << r.output;
  const auto texto = testsupport::runCommand("pdftotext -layout '" + danfe.string() + "' - 2>&1");
  EXPECT_NE(texto.output.find("0,3456"), std::string::npos) << texto.output;
  // The approximate taxes of its 4.27: 0.49 federal and 0.72 state.
  EXPECT_NE(texto.output.find("VALOR APROX. DOS TRIBUTOS"), std::string::npos) << texto.output;
  EXPECT_NE(texto.output.find("1,21"), std::string::npos) << texto.output;
}

TEST_F(BenchPosTest, ASplitAndTheCatalogueItemsReachTheNote) {
  // Items 1 and 2 of the catalogue: 2 × 10.00 and 3 × 2.50.
  const auto r = pos("--items 2 --split 3:20.00,17:7.50");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("VALOR_NF=27.50"), std::string::npos) << r.output;
  EXPECT_EQ(scalar("select group_concat(concat(NFE_TIPOPAG_ID, '=', VALOR) order by NFE_PAGAMENTO_ID) from "
                   "nfe_pagamento"),
            "3=20,17=7.5");
  EXPECT_NE(sefaz.requests().back().checks.message.find("<tpIntegra>2</tpIntegra>"), std::string::npos);
}

// The till's payment text before F9, and the split closed with "Cancelar": the question printed,
// "Não" (also the default without --resposta) keeps the split for F9, "Sim" removes it and the
// sale goes with its single type.
TEST_F(BenchPosTest, TheTillsPaymentTextAndASplitClosedWithCancelarAskFirst) {
  {
    const auto r = pos("--items 2 --split 3:20.00,17:7.50");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("pagamento: Pagamento dividido: Cartão de Crédito 20,00 + Pagamento Instantâneo (PIX) "
                            "7,50\n"),
              std::string::npos)
        << r.output;
  }
  const struct Caso {
    const char* opcoes;
    const char* resposta;
    const char* pagamento;
    const char* linhas;
  } casos[] = {
      {"", "Não", "Pagamento dividido: Cartão de Crédito 20,00 + Pagamento Instantâneo (PIX) 7,50", "3=20,17=7.5"},
      {"--resposta Não", "Não", "Pagamento dividido: Cartão de Crédito 20,00 + Pagamento Instantâneo (PIX) 7,50",
       "3=20,17=7.5"},
      {"--resposta Sim", "Sim", "Cartão de Débito", "4=27.5"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.opcoes);
    testsupport::TestDatabase::truncate({"nfe_pagamento"});
    const auto r = pos("--items 2 --tipopag 4 --split 3:20.00,17:7.50 --cancel-split " + std::string(c.opcoes));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find(std::string("pergunta: Descartar os pagamentos lançados nesta venda? -> ") + c.resposta +
                            "\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(std::string("pagamento: ") + c.pagamento + "\n"), std::string::npos) << r.output;
    EXPECT_EQ(scalar("select group_concat(concat(NFE_TIPOPAG_ID, '=', VALOR) order by NFE_PAGAMENTO_ID) from "
                     "nfe_pagamento"),
              c.linhas);
  }
  EXPECT_EQ(pos("--items 2 --cancel-split").status, 2);
}

// The quantity typed as given: 4 decimals kept (0,3456 × 10,00 = 3,46); a fifth refused by the
// window, which stops the run before F9 with nothing recorded.
TEST_F(BenchPosTest, TypesEachQuantityAsGivenAndAnItemTheWindowRefusesStopsTheRunBeforeF9) {
  const auto r = pos("--item 6:0.3456");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("EMITIDA=S"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("VALOR_NF=3.46 "), std::string::npos) << r.output;
  EXPECT_EQ(scalar("select concat_ws('|', QUANT_COM, VALOR_TOTAL_COM) from nfe_produto_nota"), "0.3456|3.46");
  EXPECT_NE(sefaz.requests().back().checks.message.find("<qCom>0.3456</qCom>"), std::string::npos);

  // A product the NFC-e cannot carry, under the normal regime.
  db->executarSql("update emitente set CRT = 3 where NFE_EMITENTE_ID = 1");
  const long long cst10 = testsupport::produtoPeloEditor(
      *ctx, ui, {{"DESCRICAO", "ITEM ST"}, {"NCM", "96081000"}, {"PRECO", "4"}, {"ICMS_pICMS", "18"}},
      {{"ICMS_orig", "Nacional"}, {"ICMS_CST", "10 - Tributada por ST"}, {"ICMS_modBC", "Valor da operação"}});
  struct Caso {
    std::string itens, linha;
  } casos[] = {
      {"--item 6:0.34567", "mensagem: Quantidade: valor inválido: '0,34567'\n"},
      {"--item " + std::to_string(cst10) + ":1",
       "mensagem: CST 10 não é permitido na NFC-e (produto ITEM ST). Venda-o por NF-e ou corrija o cadastro do "
       "produto.\n"},
  };
  const size_t pedidos = sefaz.requests().size();
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.itens);
    const auto recusado = pos("--sales 2 " + c.itens);
    EXPECT_EQ(recusado.status, 1) << recusado.output;
    EXPECT_NE(recusado.output.find(c.linha), std::string::npos) << recusado.output;
    EXPECT_EQ(recusado.output.find("venda "), std::string::npos) << recusado.output;
    EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");
    EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "120");
  }
  EXPECT_EQ(sefaz.requests().size(), pedidos);
}

// A product whose record no note could carry (an NCM of two digits, stored by an older version):
// its text printed, nothing recorded, exit 1.
TEST_F(BenchPosTest, ARefusedProductPrintsItsTextAndExits1WithNothingRecorded) {
  db->executarSql("update produto set NCM = '96' where PRODUTO_ID = 7");
  const auto r = pos("--item 6:1 --item 7:2");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("mensagem: O produto BORRACHA não pode ser vendido como está cadastrado: NCM inválido: '96' "
                          "(são 8 dígitos). Corrija o cadastro do produto.\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("vendas: 0,"), std::string::npos) << r.output;
  for (const char* t : {"nfe_dados", "nfe_produto_nota", "financeiro", "nfe_pagamento"})
    EXPECT_EQ(scalar(std::string("select count(*) from ") + t), "0") << t;
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
  EXPECT_TRUE(sefaz.requests().empty());
}

TEST_F(BenchPosTest, AWindowThatClosesOrAnF9ThatRecordsNothingEndsTheRunWithStatus1) {
  sefaz.script("/ws/nfce", {processado(778, "Rejeicao: NCM inexistente")});
  const auto recusada = pos("--sales 3 --item 6:1 --print-anyway yes");
  EXPECT_EQ(recusada.status, 1);
  EXPECT_NE(recusada.output.find("pergunta: Deseja imprimir a nota mesmo assim? -> Sim\n"), std::string::npos)
      << recusada.output;
  EXPECT_NE(recusada.output.find("erro: A SEFAZ recusou a nota "), std::string::npos) << recusada.output;
  EXPECT_NE(recusada.output.find(": 778 - Rejeicao: NCM inexistente\n"), std::string::npos) << recusada.output;
  EXPECT_NE(recusada.output.find("EMITIDA=E"), std::string::npos);
  EXPECT_NE(recusada.output.find("vendas: 1,"), std::string::npos) << recusada.output;

  db->executarSql("update parametros set impressora = 'Nenhuma'");
  const auto semImpressora = pos("--item 6:1");
  EXPECT_EQ(semImpressora.status, 1);
  EXPECT_NE(semImpressora.output.find("mensagem: Nenhuma não esta conectada\n"), std::string::npos)
      << semImpressora.output;
  EXPECT_NE(semImpressora.output.find("vendas: 0,"), std::string::npos);
  EXPECT_EQ(scalar("select count(*) from nfe_dados"), "1");

  EXPECT_EQ(pos("--items 1 --item 6:1").status, 2);
  EXPECT_EQ(pos("--split 3").status, 2);
}

// Another station holds the issuer's NFC-e numbering row (its own F9 not yet committed): this till's
// F9 waits the program's lock wait, tries once more and says so, writing nothing and using no number.
// The time it takes is printed for the bench's README, not checked.
TEST_F(BenchPosTest, F9AgainstANumberingRowAnotherStationHoldsSaysSoAndWritesNothing) {
  DmDb outra;
  outra.session().begin();
  outra.session().query("select NUMERO from nfe_info where TIPOIMPRESSAO = 4 for update");
  using Relogio = std::chrono::steady_clock;
  const auto inicio = Relogio::now();
  const auto r = pos("--item 6:1");
  const auto fim = Relogio::now();
  outra.session().rollback();
  // The same run stopped at F9's first step (no receipt printer), to take the opening and the
  // ringing up out of the figure.
  db->executarSql("update parametros set impressora = 'Nenhuma'");
  const auto semF9 = Relogio::now();
  EXPECT_EQ(pos("--item 6:1").status, 1);
  const auto fimSemF9 = Relogio::now();
  db->executarSql("update parametros set impressora = 'Caixa'");
  const double total = std::chrono::duration<double>(fim - inicio).count();
  const double base = std::chrono::duration<double>(fimSemF9 - semF9).count();
  std::fprintf(stderr, "pos with the numbering row held: run %.2f s, run stopped at F9 %.2f s, F9 about %.2f s\n",
               total, base, total - base);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("erro: Outro terminal está gravando; tente de novo.\\nDetalhes: Lock wait timeout exceeded"),
            std::string::npos)
      << r.output;
  for (const char* t : {"nfe_dados", "nfe_produto_nota", "financeiro", "nfe_pagamento"})
    EXPECT_EQ(scalar(std::string("select count(*) from ") + t), "0") << t;
  EXPECT_EQ(scalar("select NUMERO from nfe_info where TIPOIMPRESSAO = 4"), "119");
  EXPECT_TRUE(sefaz.requests().empty());
}

// Another session holds a table the sale writes (LOCK TABLES, as a long report or a maintenance
// does) for longer than the till waits, its retry included: the till ends with the Portuguese
// sentence first and the server's words only after "Detalhes:", recording nothing.
TEST_F(BenchPosTest, ATableHeldByAnotherSessionPastTheWaitEndsTheSaleWithThePortugueseSentenceFirst) {
  for (const char* tabela : {"nfe_dados", "nfe_info"}) {
    SCOPED_TRACE(tabela);
    DmDb outra;
    outra.session().exec(std::string("LOCK TABLES ") + tabela + " WRITE");
    const auto r = pos("--item 6:1");
    outra.session().exec("UNLOCK TABLES");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Outro terminal está gravando; tente de novo.\\nDetalhes: Lock wait timeout exceeded"),
              std::string::npos)
        << r.output;
    // No line the clerk reads starts with the server's English.
    std::istringstream linhas(r.output);
    for (std::string l; std::getline(linhas, l);) {
      if (l.rfind("erro: ", 0) != 0 && l.rfind("mensagem: ", 0) != 0) continue;
      const std::string antes = l.substr(0, l.find("\\nDetalhes: "));
      EXPECT_EQ(antes.find("Lock wait"), std::string::npos) << l;
      EXPECT_EQ(antes.find("try restarting"), std::string::npos) << l;
    }
    for (const char* t : {"nfe_dados", "nfe_produto_nota", "financeiro", "nfe_pagamento"})
      EXPECT_EQ(scalar(std::string("select count(*) from ") + t), "0") << t;
    EXPECT_TRUE(sefaz.requests().empty());
  }
}

}  // namespace
