#include "frontend/importacao/frm_cad_import_nota.h"

#include <QVariant>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/app_context.h"
#include "app/dm_db.h"
#include "app/ui.h"
#include "app/escolhas_operador.h"
#include "app/origem_lancamento.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/dados/gravacao_estoque.h"
#include "frontend/importacao/dm_import_nfe.h"
#include "frontend/importacao/duvidas_importacao.h"
#include "frontend/importacao/fornecedor.h"
#include "frontend/importacao/leitura_nfe.h"
#include "frontend/importacao/nota_importada.h"
#include "platform/clock.h"
#include "platform/db/db_session.h"
#include "platform/text.h"

using importacao::Linha;
using importacao::numero;
using platform::db::toQ;

std::vector<FrmCadImportNota::ColunaGrade> FrmCadImportNota::colunasGrade() const {
  std::vector<ColunaGrade> c = {{"Produto na Nota", "xProd"},
                                {"UN", "uCom"},
                                {"Quant", "qCom"},
                                {"Nome Resumido", "RESUMIDO"},
                                {"Preço da Venda", "VALORVENDA"},
                                {"NCM", "NCM"},
                                {"Importar", "selecionado"},
                                {"cProd", "cProd"},
                                {"Código de Barras", "cEAN"},
                                {"Vr Unit.", "vUnCom"},
                                {"Total Prod.", "vProd"},
                                {"nItem", "nItem"}};
  if (produtos.empty()) return c;
  const Linha& l = produtos.front();
  for (int i = 0; i < l.size(); ++i) {
    bool ja = false;
    for (const auto& k : c) ja = ja || platform::equalsIgnoreCase(k.campo, l.nome(i));
    if (!ja) c.push_back({l.nome(i), l.nome(i)});
  }
  return c;
}

void FrmCadImportNota::FormCreate() {
  FrmCadMod::FormCreate();
  caption = "Importar Nota";
  lblCaptionForm = " Importar XML da NF-e";
}

void FrmCadImportNota::butnAbrirXMLClick() { carregarXML(); }

void FrmCadImportNota::carregarXML() {
  auto arquivo = ui.pickOpenFile("Abrir XML", "xml nfe (*.xml)");
  if (!arquivo) return;
  BusyCursor ampulheta(ui);
  // The window's own component, used only to read the file and check its signature against the
  // certificate the note carries (no chain of trust is asked: nothing is sent).
  fiscal::webservices::FabricaServicosNFe servicos;
  fiscal::FyxoNFe FyxoNFe1(&servicos);
  FyxoNFe1.Configuracoes().Geral().setSSLCryptLib(fiscal::cryOpenSSL);
  FyxoNFe1.Configuracoes().Geral().setSSLXmlSignLib(fiscal::xsLibXml2);
  const fiscal::nfe::NFe* lida = nullptr;
  {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*arquivo, ec))
      throw std::runtime_error("Não foi possível ler o arquivo: " + *arquivo);
    try {
      lida = &importacao::carregarArquivoNFe(FyxoNFe1, *arquivo);
    } catch (const importacao::ArquivoRecusado&) {
      throw;
    } catch (const std::exception&) {
      throw std::runtime_error(importacao::kNaoENFe + std::filesystem::path(*arquivo).filename().string());
    }
  }
  const fiscal::nfe::NFe& nfe = *lida;
  importacao::verificarLeiaute(nfe, std::filesystem::path(*arquivo).filename().string());
  const std::string chave = importacao::chaveDaNota(nfe);
  if (chave.empty())
    throw std::runtime_error(importacao::kNaoENFe + std::filesystem::path(*arquivo).filename().string());

  // Every doubt about the note in one question before anything is stored; "Não" leaves the
  // window and the import tables as they were.
  const auto duvidas =
      importacao::duvidasDaNota(FyxoNFe1.NotasFiscais().Items(0), importacao::documentosDaEmpresa(ctx.dmDb));
  if (!duvidas.empty() && !confirmarPadraoNao(ui, importacao::perguntaDuvidas(duvidas))) return;

  chavenfe = chave;
  cnpjEmitente = nfe.Emit.CNPJCPF;
  nomeEmitente_ = nfe.Emit.xNome;
  if (notaImportada()) ui.message("essa NF-e ja foi importada");
  else dm.gravarNota(chavenfe, nfe);
  montaGridProdutos();
  opcaoEmitente();
  changed();
}

bool FrmCadImportNota::notaImportada() { return dm.notaImportada(chavenfe); }

void FrmCadImportNota::montaGridProdutos() {
  produtos = dm.qryPesImportNfeProduto(chavenfe, true);
  if (produtos.empty()) produtos = dm.qryPesImportNfeProduto(chavenfe, false);
  marcadoAoAbrir_.clear();
  for (const Linha& l : produtos) marcadoAoAbrir_.push_back(l["selecionado"] == "S");
  produtosAbertos = true;
  tabProdutos = "Produtos da NF-e " + chavenfe;
}

void FrmCadImportNota::opcaoEmitente() {
  if (auto id = importacao::fornecedorPorDocumento(ctx.dmDb, cnpjEmitente)) {
    lblFornecedor = ctx.dmDb.getCampoTabela("select NOME from cadastro where CADASTRO_ID = " + std::to_string(*id));
    lblFornecedorCor = Cor::AzulMarinho;
    cbCadastroVisible = false;
    idcadastro = std::to_string(*id);
    cbDuplicataChecked = false;
  } else {
    lblFornecedor = nomeEmitente_;
    lblFornecedorCor = Cor::Vermelha;
    cbCadastroVisible = true;
    idcadastro.clear();
  }
}

void FrmCadImportNota::marcar(int linha, bool marcado) { produtos.at(linha).set("selecionado", marcado ? "S" : "N"); }
void FrmCadImportNota::setResumido(int linha, const std::string& texto) {
  produtos.at(linha).set("RESUMIDO", platform::utf8Left(texto, 20));
}
void FrmCadImportNota::setValorVenda(int linha, double valor) {
  produtos.at(linha).set("VALORVENDA", importacao::textoValorVenda(valor));
}

void FrmCadImportNota::BtnGravarClick() {
  if (produtosAbertos) {
    // An item already taken in stays ticked: its tick is the only record that it was, and an
    // item turned back to 'N' would be listed and posted again by a later opening.
    for (size_t i = 0; i < produtos.size(); ++i)
      if (marcadoAoAbrir_[i]) produtos[i].set("selecionado", "S");
    // Items are dropped unless ticked: say so before a save that posts none, and name the ticked
    // ones that would be sold for nothing.
    size_t novos = 0;
    std::string semPreco;
    for (size_t i = 0; i < produtos.size(); ++i) {
      const Linha& it = produtos[i];
      if (it["selecionado"] != "S" || marcadoAoAbrir_[i] || it["xProd"].empty()) continue;
      ++novos;
      if (platform::roundHalfAway(importacao::valorVenda(it["VALORVENDA"]).value_or(0.0), 2) == 0)
        semPreco += "\r\n- " + (it["RESUMIDO"].empty() ? it["xProd"] : it["RESUMIDO"]);
    }
    if (novos == 0 && !confirmarPadraoNao(ui, kNenhumMarcado)) return;
    if (!semPreco.empty() && !confirmarPadraoNao(ui, "Estes itens marcados estão com preço de venda 0,00:" + semPreco +
                                                         "\r\nGravar assim mesmo?"))
      return;
    // Products, stock entries, the supplier and its payables land together or not at all.
    // A conflict with another station's lock is retried once from the start, then told as
    // DmDb::kMsgOutroTerminal with nothing written.
    const std::string idAntes = idcadastro;
    const auto desfazer = [&] {
      idcadastro = idAntes;
      postados_ = {};
    };
    try {
      desfazer();
      ctx.dmDb.gravarEmTransacao(
          [&] {
            GravaProdutoMovimento();
            if (cbCadastroChecked && cbCadastroVisible) gravarCadastro();
            if (cbDuplicataChecked && cbCadastroChecked) gravarFinanceiro();
            // The goods came in today: the note joins this day's books (once; a later save of the
            // remaining items keeps the first day). A save that posts nothing takes nothing in.
            if (postados_.movimentos + postados_.financeiro > 0) dm.registrarEntrada(chavenfe, ctx.clock.today());
          },
          desfazer);
    } catch (...) {
      desfazer();
      throw;
    }
    for (size_t i = 0; i < produtos.size(); ++i) marcadoAoAbrir_[i] = produtos[i]["selecionado"] == "S";
    if (!idcadastro.empty()) cbCadastroVisible = false;
    ui.message("Importação concluída: " + std::to_string(postados_.produtos) + " produtos cadastrados, " +
               std::to_string(postados_.movimentos) + " entradas no estoque, " + std::to_string(postados_.financeiro) +
               " contas a pagar.");
  }
  FrmCadMod::BtnGravarClick();
}

void FrmCadImportNota::GravaProdutoMovimento() {
  if (!produtosAbertos) return;
  std::vector<std::vector<QVariant>> prods;
  // Each product's stock entry, its product id added once the products are stored.
  std::vector<frontend::EntradaDeNota> entradas;
  for (size_t i = 0; i < produtos.size(); ++i) {
    const Linha& it = produtos[i];
    if (it["selecionado"] != "S" || marcadoAoAbrir_[i] || it["xProd"].empty()) continue;
    const double qCom = numero(it["qCom"]);
    const double vProd = numero(it["vProd"]);
    const double linha = vProd + numero(it["vOutro"]) + vProd * numero(it["ICMS_PICMS"]) / 100.0;
    // Cost per unit, as every other cost of the system; a line without quantity costs its value.
    // Ten decimals keep a unit value's own and drop the division's binary noise.
    const double custo = platform::roundHalfAway(qCom != 0 ? linha / qCom : linha, 10);
    const double preco = importacao::valorVenda(it["VALORVENDA"]).value_or(0.0);
    prods.push_back({toQ(it["nItem"]),
                     toQ(it["cEAN"]),
                     toQ(it["cEAN"]),
                     toQ(it["xProd"]),
                     toQ(it["NCM"]),
                     toQ(it["uCom"]),
                     toQ(it["uTrib"]),
                     toQ(it["indTot"]),
                     toQ(it["xPed"]),
                     toQ(it["CEST"]),
                     toQ(it["cEnq"]),
                     toQ(it["infAdProd"]),
                     toQ(it["qCom"]),
                     toQ(it["qTrib"]),
                     numero(it["vUnCom"]),
                     vProd,
                     numero(it["vUnTrib"]),
                     numero(it["vOutro"]),
                     toQ(importacao::ordinalOrigem(it["ICMS_ORIG"])),
                     toQ(importacao::ordinalCSOSN(it["ICMS_CSOSN"])),
                     toQ(importacao::ordinalCST(it["ICMS_CST"])),
                     toQ(importacao::ordinalModBC(it["ICMS_MODBC"])),
                     toQ(it["pRedBC"]),
                     toQ(it["ICMS_PICMS"]),
                     toQ(it["PISAliq_CST"]),
                     toQ(it["PISAliq_CST"]),
                     toQ(it["pPIS"]),
                     toQ(it["COFINSNT_CST"]),
                     toQ(it["COFINSAliq_CST"]),
                     toQ(it["COFINSAliq_vBC"]),
                     toQ(it["pCOFINS"]),
                     toQ(it["IPITrib_CST"]),
                     toQ(it["IPITrib_vBC"]),
                     toQ(it["pIPI"]),
                     toQ(it["RESUMIDO"]),
                     preco,
                     custo,
                     toQ("S"),
                     toQ("Geral")});
    entradas.push_back({0, qCom, custo, preco});
  }
  // The products' ids are the database's own, given at their insert.
  const std::vector<long long> ids = dm.inserirProdutos(
      {"nItem",          "cEAN",           "cEANTrib",       "xProd",       "NCM",         "uCom",      "uTrib",
       "indTot",         "xPed",           "CEST",           "cEnq",        "infAdProd",   "qCom",      "qTrib",
       "vUnCom",         "vProd",          "vUnTrib",        "vOutro",      "ICMS_orig",   "ICMS_CSON", "ICMS_CST",
       "ICMS_modBC",     "ICMS_pRedBC",    "ICMS_pICMS",     "PIS_CST",     "PISAliq_CST", "PIS_pPIS",  "COFINSNT_CST",
       "COFINSAliq_CST", "COFINSAliq_vBC", "COFINS_pCOFINS", "IPITrib_CST", "IPITrib_vBC", "IPI_pIPI",  "DESCRICAO",
       "PRECO",          "VALORCUSTO",     "tributado",      "grupo"},
      prods);
  postados_.produtos += static_cast<int>(prods.size());
  postados_.movimentos += static_cast<int>(entradas.size());
  for (size_t i = 0; i < entradas.size(); ++i) entradas[i].produto = ids[i];
  frontend::gravarEntradasDaNota(ctx.dmDb, chavenfe, entradas, ctx.clock.today());
  dm.gravarEscolhas(produtos);
}

void FrmCadImportNota::gravarCadastro() {
  auto h = dm.qryPesImportNfe(chavenfe);
  if (!h) return;
  const Linha& n = *h;
  importacao::Fornecedor f;
  f.NOME = n["emit_xNome"];
  f.CPF_CNPJ = n["emit_CNPJ"];
  f.cMun = n["enderEmit_cMun"];
  f.LOGRADOURO = n["enderEmit_xLgr"];
  f.NUMERO = n["enderEmit_nro"];
  f.BAIRRO = n["enderEmit_xBairro"];
  f.CEP = n["enderEmit_CEP"];
  f.TELEFONE = n["enderEmit_fone"];
  f.FANTASIA = n["xFant"];
  f.INSCEST = n["emit_IE"];
  idcadastro = std::to_string(importacao::inserirFornecedor(ctx.dmDb, f));
}

void FrmCadImportNota::gravarFinanceiro() {
  // The data module posts the payables, once per note, under the note's company.
  const auto idPessoa = platform::parseInt(idcadastro);
  if (!idPessoa) {
    if (dm.notaNoFinanceiro(chavenfe) || dm.qryPesImportNfeDuplicata(chavenfe).empty()) return;
    throw std::runtime_error("Fornecedor da NF-e não cadastrado: " + cnpjEmitente);
  }
  const int usuario = static_cast<int>(platform::parseInt(ctx.usuario.sUserID).value_or(0));
  postados_.financeiro += dm.gravarContasAPagar(chavenfe, *idPessoa, usuario);
}
