#pragma once
// A point-of-sale controller on the test database with three products, the
// issuer's NFC-e row numbered from 119, a receipt printer that is always
// there and the test company's certificate in the settings file. F9 records
// without sending unless a test clears `substituirEnvio`.

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "frontend/pdv/frm_cad_nfse_dados.h"
#include "tests/frontend/fiscal_fixture.h"
#include "tests/frontend/sefaz_teste.h"

class PdvFixture : public FiscalFixture {
 protected:
  void SetUp() override {
    FiscalFixture::SetUp();
    // The window reads its certificate as it is created: the test PKI's company certificate,
    // valid until 31/12/2034.
    testsupport::writeFile(componentes->arquivoIni(),
                           "[Certificado]\nSSLLib=1\nCryptLib=1\nHttpLib=3\nXmlSignLib=4\nCaminho=" + pki("empresa.pfx") +
                               "\nSenha=senha123\n");
    testsupport::TestDatabase::truncate({"nfe_dados", "nfe_produto_nota", "nfe_pagamento", "financeiro",
                                         "movimento_estoque", "nfe_frete", "nfe_fatura"});
    db->executarSql("delete from produto where produto_id >= 6");
    db->executarSql(
        "delete from cadastro where CADASTRO_ID >= 10 or NOME = "
        "'IDENTIFICADO CPF'");
    db->executarSql(
        "update nfe_info set NUMERO = 119, MODELO = 65 where "
        "TIPOIMPRESSAO = 4");
    db->executarSql("update nfe_info set TIPONF = 1, TIPOPAG = 1");
    db->executarSql("update emitente set CRT = 1, CEP = '01001-000' where NFE_EMITENTE_ID = 1");
    db->executarSql(
        "insert into produto (produto_id, cProd, DESCRICAO, NCM, "
        "uCom, uTrib, cEAN, cEANTrib, PRECO, ativo, "
        "ICMS_orig, ICMS_CSON, ICMS_CST, ICMS_modBC, ICMS_pICMS, "
        "PIS_CST, PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS) "
        "values "
        "(6, 'C6', 'CANETA', '96081000', 'UN', 'UN', "
        "'7891000000011', '7891000000011', 10, 'S', "
        "'0', '102', '00', '3', '18', '01', '1.65', '01', '7.6'),"
        "(7, 'C7', 'BORRACHA', '40169200', 'UN', 'UN', '', '', "
        "2.5, 'S', '0', '', '00', '3', '18', '01', '1.65', "
        "'01', '7.6'),"
        "(8, 'C8', 'LAPIS', '96091000', 'CX', 'CX', "
        "'7891000000028', '', 4, 'S', '0', '', '00', '3', '18', "
        "'01', '1.65', '01', '7.6')");
    usuario.sUserLogin = "caixa1";
    usuario.sUserID = "3";
    db->LeitorCB = true;
    db->insereQuantidade = false;
    db->nomeimpressora = "Caixa";
    pdv = std::make_unique<FrmCadNFSeDados>(*fctx, ui);
    pdv->impressoraInstalada = [](const std::string&) { return true; };
    pdv->substituirEnvio = [](FrmCadNFSeDados&) {};
    pdv->modoNovo = true;
    pdv->emit_nfce_id = 1;
    pdv->FormCreate();
    pdv->FormActivate();
  }
  void TearDown() override {
    pdv.reset();
    FiscalFixture::TearDown();
  }

  static std::string pki(const std::string& nome) { return sefazteste::pki(nome); }

  // Rings one product up by bar code (the reader on, no quantity asked).
  void escanear(const std::string& ean) {
    pdv->edtPesEan = ean;
    pdv->edtPesEanKeyPress();
  }
  // Chooses a product in the description lookup and adds it with the given
  // quantity and price.
  void adicionar(int produtoId, const std::string& quantidade, const std::string& preco = {}) {
    pdv->campopesq = 1;
    pdv->edtProdutoChange(produtoId);
    pdv->edtQuantidade = quantidade;
    if (!preco.empty()) pdv->edtvalorunit = preco;
    pdv->inseriVendaTemp();
  }
  int linhas(const std::string& tabela, const std::string& onde = "1=1") {
    return std::stoi(scalar("select count(*) from " + tabela + " where " + onde));
  }

  std::unique_ptr<FrmCadNFSeDados> pdv;
};
