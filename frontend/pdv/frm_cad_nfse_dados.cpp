#include "frontend/pdv/frm_cad_nfse_dados.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/consulta_grade.h"
#include "app/escolhas_operador.h"
#include "app/functions_u.h"
#include "app/janelas.h"
#include "app/records/dm_cadastro.h"
#include "app/regras_item.h"
#include "app/ui.h"
#include "fiscal/component/mail/fyxo_mail.h"
#include "fiscal/vocabulary/state_table.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/component/rules/codigos_nfce.h"
#include "fiscal/vocabulary/conversao.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/dados/valor_item.h"
#include "frontend/fiscal_context.h"
#include "frontend/pdv/frm_cad_nfe_pagamento.h"
#include "platform/clock.h"
#include "platform/printers/printers.h"
#include "platform/printers/receipt_printer.h"
#include "platform/text.h"
#include "platform/typed_field.h"

using platform::Currency;

namespace {

std::string texto(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }

std::string formatarPreco(double valor) { return platform::formatFloat("0.00", valor); }

// A quantity as the typed boxes read it, with at most kCasasQuantidade decimals (trailing zeros
// aside): more are refused with the box's text, never rounded away.
double lerQuantidade(const char* legenda, const std::string& digitado) {
  const double q = platform::readNumberField(legenda, digitado);
  const std::string t = platform::trim(digitado);
  if (const auto virgula = t.find(','); virgula != std::string::npos) {
    std::string casas = t.substr(virgula + 1);
    while (!casas.empty() && casas.back() == '0') casas.pop_back();
    if (casas.size() > static_cast<size_t>(FrmCadNFSeDados::kCasasQuantidade))
      throw platform::FieldError(legenda, platform::invalidValueMessage(legenda, digitado));
  }
  return q;
}

// The ICMS code of a product the NFC-e cannot carry (the authority's 766, 740 and 383), in the
// clerk's words; nothing when the code is allowed.
std::optional<std::string> codigoRecusadoNaNFCe(const frontend::TributosProduto& t, bool porCSOSN,
                                                const std::string& descricao) {
  std::string codigo;
  if (porCSOSN && fiscal::regras::csosnRecusadoNaNFCe(t.CSOSN))
    codigo = "CSOSN " + fiscal::CSOSNIcmsToStr(t.CSOSN);
  else if (!porCSOSN && fiscal::regras::cstRecusadoNaNFCe(t.CST))
    codigo = "CST " + fiscal::CSTICMSToStr(t.CST);
  else
    return std::nullopt;
  return codigo + " não é permitido na NFC-e (produto " + descricao +
         "). Venda-o por NF-e ou corrija o cadastro do produto.";
}

// The item's CFOP: goods whose ICMS was already charged by substitution (CST 60, CSOSN 500) leave
// under 5405; the others under the issuer's default for a sale (5102). An entry keeps its own.
std::string cfopDoItem(const std::string& padrao, const frontend::TributosProduto& t, bool porCSOSN) {
  const bool jaSubstituido = porCSOSN ? t.CSOSN == fiscal::csosn500 : t.CST == fiscal::cst60;
  return jaSubstituido && padrao == "5102" ? "5405" : padrao;
}

// The box an item's refusal keeps the focus on.
const char* caixaDaRecusa(const std::string& motivo) {
  return motivo == regras_item::kMsgQtdZero || motivo == regras_item::kMsgQtdLimite ? "edtQuantidade"
                                                                                     : "edtvalorunit";
}

QDate qdata(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

// A file name in the folder whatever the letter case of the name found there.
std::optional<std::filesystem::path> acharSemCaixa(const std::filesystem::path& pasta, const std::string& nome) {
  std::error_code ec;
  if (std::filesystem::exists(pasta / nome, ec)) return pasta / nome;
  for (const auto& e : std::filesystem::directory_iterator(pasta, ec))
    if (platform::lower(e.path().filename().string()) == platform::lower(nome)) return e.path();
  return std::nullopt;
}

}  // namespace

FrmCadNFSeDados::FrmCadNFSeDados(FiscalContext& contexto, Ui& ui) : fctx(contexto), dm_(contexto.dmNFE), ui_(ui) {
  impressoraInstalada = [](const std::string& nome) {
    for (const auto& n : platform::printers::Printers::fromEnvironment().names())
      if (n == nome) return true;
    return false;
  };
}

QVariant FrmCadNFSeDados::campoNota(const std::string& coluna) const {
  for (const auto& [c, v] : nota)
    if (platform::equalsIgnoreCase(c, coluna)) return v;
  return {};
}

void FrmCadNFSeDados::setCampoNota(const std::string& coluna, const QVariant& valor) {
  for (auto& [c, v] : nota)
    if (platform::equalsIgnoreCase(c, coluna)) {
      v = valor;
      return;
    }
  nota.emplace_back(coluna, valor);
}

bool FrmCadNFSeDados::porCSOSN() const {
  QSqlQuery emi =
      fctx.app.dmDb.session().execBound("select CRT from EMITENTE where NFE_EMITENTE_ID = ?", {emit_nfce_id});
  return frontend::declaraPorCSOSN(emi.next() ? emi.value(0).toInt() : 1);
}

frontend::ValorItem FrmCadNFSeDados::valorDaLinha(const ItemNota& it) {
  return frontend::valorDoItem(it.quant_com, it.valor_unit_com, it.quant_com * std::fabs(it.valor_desconto));
}

void FrmCadNFSeDados::tributarItem(ItemNota& it, const frontend::TributosProduto& t, bool porCSOSN) {
  // Every tax of the item over its line's net value, in cents, as the document carries it.
  const double liquido = valorDaLinha(it).liquido();
  const frontend::IcmsItem icms = frontend::calcularIcms(t, porCSOSN, liquido);
  it.icms_valor_bc = icms.vBC;
  it.icms_aliquota = icms.pICMS;
  it.icms_predbc = icms.pRedBC;
  it.icms_valor = icms.vICMS;
  const frontend::ContribuicaoItem pis = frontend::calcularPis(t, porCSOSN, liquido);
  it.pis_cst = pis.cst;
  it.pis_ppis = platform::formatFixed(pis.aliquota, 4);
  it.pis_valor_bc = pis.vBC;
  it.pis_valor = pis.valor;
  const frontend::ContribuicaoItem cofins = frontend::calcularCofins(t, porCSOSN, liquido);
  it.cofinsnt_cst = cofins.cst;
  it.cofins_pcofins = platform::formatFixed(cofins.aliquota, 4);
  it.cofins_valor_bc = cofins.vBC;
  it.cofins_valor = cofins.valor;
}

// --- Products
// ---------------------------------------------------------------------------------

namespace {

// The columns of the product an item is made of: its codes, units and tax data, read when the item
// is added.
constexpr const char* kSqlProdutoDoItem =
    "select produto_id, DESCRICAO, NCM, uCom, uTrib, cProd, ICMS_orig, cEAN, cEANTrib, infAdProd, ICMS_CSON, "
    "ICMS_pICMS, ICMS_pRedBC, ICMS_CST, ICMS_modBC, PIS_pPIS, PIS_CST, COFINS_pCOFINS, COFINSNT_CST, PRECO "
    "from produto where produto_id = ? and ativo = 'S'";

// A typed text matched from its start, its own wildcards matching only themselves.
QVariant comecaCom(const std::string& texto) {
  return QString::fromStdString(consulta_grade::escaparLike(texto) + "%");
}

}  // namespace

std::vector<FrmCadNFSeDados::ProdutoAchado> FrmCadNFSeDados::lerProdutos(const std::string& condicao,
                                                                         const std::vector<QVariant>& valores,
                                                                         const std::string& ordem, int limite) {
  // Each look-up reads the few rows it shows through an index: the bar code's, the id's, or the
  // active products' description index in its own order.
  QSqlQuery r = fctx.app.dmDb.session().execBound(
      "select produto_id, DESCRICAO, cEAN, PRECO from produto where ativo = 'S' and " + condicao + " order by " +
          ordem + " limit " + std::to_string(limite),
      valores);
  std::vector<ProdutoAchado> out;
  while (r.next())
    out.push_back({r.value(0).toInt(), texto(r.value(1)), texto(r.value(2)), r.value(3).toDouble()});
  return out;
}

std::optional<FrmCadNFSeDados::ProdutoAchado> FrmCadNFSeDados::produtoPorId(int produtoId) {
  auto r = lerProdutos("produto_id = ?", {produtoId}, "produto_id", 1);
  if (r.empty()) return std::nullopt;
  return r.front();
}

void FrmCadNFSeDados::mostrarFoto() {
  // The images folder of the installation (the settings' IMAGENS, else <root>/Imagens); a product
  // without a photo and no failure.jpg shows no picture.
  const std::filesystem::path pasta = fctx.app.dmDb.pastaImagens();
  const std::string nome = "pro" + std::to_string(produtoAtual ? produtoAtual->produto_id : 0) + ".jpg";
  if (auto f = acharSemCaixa(pasta, nome))
    imagemProduto = f->string();
  else if (auto falha = acharSemCaixa(pasta, "failure.jpg"))
    imagemProduto = falha->string();
  else
    imagemProduto.clear();
}

void FrmCadNFSeDados::mostrarProduto() {
  edtvalorunit = formatarPreco(produtoAtual ? produtoAtual->PRECO : 0);
  mostrarFoto();
}

void FrmCadNFSeDados::edtCodigoChange(int produtoId) {
  auto p = produtoPorId(produtoId);
  if (!p) return;
  produtoAtual = std::move(p);
  edtCodigo = produtoAtual->cEAN;
  if (campopesq == 0) edtProduto = produtoAtual->DESCRICAO;
  mostrarProduto();
}

void FrmCadNFSeDados::edtProdutoChange(int produtoId) {
  auto p = produtoPorId(produtoId);
  if (!p) return;
  produtoAtual = std::move(p);
  edtProduto = produtoAtual->DESCRICAO;
  if (campopesq == 1) edtCodigo = produtoAtual->cEAN;
  mostrarProduto();
}

void FrmCadNFSeDados::edtProdutoDigitado(const std::string& digitado) {
  edtProduto = digitado;
  achados.clear();
  if (digitado.empty()) return changed();
  // The active products' description index, read in its own order: no sort, at most 50 rows.
  achados = lerProdutos("DESCRICAO like ?", {comecaCom(digitado)}, "DESCRICAO, produto_id", kLimiteBusca);
  if (achados.empty()) {
    produtoAtual.reset();
    return changed();
  }
  produtoAtual = achados.front();
  if (campopesq == 1) edtCodigo = produtoAtual->cEAN;
  mostrarProduto();
  changed();
}

void FrmCadNFSeDados::edtCodigoDigitado(const std::string& digitado) {
  edtCodigo = digitado;
  achados.clear();
  if (digitado.empty()) return changed();
  // The bar-code index, read in its own order.
  achados = lerProdutos("cEAN like ?", {comecaCom(digitado)}, "cEAN, produto_id", kLimiteBusca);
  if (achados.empty()) {
    produtoAtual.reset();
    return changed();
  }
  produtoAtual = achados.front();
  if (campopesq == 0) edtProduto = produtoAtual->DESCRICAO;
  mostrarProduto();
  changed();
}

// --- Creation and the new sale
// ----------------------------------------------------------------

FrmCadNFSeDados::~FrmCadNFSeDados() = default;

void FrmCadNFSeDados::FormCreate() {
  edtPesEanVisible = fctx.app.dmDb.LeitorCB;
  edtCodigoVisible = !edtPesEanVisible;
  // The settings file read into the window's component (the receipt report linked, with the
  // database module's receipt printer and paper width), then the certificate's expiry.
  componente();
  frontend::avisarVencimentoCertificado([&] { return componente().SSL_().CertDataVenc(); }, fctx.app.dmDb,
                                        fctx.app.clock, ui_);
}

void FrmCadNFSeDados::FormActivate() {
  if (ativado_) return;  // back from the window's own dialogs: the sale goes on
  ativado_ = true;
  if (modoNovo) {
    // Splits of tills that died more than a day ago go; a live till's never do.
    fctx.app.dmDb.limparTrabalhoAbandonado("nfe_pagamento", "NFE_DADOS_ID");
    novaNFCe();
    avisarVendasIncertas();
  }
  else
    carregarVendaGravada();
}

void FrmCadNFSeDados::apagarPagamentosPendentes() {
  // Only the split of this window's pending sale, under the window's own key.
  if (chavePagamentos < 0)
    fctx.app.dmDb.executarSql("delete from nfe_pagamento where NFE_DADOS_ID = ?", {chavePagamentos});
  chavePagamentos = 0;
}

void FrmCadNFSeDados::novaNFCe() {
  DmDb& db = fctx.app.dmDb;
  const platform::DateTime agora = fctx.app.clock.now();
  // 1. The boxes.
  edtProduto.clear();
  edtPesEan.clear();
  foco = edtPesEanVisible ? "edtPesEan" : "edtProduto";
  lblNomeCadastro.clear();
  edtCpf.clear();
  MemoResp.clear();
  MemoRespWS.clear();
  MemoDados.clear();
  edtTotal = Currency();
  // 2. The items emptied; no product chosen. The products are looked up as they are asked for.
  produtoAtual.reset();
  achados.clear();
  dm_.memProdutos.Clear();
  tributosDosItens_.clear();
  // 3. The pending note row. Its id comes from the database when F9 records it, and its split
  // is kept under a key of this window alone until then.
  nota.clear();
  idnfe = 0;
  notaGerada_ = false;
  apagarPagamentosPendentes();
  chavePagamentos = static_cast<int>(db.chaveDeTrabalho());
  setCampoNota("NFE_EMITENTE_ID", emit_nfce_id);
  setCampoNota("CADASTRO_ID", 1);
  setCampoNota("DATA_EMI", qdata(agora.date));
  setCampoNota("DATA_SAIDA", qdata(agora.date));
  setCampoNota("DATA_ENT", qdata(agora.date));
  setCampoNota("MOD_FRETE", 0);
  // 4. The number is taken by F9, under the issuer's lock, in the recording's transaction.
  num_nfe = 0;
  // 5. The issuer's NFC-e defaults.
  dm_.qryPesNfeInfoSql = std::string(
                             "select NI.*, NE.RAZAO_SOCIAL from NFE_INFO NI \n"
                             "join EMITENTE NE ON (NI.NFE_EMITENTE_ID = NE.NFE_EMITENTE_ID) \n"
                             "where ni.TIPOIMPRESSAO = 4 and ni.NFE_EMITENTE_ID = ") +
                         std::to_string(emit_nfce_id);
  dm_.abrirPesNfeInfo();
  const QSqlRecord info = dm_.qryPesNfeInfo.rowCount() > 0 ? dm_.qryPesNfeInfo.record(0) : QSqlRecord();
  // 6. The default payment type.
  dm_.abrir(dm_.qryLookTipoPag, DmNFE::kQryLookTipoPag);
  tipoPagAtual = dm_.qryLookTipoPag.rowCount() > 0 ? 0 : -1;
  edtTipoPagChange(info.value("TIPOPAG").toInt());
  // 7. Kind, series and environment of the issuer's row.
  for (const char* c : {"NATOP", "MODELO", "SERIE", "TIPONF", "TIPOEMISSAO", "TIPOIMPRESSAO", "TIPOAMB", "FINNFE"})
    setCampoNota(c, info.value(c));
  edtcfop = info.value("TIPONF").toInt() == 1 ? "5102" : "1102";
  // 8. The issuer.
  QSqlQuery emi =
      db.session().execBound(std::string(DmNFE::kQryLookEmitente) + " where NFE_EMITENTE_ID = ?", {emit_nfce_id});
  if (emi.next()) {
    setCampoNota("UF", fiscal::UFtoCUF(texto(emi.value("UF"))));
    setCampoNota("CODIBGE", emi.value("COD_CIDADE"));
    setCampoNota("IA_INFCPL", emi.value("INFO_COMP"));
  }
  // 9 and 10. Freight and invoice rows prepared as the issuing windows prepare
  // them; an NFC-e keeps neither, so they go with the sale and never take an id.
  frete = {{"NFE_FRETE_ID", QVariant()}, {"NFE_DADOS_ID", QVariant()}};
  fatura = {{"NFE_FATURA_ID", QVariant()}, {"NFE_DADOS_ID", QVariant()}, {"NUM_FATURA", QVariant()}};
  // 11. The status bar; the number label keeps the last sale recorded here (a pending sale has
  // no number yet).
  lblData = platform::formatDate(agora.date);
  lblAgente = fctx.app.usuario.sUserLogin;
  edtTipoPagVisible = true;
  edtTipopag_variosVisible = false;
  vendaAberta = true;
  totalizaNota();
  changed();
}

void FrmCadNFSeDados::carregarVendaGravada() {
  // A recorded sale is shown as it was recorded; nothing of it can change here.
  somenteLeitura = true;
  vendaAberta = false;
  dm_.memProdutos.Clear();
  QSqlQuery n = fctx.app.dmDb.session().execBound(
      "select nd.NUMERO, nd.VALOR_NF, c.CPF_CNPJ, c.NOME from nfe_dados nd "
      "left join cadastro c on (c.CADASTRO_ID = nd.CADASTRO_ID) where "
      "nd.NFE_DADOS_ID = ?",
      {idnfe});
  if (!n.next()) return;
  num_nfe = n.value("NUMERO").toInt();
  lblNumNota = std::to_string(num_nfe);
  edtCpf = texto(n.value("CPF_CNPJ"));
  lblNomeCadastro = texto(n.value("NOME"));
  QSqlQuery itens = fctx.app.dmDb.session().execBound(DmNFE::kQryLookProdutoNota, {idnfe});
  while (itens.next()) {
    ItemNota it;
    it.nfe_produto_nota_id = itens.value("NFE_PRODUTO_NOTA_ID").toInt();
    it.nfe_dados_id = idnfe;
    it.produto_id = itens.value("NFE_PRODUTO_ID").toInt();
    it.descricao = texto(itens.value("DESCRICAO"));
    it.quant_com = itens.value("QUANT_COM").toDouble();
    it.valor_unit_com = itens.value("VALOR_UNIT_COM").toDouble();
    it.valor_total_com = itens.value("VALOR_TOTAL_COM").toDouble();
    // The row keeps the line's discount; the window the unit's, as the item dialog types it. A row
    // of an earlier version kept the unit's, with the net line as its total.
    const double desconto = itens.value("VALOR_DESCONTO").toDouble();
    const bool linhaBruta =
        frontend::valorDoItem(it.quant_com, it.valor_unit_com, 0).vProd == frontend::centavos(it.valor_total_com);
    it.valor_desconto = linhaBruta && it.quant_com != 0 ? desconto / it.quant_com : desconto;
    it.cfop = texto(itens.value("cfop"));
    it.ucom = texto(itens.value("uCom"));
    it.cean = texto(itens.value("cEAN"));
    dm_.memProdutos.append(std::move(it));
  }
  edtTotal = Currency::fromDouble(n.value("VALOR_NF").toDouble());
  qtdItens = static_cast<int>(dm_.memProdutos.linhas().size());
  changed();
}

// --- Items
// ------------------------------------------------------------------------------------

void FrmCadNFSeDados::inseriVendaTemp() { adicionarItem(); }

FrmCadNFSeDados::Recusa FrmCadNFSeDados::adicionarItem() {
  if (!vendaAberta || !produtoAtual) return Recusa::Caixa;
  // The boxes as typed (pt-BR), then the limits of an item on every sale road.
  double q = 0, p = 0;
  try {
    q = lerQuantidade(kLegendaQuantidade, edtQuantidade);
    p = platform::readNumberField(kLegendaValorUnit, edtvalorunit);
  } catch (const platform::FieldError& e) {
    ui_.error(e.what());
    foco = e.caption() == kLegendaQuantidade ? "edtQuantidade" : "edtvalorunit";
    return Recusa::Caixa;
  }
  if (const auto motivo = regras_item::conferir(q, p, 0)) {
    ui_.message(*motivo, Ui::Icon::Warning);
    foco = caixaDaRecusa(*motivo);
    return Recusa::Caixa;
  }
  // The product's row as it stands now, its tax data included: another station may have changed
  // or deactivated it since it was looked up.
  QSqlQuery linha = fctx.app.dmDb.session().execBound(kSqlProdutoDoItem, {produtoAtual->produto_id});
  if (!linha.next()) {
    produtoAtual.reset();
    ui_.message(kMsgProdutoNaoCadastrado);
    foco = "edtProduto";
    changed();
    return Recusa::Produto;
  }
  const QSqlRecord pr = linha.record();
  const std::string descricao = texto(pr.value("DESCRICAO"));
  // The product's tax record as its editor wrote it; a record that cannot be read, or a code the
  // NFC-e cannot carry, adds nothing: the authority would refuse the note after the sale is
  // recorded and numbered.
  const bool simples = porCSOSN();
  frontend::TributosProduto t;
  try {
    t = frontend::lerTributosProduto(frontend::RegistroTributos::doProduto(pr), descricao, simples);
  } catch (const frontend::TributoInvalido& erro) {
    ui_.error(erro.what());
    foco = "edtProduto";
    changed();
    return Recusa::Produto;
  }
  if (const auto recusa = codigoRecusadoNaNFCe(t, simples, descricao)) {
    ui_.error(*recusa);
    foco = "edtProduto";
    changed();
    return Recusa::Produto;
  }
  ItemNota it;
  it.nfe_produto_nota_id = ++iditens;
  it.nfe_dados_id = idnfe;
  it.produto_id = pr.value("produto_id").toInt();
  it.quant_com = it.quant_tribut = q;
  it.valor_unit_com = it.valor_und_tribut = p;
  it.cprod = texto(pr.value("cProd"));
  it.descricao = descricao;
  it.ncm = texto(pr.value("NCM"));
  it.ucom = texto(pr.value("uCom"));
  it.utrib = texto(pr.value("uTrib"));
  it.cean = texto(pr.value("cEAN"));
  it.ceantrib = texto(pr.value("cEANTrib"));
  it.cfop = cfopDoItem(edtcfop, t, simples);
  it.valor_total_com = valorDaLinha(it).vProd;
  it.icms_origem = t.origem;
  it.icms_cst = t.cst;
  it.icms_modbc = t.modbc;
  // The item row keeps the product's own CSOSN (its list ordinal), as the document declares it.
  it.icms_cson = simples ? std::to_string(t.csosn) : texto(pr.value("ICMS_CSON"));
  tributarItem(it, t, simples);
  tributosDosItens_[it.nfe_produto_nota_id] = t;
  dm_.memProdutos.append(std::move(it));
  totalizaNota();
  edtProduto.clear();
  edtQuantidade = "1";
  edtvalorunit.clear();
  edtPesEan.clear();
  foco = "edtProduto";
  changed();
  return Recusa::Nenhuma;
}

void FrmCadNFSeDados::edtPesEanKeyPress() {
  // The bar-code index finds the code under the column's case-insensitive collation; the binary
  // comparison keeps only the exact text.
  std::vector<ProdutoAchado> p;
  if (!edtPesEan.empty())
    p = lerProdutos("cEAN = ? and binary cEAN = binary ?",
                    {QString::fromStdString(edtPesEan), QString::fromStdString(edtPesEan)}, "DESCRICAO, produto_id", 1);
  if (p.empty()) {
    ui_.message(kMsgProdutoNaoCadastrado);
    foco = "edtPesEan";
    selecionarTexto = true;
    return;
  }
  selecionarTexto = false;
  produtoAtual = p.front();
  mostrarProduto();
  // A scanner types the next code right after this one: the item goes in at once with the quantity
  // box's value (1, unless the operator typed another before scanning), whatever
  // "insereQuantidade" asks, and the keys stay in the bar-code box, so a second scan is never read
  // as a quantity. A quantity other than 1 is typed before the scan, or the product is chosen by
  // F3 and added with the add button once the quantity is typed.
  // A refused item leaves the focus on the box its message names; a refused product on its code,
  // selected, so the next scan replaces it.
  switch (adicionarItem()) {
    case Recusa::Caixa:
      return;
    case Recusa::Produto:
      foco = "edtPesEan";
      selecionarTexto = true;
      return;
    case Recusa::Nenhuma:
      break;
  }
  edtPesEan.clear();
  foco = "edtPesEan";
}

void FrmCadNFSeDados::edtCodigoEnter() {
  if (!vendaAberta) return;
  if (!produtoAtual) {
    ui_.message(kMsgProdutoNaoCadastrado);
    changed();
    return;
  }
  edtvalorunit = formatarPreco(produtoAtual->PRECO);
  inseriVendaTemp();
}

void FrmCadNFSeDados::edtProdutoEnter() { edtCodigoEnter(); }

void FrmCadNFSeDados::btnPesProdutoClick() {
  WindowResult r = ui_.openWindow(janela::FrmPesProduto);
  if (r.accepted) {
    if (auto p = produtoPorId(static_cast<int>(r.fields.integer("PRODUTO_ID", r.fields.integer("produto_id", -1))))) {
      produtoAtual = std::move(p);
      edtProduto = produtoAtual->DESCRICAO;
      mostrarProduto();
    }
  }
  foco = "edtProduto";
  changed();
}

void FrmCadNFSeDados::A1Click() {
  if (somenteLeitura || dm_.memProdutos.vazio()) return;
  ItemNota& it = dm_.memProdutos.corrente();
  WindowArgs args{{"lblCaptionForm", it.descricao},
                  {"edtQtd", platform::formatFixed(it.quant_com, kCasasQuantidade, ',')},
                  {"edtDesconto", formatarPreco(it.valor_desconto)},
                  {"edtValorUnit", formatarPreco(it.valor_unit_com)}};
  WindowResult r = ui_.openWindow(janela::FrmCadVendaTemp, args);
  if (!r.accepted) return;
  double q = 0, d = 0, p = 0;
  try {
    q = lerQuantidade("Quantidade", r.fields.text("edtQtd"));
    d = platform::readOptionalNumberField("Desconto", r.fields.text("edtDesconto")).value_or(0);
    p = platform::readNumberField("Valor unitário", r.fields.text("edtValorUnit"));
  } catch (const platform::FieldError& e) {
    return ui_.error(e.what());
  }
  // The discount is taken off each unit whatever its sign, and never above the price, as on every
  // sale road (a line below zero is refused by the authority only after the sale is recorded).
  if (const auto motivo = regras_item::conferir(q, p, std::fabs(d) * q)) return ui_.message(*motivo, Ui::Icon::Warning);
  ItemNota& alvo = dm_.memProdutos.corrente();
  alvo.quant_com = alvo.quant_tribut = q;
  alvo.valor_desconto = d;
  alvo.valor_unit_com = alvo.valor_und_tribut = p;
  alvo.valor_total_com = valorDaLinha(alvo).vProd;
  // The taxes of the line again, at the rates and codes the item was rung up with.
  if (const auto t = tributosDosItens_.find(alvo.nfe_produto_nota_id); t != tributosDosItens_.end())
    tributarItem(alvo, t->second, porCSOSN());
  totalizaNota();
  changed();
}

void FrmCadNFSeDados::E1Click() {
  if (somenteLeitura || dm_.memProdutos.vazio()) return;
  tributosDosItens_.erase(dm_.memProdutos.corrente().nfe_produto_nota_id);
  dm_.memProdutos.remover();
  totalizaNota();
  changed();
}

void FrmCadNFSeDados::totalizaNota() {
  if (somenteLeitura) return;
  BusyCursor ampulheta(ui_);
  qtdItens = 0;
  double q = 0;
  // Each figure the sum of the items' cents, as the document adds them up.
  Currency produtos, descontos, total, icms, bc, pis, cofins;
  const auto soma = [](Currency& s, double centavos) { s += Currency::fromDouble(centavos).rounded(2); };
  for (const ItemNota& it : dm_.memProdutos.linhas()) {
    ++qtdItens;
    const frontend::ValorItem v = valorDaLinha(it);
    soma(produtos, v.vProd);
    soma(descontos, v.vDesc);
    soma(total, v.liquido());
    soma(icms, it.icms_valor);
    soma(bc, it.icms_valor_bc);
    soma(pis, it.pis_valor);
    soma(cofins, it.cofins_valor);
    q += it.quant_com;
  }
  // The products' value is the items' gross value and the discount theirs, so the note's value
  // is what the document carries and the receivable and the payments match the authorised total.
  setCampoNota("VALOR_PRODUTOS", produtos.toDouble());
  setCampoNota("VALOR_DESCONTO", descontos.toDouble());
  setCampoNota("VALOR_ICMS", icms.toDouble());
  setCampoNota("VALOR_PIS", pis.toDouble());
  setCampoNota("VALOR_COFINS", cofins.toDouble());
  // The ICMS base and value are the items' own, as the document declares them.
  setCampoNota("ICMS_BC", bc.toDouble());
  setCampoNota("VALOR_NF", total.toDouble());
  frete.resize(2);
  frete.insert(frete.end(), {{"PESOL", q}, {"ESPECIE", "KG"}, {"PESOB", 0}, {"QTD_VOL", total.toDouble()}});
  fatura.resize(3);
  fatura.insert(fatura.end(), {{"VALOR_ORIG", total.toDouble()}, {"VALOR_LIQ", total.toDouble()}});
  edtTotal = total;
}

// --- Customer
// -----------------------------------------------------------------------------------

bool FrmCadNFSeDados::edtCpfKeyPress(char32_t tecla) { return (tecla >= U'0' && tecla <= U'9') || tecla == U'\b'; }

int FrmCadNFSeDados::inserirClienteCPFnovo(const std::string& documento) {
  DmDb& db = fctx.app.dmDb;
  db.gravarTrace(
      "INSERT INTO `cadastro`(`NOME`,`CPF_CNPJ`,`CIDADE_ID`,`DATACAD`,`TIPO_PESSOA`,`ATIVO`) "
      "VALUE (?,?,0, CURRENT_DATE(),?,?)",
      {QString("IDENTIFICADO CPF"), QString::fromStdString(documento), QString("0"), QString("N")});
  // The id the database gives the row: another till may be adding a person at the same moment.
  return static_cast<int>(db.inserirRetornandoId("cadastro", {{"NOME", QString("IDENTIFICADO CPF")},
                                                               {"CPF_CNPJ", QString::fromStdString(documento)},
                                                               {"CIDADE_ID", 0},
                                                               {"DATACAD", qdata(fctx.app.clock.today())},
                                                               {"TIPO_PESSOA", QString("0")},
                                                               {"ATIVO", QString("N")}}));
}

void FrmCadNFSeDados::edtCpfExit() {
  if (somenteLeitura) return;
  const std::string t = edtCpf;
  if (t.empty()) return;
  bool valido = false;
  // A document set by the person search may hold punctuation: it is no typed
  // CPF to check.
  const bool soDigitos = platform::onlyDigits(t) == t;
  if (t.size() <= 11) {
    valido = soDigitos && FunctionsU::CheckCPF(t, ui_);
    if (!valido) {
      lblNomeCadastro.clear();
      ui_.message(kMsgCpfInvalido);
      selecionarTexto = true;
    }
  } else {
    valido = soDigitos && FunctionsU::CheckCGC(t, ui_);
    if (!valido) {
      lblNomeCadastro.clear();
      ui_.message(kMsgCnpjInvalido);
      selecionarTexto = true;
    }
  }
  if (valido) {
    DmCadastro local(fctx.app.dmDb);
    DmCadastro& cad = fctx.app.dmCadastro ? *fctx.app.dmCadastro : local;
    if (auto pessoa = cad.qryConsultaCPFCNPJ(t)) {
      setCampoNota("CADASTRO_ID", static_cast<int>(pessoa->CADASTRO_ID));
      lblNomeCadastro = pessoa->NOME;
    } else {
      setCampoNota("CADASTRO_ID", inserirClienteCPFnovo(t));
    }
  }
  changed();
}

void FrmCadNFSeDados::btnPesCadastroClick() {
  if (somenteLeitura) return;
  lblNomeCadastro.clear();
  WindowResult r = ui_.openWindow(janela::FrmPesCadastro);
  if (r.accepted) {
    edtCpf = r.fields.text("CPF_CNPJ");
    setCampoNota("CADASTRO_ID", static_cast<int>(r.fields.integer("CADASTRO_ID", 1)));
    lblNomeCadastro = r.fields.text("NOME");
  }
  changed();
}

// --- Payment
// ------------------------------------------------------------------------------------

void FrmCadNFSeDados::edtTipoPagChange(int tipopagId) {
  auto& lista = dm_.qryLookTipoPag;
  for (int i = 0; i < lista.rowCount(); ++i)
    if (lista.record(i).value("TIPOPAG_ID").toInt() == tipopagId) {
      tipoPagAtual = i;
      break;
    }
  changed();
}

int FrmCadNFSeDados::tipoPagSelecionado() const {
  if (tipoPagAtual < 0 || tipoPagAtual >= dm_.qryLookTipoPag.rowCount()) return 0;
  return dm_.qryLookTipoPag.record(tipoPagAtual).value("TIPOPAG_ID").toInt();
}

void FrmCadNFSeDados::SpeedButton2Click() {
  if (!vendaAberta) return;
  WindowArgs args{{"edtNumNota", lblNumNota},
                  {"EdtTotal", edtTotal.toFixed(2, ',')},
                  {"iddanota", std::to_string(chavePagamentos)},
                  {"Lookidtipopag", std::to_string(tipoPagSelecionado())}};
  try {
    ui_.openWindow(janela::FrmCadNfePagamento, args);
  } catch (...) {
    setEdtTipoPag();
    throw;
  }
  setEdtTipoPag();
}

void FrmCadNFSeDados::setEdtTipoPag() {
  dm_.abrir(dm_.qryPesPagamento, DmNFE::kQryPagamentosDaNota, {vendaAberta ? chavePagamentos : idnfe});
  const bool temPagamentos = dm_.qryPesPagamento.rowCount() > 0;
  edtTipopag_variosVisible = temPagamentos;
  edtTipoPagVisible = !temPagamentos;
  changed();
}

void FrmCadNFSeDados::lblNumNotaDblClick() {
  auto r = ui_.inputBox("NOVO", "NUMERO");
  lblNumNota = r ? *r : std::string();
  changed();
}

// --- Recording
// ----------------------------------------------------------------------------------

bool FrmCadNFSeDados::RxSpeedButton2Click() {
  if (!vendaAberta || somenteLeitura) return false;
  // A sale without items would only be refused by the authority, after taking a number and
  // closing the window.
  if (dm_.memProdutos.vazio()) {
    ui_.message(kMsgSemProdutos);
    return false;
  }
  if (!fctx.app.CheckConect()) ui_.message(kMsgFalhaConexao, Ui::Icon::Warning);
  const auto impressora = platform::printers::receiptPrinter(
      fctx.app.dmDb.nomeimpressora, platform::printers::Printers::fromEnvironment().defaultPrinter(), impressoraInstalada);
  if (!impressora.ready()) {
    ui_.message(impressora.refusal(kMsgNaoConectada), Ui::Icon::Warning);
    return false;
  }
  // A split made before the items changed no longer covers the sale; the
  // authority would refuse the note, so the operator splits again first.
  QSqlQuery pg = fctx.app.dmDb.session().execBound(
      "select count(*), coalesce(sum(VALOR), 0) from nfe_pagamento where "
      "NFE_DADOS_ID = ?",
      {chavePagamentos});
  if (pg.next() && pg.value(0).toInt() > 0) {
    const Currency soma = Currency::fromDouble(pg.value(1).toDouble()).rounded(2);
    if (soma != edtTotal) {
      ui_.message(FrmCadNfePagamento::somaDifere(soma, edtTotal));
      return false;
    }
  }
  // The last sale's note may be authorised although nothing said so: ringing the goods again
  // as a new sale would issue a second note for them.
  {
    const std::vector<long long> incertas = vendasIncertas();
    const bool nova = std::any_of(incertas.begin(), incertas.end(), [&](long long id) {
      return std::find(incertasConfirmadas_.begin(), incertasConfirmadas_.end(), id) == incertasConfirmadas_.end();
    });
    if (nova) {
      if (!confirmarPadraoNao(ui_, kPerguntaVendaIncerta)) return false;
      incertasConfirmadas_ = incertas;
    }
  }
  BusyCursor ampulheta(ui_);
  tempos = {};
  idGravado = 0;
  {
    const auto inicio = std::chrono::steady_clock::now();
    try {
      Gravar();
    } catch (const RecusadaPelasRegras& e) {
      // Nothing was recorded: the sale stays on the screen with its items.
      ui_.error(e.what());
      return false;
    }
    tempos.gravar = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
  }
  vendaAberta = false;
  idGravado = idnfe;
  lblNumNota = std::to_string(num_nfe);
  if (substituirEnvio)
    substituirEnvio(*this);
  else
    CriarEnviarNFCe();
  if (modalResult == ModalResult::None) novaNFCe();
  return true;
}

std::vector<long long> FrmCadNFSeDados::vendasIncertas() {
  // Only this operator's marked sales count (a sale another station is sending at this moment is
  // 'N' too): each keyed and still 'N', whether its send ended unsure or its till died during it.
  QSqlQuery r = fctx.app.dmDb.session().execBound(
      "select distinct n.NFE_DADOS_ID from arquivolog a join nfe_dados n on n.NFE_DADOS_ID = a.CAMPOID where "
      "a.ACAO = ? and a.AGENTE_ID = ? and n.EMITIDA = 'N' and coalesce(n.CHAVENFE, '') <> '' and "
      "n.NFE_EMITENTE_ID = ? "
      "and n.TIPOIMPRESSAO = 4 and n.SERIE = ? order by n.NFE_DADOS_ID",
      {QString(kAcaoVendaIncerta), QString::fromStdString(fctx.app.usuario.sUserID).toInt(), emit_nfce_id,
       campoNota("SERIE").toInt()});
  std::vector<long long> ids;
  while (r.next()) ids.push_back(r.value(0).toLongLong());
  return ids;
}

void FrmCadNFSeDados::desmarcarVendaIncerta() {
  // A failure here leaves a mark of a settled sale, which F9 no longer counts.
  try {
    fctx.app.dmDb.executarSql("delete from arquivolog where ACAO = ? and CAMPOID = ?",
                              {QString(kAcaoVendaIncerta), idnfe});
  } catch (const std::exception&) {
  }
}

void FrmCadNFSeDados::avisarVendasIncertas() {
  const std::vector<long long> ids = vendasIncertas();
  if (ids.empty()) return;
  std::string numeros;
  for (const long long id : ids) {
    QSqlQuery n = fctx.app.dmDb.session().execBound("select NUMERO from nfe_dados where NFE_DADOS_ID = ?", {id});
    if (!n.next()) continue;
    if (!numeros.empty()) numeros += ", ";
    numeros += n.value(0).toString().toStdString();
  }
  ui_.message(kMsgVendasSemConfirmacao + numeros + kMsgVendasSemConfirmacaoFim, Ui::Icon::Warning);
}

void FrmCadNFSeDados::marcarVendaIncerta(const std::string& chave) {
  const platform::DateTime agora = fctx.app.clock.now();
  fctx.app.dmDb.InsArquivoLog(kAcaoVendaIncerta, "", chave, QString::fromStdString(fctx.app.usuario.sUserID).toInt(),
                              idnfe, 0, 0, agora, agora);
}

void FrmCadNFSeDados::Gravar() {
  DmDb& db = fctx.app.dmDb;
  const int tipopag = tipoPagSelecionado();
  const Currency total = edtTotal;
  const DmDb::Row notaAntes = nota;
  const auto desfazer = [&] {
    nota = notaAntes;
    idnfe = 0;
    num_nfe = 0;
    notaGerada_ = false;
    if (componente_) componente().NFe().NotasFiscais().Clear();
  };
  try {
    db.gravarEmTransacao([&] { gravarVenda(tipopag, total); }, desfazer);
  } catch (...) {
    desfazer();
    throw;
  }
  // The split now belongs to the recorded sale.
  chavePagamentos = 0;
}

void FrmCadNFSeDados::gravarVenda(int tipopag, Currency total) {
  DmDb& db = fctx.app.dmDb;
  // 0. The number first: the issuer's NFC-e row is the first lock every till takes.
  num_nfe = static_cast<int>(dm_.tomarNumero(emit_nfce_id, 4, campoNota("MODELO").toInt(), campoNota("SERIE").toInt()));
  setCampoNota("NUMERO", num_nfe);
  // 1 and 2. The note row, so no receivable or item is ever left without its
  // sale; its id is the one the database gives it.
  setCampoNota("IND_PAG", tipopag);
  idnfe = static_cast<int>(db.inserirRetornandoId("nfe_dados", nota));
  // 3. Items and, when asked, their stock movements. Each row keeps the taxes the document
  // carries, in cents.
  const QDate hoje = qdata(fctx.app.clock.today());
  const bool simples = porCSOSN();
  for (const ItemNota& it : dm_.memProdutos.linhas()) {
    const frontend::TributosProduto& t = tributosDosItens_.at(it.nfe_produto_nota_id);
    const double liquido = valorDaLinha(it).liquido();
    const frontend::ContribuicaoItem pis = frontend::calcularPis(t, simples, liquido);
    const frontend::ContribuicaoItem cofins = frontend::calcularCofins(t, simples, liquido);
    const long long idItem =
        db.inserirRegistro("nfe_produto_nota",
                           {{"NFE_DADOS_ID", idnfe},
                            {"NFE_PRODUTO_ID", it.produto_id},
                            {"QUANT_TRIBUT", it.quant_tribut},
                            {"VALOR_UND_TRIBUT", it.valor_und_tribut},
                            {"VALOR_FRETE", it.valor_frete},
                            {"VALOR_SEGURO", it.valor_seguro},
                            // The line's discount, in cents: the one reading every document builder
                            // and report makes of the item row.
                            {"VALOR_DESCONTO", valorDaLinha(it).vDesc},
                            {"QUANT_COM", it.quant_com},
                            {"VALOR_UNIT_COM", it.valor_unit_com},
                            {"VALOR_TOTAL_COM", it.valor_total_com},
                            {"ICMS_CST", it.icms_cst},
                            {"ICMS_ORIGEM", it.icms_origem},
                            {"ICMS_MODBC", it.icms_modbc},
                            {"ICMS_VALOR_BC", it.icms_valor_bc},
                            {"ICMS_ALIQUOTA", it.icms_aliquota},
                            {"ICMS_VALOR", it.icms_valor},
                            {"ICMS_PREDBC", it.icms_predbc},
                            {"ICMS_CSOSN", QString::fromStdString(it.icms_cson)},
                            {"ICMS_SN", QString::number(it.icms_origem)},
                            {"PIS_ALIQUOTA", pis.aliquota},
                            {"PIS_CST", QString::fromStdString(pis.cst)},
                            {"PIS_VALOR", pis.valor},
                            {"PIS_VALOR_BC", pis.vBC},
                            {"COFINS_ALIQUOTA", cofins.aliquota},
                            {"COFINS_CST", QString::fromStdString(cofins.cst)},
                            {"COFINS_VALOR", cofins.valor},
                            {"COFINS_VALOR_BC", cofins.vBC},
                            {"PROD_CFOP", static_cast<int>(platform::parseInt(it.cfop).value_or(0))}},
                           "NFE_PRODUTO_NOTA_ID");
    if (cbIncrementoEstoque)
      db.inserirRegistro("movimento_estoque", {{"PRODUTO_ID", it.produto_id},
                                               {"DATA", hoje},
                                               {"QUANTIDADE", it.quant_com * -1},
                                               {"ORIGEM", QString("NFE_PRODUTO_NOTA")},
                                               {"ORIGEM_ID", QString::number(idItem)},
                                               {"VALORCUSTO", it.valor_unit_com},
                                               {"VALORVENDA", it.valor_unit_com}});
  }
  // 4. The split held under the window's key goes to the sale's real id; the
  // default payment when there was none. Rows an older version left under an
  // id not yet taken (its split written ahead of its sale) are no payment of
  // this new sale.
  db.executarSql("delete from nfe_pagamento where NFE_DADOS_ID = ?", {idnfe});
  QSqlQuery pg = db.session().execBound("update nfe_pagamento set NFE_DADOS_ID = ? where NFE_DADOS_ID = ?",
                                        {idnfe, chavePagamentos});
  if (pg.numRowsAffected() <= 0)
    db.inserirRegistro("nfe_pagamento",
                       {{"NFE_DADOS_ID", idnfe}, {"NFE_TIPOPAG_ID", tipopag}, {"VALOR", total.toDouble()}},
                       "NFE_PAGAMENTO_ID");
  // 5. One receivable per payment, each under its own type, received in full on the sale's date:
  // the cash box counts the cash part and never the card's.
  const QDate dataVenda = platform::parseDateBr(lblData) ? qdata(*platform::parseDateBr(lblData)) : hoje;
  QSqlQuery pagamentos = db.session().execBound(
      "select NFE_TIPOPAG_ID, VALOR from nfe_pagamento where NFE_DADOS_ID = ? order by NFE_PAGAMENTO_ID", {idnfe});
  std::vector<std::pair<int, Currency>> partes;
  while (pagamentos.next())
    partes.emplace_back(pagamentos.value(0).toInt(), Currency::fromDouble(pagamentos.value(1).toDouble()).rounded(2));
  // The parts add up to the sale's total to the cent: the last takes what the others leave.
  Currency resto = total.rounded(2);
  for (size_t i = 0; i + 1 < partes.size(); ++i) resto = resto - partes[i].second;
  if (!partes.empty()) partes.back().second = resto;
  for (const auto& [tipo, valor] : partes)
    db.inserirRegistro("financeiro",
                       {{"NOTA_ID", idnfe},
                        {"CIAEMPRESA_ID", 1},
                        {"USUARIO_ID", QString::fromStdString(fctx.app.usuario.sUserID).toInt()},
                        {"TIPO", 1},
                        {"DESCRICAO", QString::fromStdString("NFS-e " + std::to_string(num_nfe))},
                        {"DE_ID", campoNota("CADASTRO_ID")},
                        {"DE", QString("CADASTRO")},
                        {"ORIGEM", QString("NFSE")},
                        {"ORIGEM_ID", idnfe},
                        {"DATA_LANCAMENTO", dataVenda},
                        {"DATA_VENCIMENTO", dataVenda},
                        {"DATA_VENCIMENTO_ORI", dataVenda},
                        {"DATA_PAGAMENTO", dataVenda},
                        {"VALOR", valor.toDouble()},
                        {"VALORDADO", valor.toDouble()},
                        {"VALORTOTAL", valor.toDouble()},
                        {"VALORPAGO", valor.toDouble()},
                        {"VALORJUROS", 0},
                        {"VALORMULTA", 0},
                        {"VALORACRESCIMO", 0},
                        {"VALORDESCONTO", 0},
                        {"DETALHES", campoNota("IA_INFCPL")},
                        {"JUROS_ID", 1},
                        {"TIPOPAG_ID", tipo},
                        {"CONTA_ID", 1}},
                       "FINANCEIRO_ID");
  // 6. The document, built from the rows just written, so its key, number and
  // 'N' land with the sale: a sale is never left without them, and a build
  // that fails records nothing and uses no number.
  const auto inicio = std::chrono::steady_clock::now();
  std::string chave;
  try {
    gerarParaEnvio();
    chave = platform::onlyDigits(componente().NFe().NotasFiscais().Items(0).NFe().infNFe.ID);
  } catch (const std::exception& e) {
    throw std::runtime_error(kMsgNaoGerou + std::string(e.what()));
  }
  // The authority's business rules on the note just built, before anything of it is kept: a note
  // it would refuse takes no number and leaves no row, and the sale stays open to be corrected.
  {
    const fiscal::nfe::NFe& nfe = componente().NFe().NotasFiscais().Items(0).NFe();
    const std::string recusa = frontend::recusaPelasRegras(nfe, frontend::parametrosDasRegras(nfe, montagem_));
    if (!recusa.empty()) throw RecusadaPelasRegras(recusa);
  }
  db.executarSql("update nfe_dados set EMITIDA = 'N', CHAVENFE = ? where NFE_DADOS_ID = ?",
                 {QString::fromStdString(chave), idnfe});
  // The operator's mark lands with the number and key: a till that dies during the send leaves a
  // sale its operator's next F9 asks about, as an unknown outcome does.
  marcarVendaIncerta(chave);
  tempos.gerar = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
  notaGerada_ = true;
  if (antesDoCommit) antesDoCommit();
}

void FrmCadNFSeDados::FormClose() {
  if (vendaAberta) apagarPagamentosPendentes();
  vendaAberta = false;
  dm_.memProdutos.Clear();
  nota.clear();
  frete.clear();
  fatura.clear();
}
