// The supplier import checks the note before anything is stored: every doubt (another recipient,
// a consumer note, an old layout, a signature that does not verify or is missing) in one question
// whose default is "Não"; "Não" stores and posts nothing. Then the items: the "Importar" column,
// the question when none is ticked, the suggested price in decimal, the question about a price of
// 0,00, and the closing message of what was posted. Notes signed with the test company's
// certificate by the component.
#include <gtest/gtest.h>

#include <functional>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/webservices/services/web_services.h"
#include "platform/text.h"
#include "tests/fiscal/nfe/nfe_factory.h"
#include "tests/frontend/importacao/import_fixture.h"
#include "tests/frontend/sefaz_teste.h"
#include "tests/support/temp_dir.h"

namespace {

// The recipient's name the writer gives a note of the homologation environment.
constexpr const char* kNomeHomologacao = "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";

class DuvidasImportacaoTest : public ImportFixture {
 protected:
  testsupport::TempDir pasta;

  void SetUp() override {
    ImportFixture::SetUp();
    // The shop is the factory note's recipient.
    db->executarSql("update emitente set CPF_CNPJ = '11444777000161' where NFE_EMITENTE_ID = 1");
    db->executarSql("delete from cadastro where CPF_CNPJ = '11222333000181'");
    db->executarSql("delete from financeiro where ORIGEM = 'NNF'");
  }

  // The test company's note to the shop, changed by `ajustar`, signed with its certificate; written
  // as `nome` (the text changed by `alterar` after signing).
  std::string assinada(const std::string& nome, const std::function<void(fiscal::nfe::NFe&)>& ajustar = {},
                       const std::function<std::string(std::string)>& alterar = {}) {
    fiscal::webservices::FabricaServicosNFe servicos;
    fiscal::FyxoNFe nfe(&servicos);
    auto& c = nfe.Configuracoes();
    c.Geral().setSSLCryptLib(fiscal::cryOpenSSL);
    c.Geral().setSSLXmlSignLib(fiscal::xsLibXml2);
    c.Certificados().setArquivoPFX(sefazteste::pki("empresa.pfx"));
    c.Certificados().setSenha("senha123");
    c.WebServices().setUF("SP");
    c.WebServices().setAmbiente(fiscal::taHomologacao);
    c.Geral().setIdCSC("1");
    c.Geral().setCSC("123456789012345678901234567890123456");
    fiscal::NotaFiscal& n = nfe.NotasFiscais().Add();
    n.NFe() = nfetest::NotaValida();
    n.NFe().Ide.tpAmb = fiscal::taHomologacao;
    if (ajustar) ajustar(n.NFe());
    if (n.NFe().Ide.modelo == 65) c.Geral().setModeloDF(fiscal::moNFCe);
    n.Assinar();
    std::string xml = n.XMLAssinado();
    if (alterar) xml = alterar(xml);
    const auto arquivo = pasta.path() / nome;
    testsupport::writeFile(arquivo, xml);
    return arquivo.string();
  }
  std::string chaveDe(const std::string& arquivo) {
    const std::string t = testsupport::readFile(arquivo);
    const size_t p = t.find("Id=\"NFe");
    return t.substr(p + 7, 44);
  }
  void abrirRespondendo(FrmCadImportNota& c, const std::string& arquivo, std::deque<bool> respostas) {
    ui.answers.push_back(arquivo);
    ui.confirms = std::move(respostas);
    c.butnAbrirXMLClick();
  }
};

TEST_F(DuvidasImportacaoTest, EachDoubtIsNamedInOneQuestionAndNaoStoresNothing) {
  const std::string semAssinatura = [&] {
    const std::string a = assinada("sem-assinatura.xml");
    std::string t = testsupport::readFile(a);
    t.erase(t.find("<Signature"), t.find("</Signature>") + 12 - t.find("<Signature"));
    testsupport::writeFile(a, t);
    return a;
  }();
  struct Caso {
    const char* nome;
    std::string arquivo;
    std::vector<std::string> duvidas;
  };
  const Caso casos[] = {
      {"to another company",
       assinada("outra.xml", [](fiscal::nfe::NFe& n) { n.Dest.CNPJCPF = "61585865000151"; n.Dest.xNome = "OUTRA LTDA"; }),
       {"- não é destinada a esta empresa: destinatário 61.585.865/0001-51 " + std::string(kNomeHomologacao)}},
      {"a recipient abroad",
       assinada("exterior.xml",
                [](fiscal::nfe::NFe& n) {
                  n.Dest.CNPJCPF.clear();
                  n.Dest.idEstrangeiro = "AB1234";
                  n.Dest.xNome = "FOREIGN CO";
                }),
       {"- não é destinada a esta empresa: destinatário estrangeiro AB1234 " + std::string(kNomeHomologacao)}},
      {"a consumer note", assinada("nfce.xml", [](fiscal::nfe::NFe& n) { n = nfetest::NFCeValida(); n.Ide.tpAmb = fiscal::taHomologacao; }),
       {"- não é destinada a esta empresa: destinatário não informado",
        "- é uma NFC-e (modelo 65), não uma NF-e de compra"}},
      {"layout 3.10",
       assinada("v310.xml", {}, [](std::string t) { return platform::replaceAll(t, "versao=\"4.00\"", "versao=\"3.10\""); }),
       {"- está na versão 3.10 do leiaute (esperada 4.00)",
        "- a assinatura digital não confere: o arquivo foi alterado depois de assinado"}},
      {"a quantity changed after signing",
       assinada("alterada.xml", {},
                [](std::string t) {
                  const size_t a = t.find("<qCom>") + 6;
                  t.replace(a, t.find("</qCom>") - a, "99.0000");
                  return t;
                }),
       {"- a assinatura digital não confere: o arquivo foi alterado depois de assinado"}},
      {"no signature", semAssinatura, {"- não tem assinatura digital"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ui.shown.clear();
    auto j = janela();
    abrirRespondendo(*j, c.arquivo, {false});
    ASSERT_FALSE(ui.shown.empty());
    const auto& pergunta = ui.shown.back();
    EXPECT_EQ(pergunta.kind, "confirm");
    EXPECT_TRUE(pergunta.defaultNo);
    std::string esperada = "Esta NF-e pede atenção antes de ser importada:";
    for (const auto& d : c.duvidas) esperada += "\r\n" + d;
    EXPECT_EQ(pergunta.text, esperada + "\r\nImportar mesmo assim?");
    // "Não": the grid empty, the import tables untouched.
    EXPECT_TRUE(j->produtos.empty());
    EXPECT_FALSE(j->produtosAbertos);
    EXPECT_EQ(conta("from import_nfe_dados"), 0);
    EXPECT_EQ(conta("from import_nfe_det"), 0);
    EXPECT_EQ(conta("from import_nfe_dup"), 0);
    j->BtnGravarClick();
    EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 0);
    EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF'"), 0);

    // "Sim": stored as the window always did.
    auto k = janela();
    abrirRespondendo(*k, c.arquivo, {true});
    EXPECT_TRUE(k->produtosAbertos);
    EXPECT_EQ(conta("from import_nfe_dados where infNFe_Id = '" + chaveDe(c.arquivo) + "'"), 1);
    EXPECT_FALSE(k->produtos.empty());
    // The next case's "Não" starts from empty import tables again.
    for (const char* t : {"import_nfe_dup", "import_nfe_det", "import_nfe_dados"}) db->executarSql(std::string("delete from ") + t);
  }
}

TEST_F(DuvidasImportacaoTest, ANoteSignedToTheShopIsStoredWithoutAQuestion) {
  const std::string arquivo = assinada("loja.xml");
  auto j = janela();
  abrirRespondendo(*j, arquivo, {});
  for (const auto& s : ui.shown) EXPECT_NE(s.kind, "confirm") << s.text;
  EXPECT_TRUE(j->produtosAbertos);
  EXPECT_EQ(conta("from import_nfe_dados where infNFe_Id = '" + chaveDe(arquivo) + "'"), 1);
}

TEST_F(DuvidasImportacaoTest, ItemsArePostedOnlyWhenTickedUnderImportarAndTheSaveSaysWhatItPosted) {
  const std::string arquivo = assinada("itens.xml", [](fiscal::nfe::NFe& n) {
    n.Det[0].Prod.vUnCom = 0.10;
    n.Det[0].Prod.vUnTrib = 0.10;
    nfetest::NovoItem(n).Prod.xProd = "LAPIS PRETO";
    // Two instalments: the payables of the note.
    n.Cobr.Fat.nFat = "FAT-1";
    for (int k = 1; k <= 2; ++k) {
      auto& dup = n.Cobr.Dup.New();
      dup.nDup = "00" + std::to_string(k);
      dup.dVenc = platform::DateTime(2026, 2 + k, 10);
      dup.vDup = platform::Currency::fromInt(3);
    }
  });
  auto j = janela();
  abrirRespondendo(*j, arquivo, {});
  bool importar = false;
  for (const auto& k : j->colunasGrade()) importar |= k.titulo == "Importar" && k.campo == "selecionado";
  EXPECT_TRUE(importar);
  ASSERT_FALSE(j->produtos.empty());
  // 0.10 × 1.5 = 0.15 in decimal (whole units would give 0).
  EXPECT_EQ(j->produtos[0]["VALORVENDA"], "0.15");

  // Nothing ticked: the question, "Não" writes nothing and the window stays.
  ui.shown.clear();
  ui.confirms = {false};
  j->BtnGravarClick();
  EXPECT_EQ(ui.shown.back().text,
            "Nenhum item está marcado na coluna \"Importar\": nenhum produto nem estoque será lançado. Gravar assim "
            "mesmo?");
  EXPECT_TRUE(ui.shown.back().defaultNo);
  EXPECT_EQ(j->fecharSePedido(), ModalResult::None);
  EXPECT_EQ(conta("from cadastro where CPF_CNPJ = '11222333000181'"), 0);

  // A ticked item sold for 0,00 is named; "Não" writes nothing.
  j->marcar(0, true);
  j->setValorVenda(0, 0);
  ui.shown.clear();
  ui.confirms = {false};
  j->BtnGravarClick();
  EXPECT_EQ(ui.shown.back().text.rfind("Estes itens marcados estão com preço de venda 0,00:\r\n- ", 0), 0u)
      << ui.shown.back().text;
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 0);

  j->setValorVenda(0, 0.15);
  ui.shown.clear();
  j->BtnGravarClick();
  const int dups = conta("from import_nfe_dup where chNfe = '" + chaveDe(arquivo) + "'");
  EXPECT_EQ(dups, 2);
  EXPECT_EQ(ui.messages().back(), "Importação concluída: 1 produtos cadastrados, 1 entradas no estoque, " +
                                      std::to_string(dups) + " contas a pagar.");
  EXPECT_EQ(conta("from cadastro where CPF_CNPJ = '11222333000181'"), 1);
  EXPECT_EQ(scalar("select PRECO from produto p join movimento_estoque m on m.PRODUTO_ID = p.produto_id where "
                   "m.ORIGEM = 'IMPORT_NFE'"),
            "0.15");

  // Loaded again: the items not yet taken in are listed and posted, but no second supplier and
  // no second set of payables.
  auto k = janela();
  abrirRespondendo(*k, arquivo, {});
  EXPECT_EQ(ui.messages().back(), "essa NF-e ja foi importada");
  ASSERT_EQ(k->produtos.size(), 1u);
  EXPECT_EQ(k->produtos[0]["xProd"], "LAPIS PRETO");
  k->marcar(0, true);
  ui.shown.clear();
  k->BtnGravarClick();
  EXPECT_EQ(ui.messages().back(), "Importação concluída: 1 produtos cadastrados, 1 entradas no estoque, 0 contas a pagar.");
  EXPECT_EQ(conta("from cadastro where CPF_CNPJ = '11222333000181'"), 1);
  EXPECT_EQ(conta("from financeiro where ORIGEM = 'NNF'"), dups);
  EXPECT_EQ(conta("from movimento_estoque where ORIGEM = 'IMPORT_NFE'"), 2);
}

}  // namespace
