// Loading a supplier's NF-e: the note stored whole in the import tables, as each issuer's program
// wrote it; a note already stored recognised by its key; files that are no note refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/paths.h"

#include "tests/frontend/importacao/import_fixture.h"
#include "tests/frontend/importacao/nota_xml.h"
#include "tests/support/temp_dir.h"

namespace {

class CarregarXmlTest : public ImportFixture {};

// Both members are text: the value is compared exactly as the database gives it back, so the
// decimal comma and the number of places count.
struct Valor {
  const char* coluna;
  const char* esperado;
};

// The figures hang together, which helps when the sample note is changed: vProd 12054,19 + vST 864
// + vSeg 12,34 + vIPI 1,5 + vOutro 1,25 = vNF 12933,28. The totals are expected without trailing
// zeros (1,5 and 864), unlike the quantities and prices of the items.
TEST_F(CarregarXmlTest, StoresTheHeaderOfAnAuthorisedNoteWithEveryValueOfTheNote) {
  auto c = aberta("distribuidora_nfeproc.xml");
  EXPECT_EQ(c->chavenfe, kDistribuidora);
  const Valor casos[] = {
      {"chNFe", kDistribuidora},
      {"versao1", "ERP Comercial 8.4.12"},
      {"verProc", "ERP Comercial 8.4.12"},
      {"cUF", "35"},
      {"cNF", "23456789"},
      {"natOp", "VENDA DE MERCADORIA ADQUIRIDA OU RECEBIDA DE TERCEIROS EM OP"},
      {"mod", "55"},
      {"serie", "101"},
      {"nNF", "45678"},
      {"dhEmi", "20/05/2024"},
      {"dhSaiEnt", "21/05/2024"},
      {"tpNF", "1"},
      {"idDest", "2"},
      {"tpImp", "1"},
      {"tpEmis", "1"},
      {"tpAmb1", "1"},
      {"finNFe", "1"},
      {"indFinal", "0"},
      {"indPres", "9"},
      {"procEmi", "0"},
      {"cMunFG1", "3550308"},
      {"cDV", "2"},
      {"emit_CNPJ", "61585865000151"},
      {"emit_xNome", "DISTRIBUIDORA DE FERRAGENS PAULISTA LTDA"},
      {"xFant", "FERRAGENS PAULISTA"},
      {"emit_IE", "123456789012"},
      {"enderEmit_xLgr", "AVENIDA DOS BANDEIRANTES"},
      {"enderEmit_nro", "1500"},
      {"enderEmit_xBairro", "VILA OLIMPIA"},
      {"enderEmit_cMun", "3550308"},
      {"enderEmit_xMun", "SAO PAULO"},
      {"enderEmit_UF", "SP"},
      {"enderEmit_CEP", "04553000"},
      {"enderEmit_cPais", "1058"},
      {"enderEmit_xPais", "BRASIL"},
      {"enderEmit_fone", "1133334444"},
      {"CRT", "3"},
      {"dest_CNPJ", "11222333000181"},
      {"dest_xNome", "LOJA EXEMPLO & FILHOS LTDA"},
      {"dest_IE", "9012345678"},
      {"email", "compras@lojaexemplo.com.br"},
      {"enderDest_cMun", "4106902"},
      {"enderDest_CEP", "80010000"},
      {"indIEDest", "1"},
      {"vBC", "12043,77"},
      {"vICMS", "2167,05"},
      {"vBCST", "16800"},
      {"vST", "864"},
      {"vProd", "12054,19"},
      {"vSeg", "12,34"},
      {"vIPI", "1,5"},
      {"vPIS", "198,9"},
      {"vCOFINS", "916,12"},
      {"vOutro", "1,25"},
      {"vNF", "12933,28"},
      {"modFrete", "0"},
      {"qVol", "12"},
      {"esp", "CAIXAS"},
      {"pesoL", "250,5"},
      {"pesoB", "260,75"},
      {"nFat", "45678"},
      {"vOrig", "12933,28"},
      {"fat_vDesc", "0"},
      {"vLiq", "12933,28"},
      {"indPag", "1"},
      {"tPag", "15"},
      {"vPag", "12000"},
      {"infCpl", "PEDIDO DO CLIENTE 778899; ENTREGA NO DEPOSITO D'AGUA BRANCA; DOCUMENTO EMITIDO POR ME OU EPP"},
  };
  for (const Valor& v : casos) EXPECT_EQ(dados(kDistribuidora, v.coluna), v.esperado) << v.coluna;
}

// RESUMIDO is expected as the first 20 characters of xProd, so "PARAFUSO SEXTAVADO ACO..." stops
// at "PARAFUSO SEXTAVADO A". Quantities and unit prices have at least two decimals and keep
// further ones (3,00 but 0,345 and 10,2345). VALORVENDA is the unit price × 1.5, written with a
// point where the note's own values have a comma.
TEST_F(CarregarXmlTest, StoresEachItemWithItsTextWholeAndItsDecimalsKept) {
  aberta("distribuidora_nfeproc.xml");
  const struct {
    int nItem;
    const char* coluna;
    const char* esperado;
  } casos[] = {
      {1, "cProd", "ABC-12345678"},
      {1, "xProd", "PARAFUSO SEXTAVADO ACO INOX M8 X 40MM ROSCA INTEIRA CAIXA COM 100 UNIDADES REF 99887"},
      {1, "RESUMIDO", "PARAFUSO SEXTAVADO A"},
      {1, "uCom", "UNID"},
      {1, "xPed", "PEDIDO-2024-001"},
      {1, "cEAN", "7891234567895"},
      {1, "NCM", "73181500"},
      {1, "CFOP", "6102"},
      {1, "qCom", "3,00"},
      {1, "vUnCom", "10,00"},
      {1, "vProd", "30,00"},
      {1, "VALORVENDA", "15"},
      {1, "ICMS_CST", "00"},
      {1, "ICMS_ORIG", "0"},
      {1, "ICMS_MODBC", "3"},
      {1, "ICMS_VBC", "30"},
      {1, "ICMS_PICMS", "18"},
      {1, "ICMS_VICMS", "5,4"},
      {1, "IPITrib_CST", "50"},
      {1, "pIPI", "5,00"},
      {1, "vIPI", "1,50"},
      {1, "PISAliq_CST", "01"},
      {1, "pPIS", "1,65"},
      {1, "COFINSAliq_CST", "01"},
      {1, "pCOFINS", "7,60"},
      {1, "cEnq", "999"},
      {1, "infAdProd", "LOTE 2024/05 - VALIDADE INDETERMINADA"},
      {1, "selecionado", "N"},
      {2, "vUnCom", "10,33"},
      {2, "VALORVENDA", "15.5"},  // 10.33 × 1.5 to the cent
      {2, "ICMS_CST", "20"},
      {2, "ICMS_ORIG", "1"},
      {2, "pRedBC", "33,33"},
      {2, "CEST", "1234567"},
      {2, "RESUMIDO", "ARRUELA LISA ZINCADA"},
      {3, "qCom", "0,345"},
      {3, "qTrib", "0,345"},
      {3, "vUnCom", "10,2345"},
      {3, "vOutro", "1,25"},
      {3, "ICMS_CST", "60"},
      {3, "ICMS_ORIG", "2"},
      {4, "qCom", "1000,00"},
      {4, "vProd", "12000,00"},
      {4, "ICMS_CST", "10"},
      {4, "cEAN", "SEM GTIN"},
  };
  for (const auto& v : casos) EXPECT_EQ(det(kDistribuidora, v.nItem, v.coluna), v.esperado) << v.nItem << " " << v.coluna;
  // The instalments are joined in the order of nDup, so the comparison doesn't depend on the order
  // in which the rows come back.
  const std::string dups = scalar(
      "select group_concat(concat(nDup, ' ', dVenc, ' ', vDup) order by nDup separator '; ') from import_nfe_dup "
      "where chNfe = '" + std::string(kDistribuidora) + "'");
  // The last instalment carries the odd cent: 4311,09 + 4311,09 + 4311,10 = 12933,28, the vLiq of
  // the invoice.
  EXPECT_EQ(dups, "001 19/06/2024 4311,09; 002 19/07/2024 4311,09; 003 19/08/2024 4311,1");
}

// The second file has no protocol to read a key from, so the key has to come from the note itself.
// The counts after it are those of a single loading: one header, four items and three instalments.
TEST_F(CarregarXmlTest, TheSameNoteWithoutItsProtocolHasTheSameKeyAndIsNotStoredTwice) {
  aberta("distribuidora_nfeproc.xml");
  auto c = aberta("distribuidora_sem_protocolo.xml");
  EXPECT_EQ(c->chavenfe, kDistribuidora);
  // An ASSERT, because the next line reads the first message and must not run on an empty list.
  ASSERT_EQ(ui.messages().size(), 1u);
  EXPECT_EQ(ui.messages()[0], "essa NF-e ja foi importada");
  EXPECT_EQ(conta("from import_nfe_dados"), 1);
  EXPECT_EQ(conta("from import_nfe_det"), 4);
  EXPECT_EQ(conta("from import_nfe_dup"), 3);
  // A note that is already stored still fills the window: its four items are all listed, as none
  // of them has been posted yet.
  EXPECT_EQ(c->produtos.size(), 4u);
  EXPECT_EQ(c->tabProdutos, std::string("Produtos da NF-e ") + kDistribuidora);
}

TEST_F(CarregarXmlTest, TheGridsStatementIsTracedWithTheKeyWrittenIn) {
  aberta("distribuidora_nfeproc.xml");
  std::ifstream trace(platform::paths::installFolder() / DmDb::kTraceFileName);
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function.
  const std::string texto((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
  // The whole file is compared, so the trace must hold this one statement and nothing else, not
  // even a final line break. The key stands in it as a quoted literal, with no placeholder, and
  // the filter on selecionado leaves out the items already posted.
  EXPECT_EQ(texto, std::string("select * from import_nfe_det where chNFe = '") + kDistribuidora +
                       "' and selecionado = 'N' order by import_produto_id");
}

TEST_F(CarregarXmlTest, ANoteWithoutVolumesPaymentsOrInvoiceLeavesThoseColumnsEmpty) {
  auto c = aberta("produtor_cpf_prefixos.xml");
  EXPECT_EQ(c->chavenfe, kProdutor);
  // What the note doesn't have must read back as empty text; a 0 in one of these columns would
  // pass for a value the supplier wrote.
  for (const char* col : {"qVol", "esp", "pesoL", "pesoB", "indPag", "tPag", "vPag", "nFat"})
    EXPECT_EQ(dados(kProdutor, col), "") << col;
  // This issuer is a person: the 11 digits of the CPF are stored in the same column as a company's
  // CNPJ.
  EXPECT_EQ(dados(kProdutor, "emit_CNPJ"), "12345678909");
  EXPECT_EQ(dados(kProdutor, "emit_xNome"), "JOSE DA SILVA D'AVILA");
  EXPECT_EQ(dados(kProdutor, "serie"), "890");
  EXPECT_EQ(dados(kProdutor, "vNF"), "9349,57");
  EXPECT_EQ(conta("from import_nfe_dup"), 0);
  EXPECT_EQ(det(kProdutor, 1, "qCom"), "150,50");
  EXPECT_EQ(det(kProdutor, 1, "vUnCom"), "62,1234");
  EXPECT_EQ(det(kProdutor, 1, "ICMS_CST"), "41");
  // 62.1234 × 1.5 = 93.1851, which rounds to 93.19.
  EXPECT_EQ(det(kProdutor, 1, "VALORVENDA"), "93.19");  // the unit price × 1.5 to the cent
}

TEST_F(CarregarXmlTest, SimplesNacionalItemsKeepTheirCsosnAndAnInstalmentWithoutDateFallsDueOnIssue) {
  aberta("simples_nfeproc.xml");
  const struct {
    int nItem;
    const char* csosn;
    const char* orig;
  } casos[] = {{1, "101", "0"}, {2, "102", "0"}, {3, "500", "1"}, {4, "900", "0"}};
  for (const auto& v : casos) {
    EXPECT_EQ(det(kSimples, v.nItem, "ICMS_CSOSN"), v.csosn) << v.nItem;
    // The CSOSN has a column of its own, and ICMS_CST must stay empty beside it, so that a reader
    // can tell the two kinds of code apart.
    EXPECT_EQ(det(kSimples, v.nItem, "ICMS_CST"), "") << v.nItem;
    EXPECT_EQ(det(kSimples, v.nItem, "ICMS_ORIG"), v.orig) << v.nItem;
  }
  EXPECT_EQ(det(kSimples, 1, "qCom"), "24,00");
  EXPECT_EQ(det(kSimples, 1, "vUnCom"), "18,90");
  EXPECT_EQ(det(kSimples, 4, "indTot"), "0");
  EXPECT_EQ(dados(kSimples, "CRT"), "1");
  EXPECT_EQ(dados(kSimples, "ICMSTot_vDesc"), "7,6");
  EXPECT_EQ(dados(kSimples, "vFrete"), "25");
  // No where clause is needed: the query can read the whole table because this note has just one
  // instalment. Its due date, 03/06/2024, is the issue date taken in place of the missing one.
  EXPECT_EQ(scalar("select concat(nDup, ' ', dVenc, ' ', vDup) from import_nfe_dup"), "1 03/06/2024 600");
}

TEST_F(CarregarXmlTest, TheSupplierIsNamedInRedWhenUnknownAndInNavyBlueWhenItIsAPerson) {
  // No supplier is registered yet, so the label shows the name from the note, the registration box
  // is offered, the one for the instalments comes ticked and idcadastro is empty.
  auto c = aberta("simples_nfeproc.xml");
  EXPECT_EQ(c->lblFornecedor, "MALHARIA MINEIRA EIRELI");
  EXPECT_EQ(c->lblFornecedorCor, FrmCadImportNota::Cor::Vermelha);
  EXPECT_TRUE(c->cbCadastroVisible);
  EXPECT_TRUE(c->cbDuplicataChecked);
  EXPECT_EQ(c->idcadastro, "");

  db->executarSql("insert into cadastro (NOME, CPF_CNPJ, TIPO_PESSOA, ATIVO) values ('Malhas BH', '08123456000190', 1, 'S')");
  const std::string id = scalar("select CADASTRO_ID from cadastro where CPF_CNPJ = '08123456000190'");
  // The same note is opened again after the insert. It is stored already, yet the supplier is
  // looked up anew: the label now has the registered name, "Malhas BH", in place of the note's,
  // and both boxes change.
  auto d = aberta("simples_nfeproc.xml");
  EXPECT_EQ(d->lblFornecedor, "Malhas BH");
  EXPECT_EQ(d->lblFornecedorCor, FrmCadImportNota::Cor::AzulMarinho);
  EXPECT_FALSE(d->cbCadastroVisible);
  EXPECT_FALSE(d->cbDuplicataChecked);
  EXPECT_EQ(d->idcadastro, id);
}

// The CNPJ is matched as text against the bare digits of the note. A row holding
// 61.585.865/0001-51 is therefore not found for 61585865000151, and the supplier is treated as
// unknown.
TEST_F(CarregarXmlTest, ASupplierStoredWithPunctuationIsOfferedForRegistration) {
  db->executarSql(
      "insert into cadastro (NOME, CPF_CNPJ, TIPO_PESSOA, ATIVO) values ('Ferragens', '61.585.865/0001-51', 1, 'S')");
  auto c = aberta("distribuidora_nfeproc.xml");
  EXPECT_EQ(c->lblFornecedorCor, FrmCadImportNota::Cor::Vermelha);
  EXPECT_TRUE(c->cbCadastroVisible);
}

TEST_F(CarregarXmlTest, ACancelledDialogChangesNothing) {
  auto c = janela();
  // An empty optional stands for the dialog closed without a file. It has to be queued before the
  // click, which takes its answer from this list.
  ui.answers.push_back(std::nullopt);
  c->butnAbrirXMLClick();
  EXPECT_FALSE(c->produtosAbertos);
  EXPECT_EQ(conta("from import_nfe_dados"), 0);
  EXPECT_EQ(c->caption, "Importar Nota");
  EXPECT_EQ(c->lblCaptionForm, " Importar XML da NF-e");
}

// The cases fail at different points: text that isn't XML, well-formed XML of another document, a
// note cut off inside a tag, and a note whose key comes from an external entity. The operator is
// told the same thing for all four.
TEST_F(CarregarXmlTest, AFileThatIsNoNoteIsRefusedAndStoresNothing) {
  testsupport::TempDir pasta;
  const struct {
    const char* nome;
    const char* conteudo;
  } casos[] = {
      {"texto.xml", "isto nao e xml"},
      {"outro.xml", "<?xml version=\"1.0\"?><cteProc><CTe/></cteProc>"},
      {"cortada.xml", "<?xml version=\"1.0\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\""},
      {"entidade.xml",
       "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
       "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe&x;\"><ide><natOp>&x;</natOp>"
       "</ide></infNFe></NFe>"},
  };
  for (const auto& caso : casos) {
    const auto caminho = pasta.path() / caso.nome;
    // The stream is a temporary, closed at the end of this statement, so the content is on disk
    // before the window reads it.
    std::ofstream(caminho) << caso.conteudo;
    // Each case gets a window of its own, so produtosAbertos can't be left over from the case
    // before.
    auto c = janela();
    ui.answers.push_back(caminho.string());
    // In Portuguese, naming the file; never the reader's own text ("Não encontrei o atributo: Id").
    std::string erro;
    // The refusal arrives as an exception out of the click. If none is thrown, erro stays empty
    // and the comparison below fails.
    try {
      c->butnAbrirXMLClick();
    } catch (const std::exception& e) {
      erro = e.what();
    }
    EXPECT_EQ(erro, std::string("O arquivo não é uma NF-e: ") + caso.nome);
    EXPECT_FALSE(c->produtosAbertos) << caso.nome;
    // The busy count must be back at 0 even though an exception left the click halfway; otherwise
    // the window would go on showing itself as busy.
    EXPECT_EQ(ui.busy, 0) << caso.nome;
  }
  EXPECT_EQ(conta("from import_nfe_dados"), 0);
  EXPECT_EQ(conta("from import_nfe_det"), 0);
}

// A note past the reader's size limit, or with a field longer than the layout allows, is told so,
// naming the file and the field, and nothing of it is stored.
TEST_F(CarregarXmlTest, ANoteTooLargeOrWithAFieldPastTheLayoutIsToldSoAndStoresNothing) {
  testsupport::TempDir pasta;
  // Starts from a valid note of model 55 and lets the case spoil one thing, so the error can only
  // come from that field.
  const auto nota = [](auto mudar) {
    testnota::NotaXml n;
    n.modelo = 55;
    mudar(n);
    return n.xml();
  };
  const struct {
    const char* nome;
    std::string conteudo;
    unsigned long long tamanho;  // the file made this long (a sparse file), when not 0
    const char* erro;
  } casos[] = {
      {"grande.xml", "", 60ull * 1024 * 1024,
       "O arquivo grande.xml é grande demais para uma NF-e (60,0 MB; o limite é de 16,0 MB)."},
      {"produto.xml", nota([](testnota::NotaXml& n) { n.itens[0].xProd = std::string(121, 'A'); }), 0,
       "O arquivo produto.xml tem o campo xProd do item 1 com 121 caracteres; o leiaute da NF-e permite 120."},
      {"unidade.xml", nota([](testnota::NotaXml& n) {
         // A second item is added so that the message has to name the right one: itens[1] is item
         // 2, counted from one. "CAIXAS" fits the limit of 6 exactly, and the added "7" takes it
         // one past.
         n.itens.resize(2);
         n.itens[1].uCom = "CAIXAS";
         n.itens[1].uCom += "7";
       }),
       0, "O arquivo unidade.xml tem o campo uCom do item 2 com 7 caracteres; o leiaute da NF-e permite 6."},
      {"emitente.xml", nota([](testnota::NotaXml& n) { n.xNome = std::string(58, 'B') + "ÇÃO"; }), 0,
       "O arquivo emitente.xml tem o campo xNome com 61 caracteres; o leiaute da NF-e permite 60."},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const auto caminho = pasta.path() / caso.nome;
    std::ofstream(caminho, std::ios::binary) << caso.conteudo;
    // Lengthens the file after its stream is closed, without writing 60 MB of content: 60 × 1024 ×
    // 1024 bytes is what the message calls 60,0 MB.
    if (caso.tamanho) std::filesystem::resize_file(caminho, caso.tamanho);
    auto c = janela();
    ui.answers.push_back(caminho.string());
    std::string erro;
    try {
      c->butnAbrirXMLClick();
    } catch (const std::exception& e) {
      erro = e.what();
    }
    // The length told is in characters, not bytes: 58 letters B and "ÇÃO" make 61, although they
    // take 63 bytes in UTF-8.
    EXPECT_EQ(erro, caso.erro);
    EXPECT_FALSE(c->produtosAbertos);
    EXPECT_EQ(ui.busy, 0);
  }
  // Checked once after the loop, these counts cover every case: a row stored by any of them would
  // still be here.
  EXPECT_EQ(conta("from import_nfe_dados"), 0);
  EXPECT_EQ(conta("from import_nfe_det"), 0);
}

}  // namespace
