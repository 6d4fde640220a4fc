#include "frontend/pdv/frm_cad_nfce_dados.h"

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/consulta_grade.h"
#include "app/erros_banco.h"
#include "app/escolhas_operador.h"
#include "app/janelas.h"
#include "app/records/dm_cadastro.h"
#include "app/regras_item.h"
#include "app/ui.h"
#include "fiscal/component/mail/fyxo_mail.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/settings/dfe_ssl_facade.h"
#include "fiscal/vocabulary/layout_nfe.h"
#include "fiscal/vocabulary/state_table.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/config/envio_nota.h"
#include "frontend/config/estacao_fiscal.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/component/rules/codigos_nfce.h"
#include "fiscal/vocabulary/conversao.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/regras_envio.h"
#include "frontend/dados/valor_item.h"
#include "frontend/fiscal_context.h"
#include "frontend/pdv/frm_cad_nfe_pagamento.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/printers/printers.h"
#include "platform/printers/receipt_printer.h"
#include "platform/station_id.h"
#include "platform/text.h"
#include "platform/typed_field.h"
#include "frontend/dados/situacao_nota.h"

using platform::Currency;

namespace {

std::string texto(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }

std::string formatarPreco(double valor) { return platform::formatFloat("0.00", valor); }

// The box an item's refusal keeps the focus on.
const char* caixaDaRecusa(const std::string& motivo) {
  return motivo == regras_item::kMsgQtdZero || motivo == regras_item::kMsgQtdLimite ? "edtQuantidade"
                                                                                     : "edtvalorunit";
}

QDate qdata(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

// A file name in the folder whatever the letter case of the name found there.
// (The folder's names are kept between look-ups: a shop's pictures folder can hold one per product.)
std::optional<std::filesystem::path> acharSemCaixa(const std::filesystem::path& pasta, const std::string& nome) {
  std::error_code ec;
  const std::filesystem::path achado = platform::paths::findAnyCase(pasta / nome);
  if (std::filesystem::exists(achado, ec)) return achado;
  return std::nullopt;
}

}  // namespace

FrmCadNFCeDados::FrmCadNFCeDados(FiscalContext& contexto, Ui& ui)
    : fctx(contexto),
      estacao(platform::station::id()),
      dm_(contexto.dmNFE),
      ui_(ui),
      venda_(contexto.dmNFE.memProdutos) {
  impressoraInstalada = [](const std::string& nome) {
    const auto impressoras = platform::printers::Printers::fromEnvironment();
    // A name mapped to a file is there without asking the print system for its queues.
    if (impressoras.mappedFile(nome)) return true;
    for (const auto& n : impressoras.names())
      if (n == nome) return true;
    return false;
  };
}

QVariant FrmCadNFCeDados::campoNota(const std::string& coluna) const {
  for (const auto& [c, v] : nota)
    if (platform::equalsIgnoreCase(c, coluna)) return v;
  return {};
}

void FrmCadNFCeDados::setCampoNota(const std::string& coluna, const QVariant& valor) {
  for (auto& [c, v] : nota)
    if (platform::equalsIgnoreCase(c, coluna)) {
      v = valor;
      return;
    }
  nota.emplace_back(coluna, valor);
}

bool FrmCadNFCeDados::porCSOSN() const { return frontend::declaraPorCSOSN(crtDaJanela()); }

int FrmCadNFCeDados::crtDaJanela() const {
  return dadosDaJanela_ ? dadosDaJanela_->crt : dm_.vendas().crtDoEmitente(emit_nfce_id);
}

void FrmCadNFCeDados::mostrarFoto() {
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

void FrmCadNFCeDados::mostrarProduto() {
  edtvalorunit = formatarPreco(produtoAtual ? produtoAtual->PRECO : 0);
  mostrarFoto();
}

void FrmCadNFCeDados::escolherPorCodigo(int produtoId) {
  auto p = dm_.vendas().produtoAtivo(produtoId);
  if (!p) return;
  produtoAtual = std::move(p);
  edtCodigo = produtoAtual->cEAN;
  if (campopesq == 0) edtProduto = produtoAtual->DESCRICAO;
  mostrarProduto();
}

void FrmCadNFCeDados::escolherPorDescricao(int produtoId) {
  auto p = dm_.vendas().produtoAtivo(produtoId);
  if (!p) return;
  produtoAtual = std::move(p);
  edtProduto = produtoAtual->DESCRICAO;
  if (campopesq == 1) edtCodigo = produtoAtual->cEAN;
  mostrarProduto();
}

void FrmCadNFCeDados::buscarPorDescricao(const std::string& digitado) {
  edtProduto = digitado;
  achados.clear();
  if (digitado.empty()) return changed();
  achados = dm_.vendas().produtosPorDescricao(digitado, kLimiteBusca);
  if (achados.empty()) {
    produtoAtual.reset();
    return changed();
  }
  produtoAtual = achados.front();
  if (campopesq == 1) edtCodigo = produtoAtual->cEAN;
  mostrarProduto();
  changed();
}

void FrmCadNFCeDados::buscarPorCodigo(const std::string& digitado) {
  edtCodigo = digitado;
  achados.clear();
  if (digitado.empty()) return changed();
  achados = dm_.vendas().produtosPorCodigo(digitado, kLimiteBusca);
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

FrmCadNFCeDados::~FrmCadNFCeDados() = default;

bool FrmCadNFCeDados::FormCreate() {
  // A till that cannot sign sells nothing: the station's settings are checked before any sale is
  // typed, and the clerk reads what to set up instead of the component's text about its fields.
  if (const std::string problema = frontend::problemaDaEstacao(fctx.componentes.arquivoIni()); !problema.empty()) {
    ui_.error(problema);
    return false;
  }
  edtPesEanVisible = fctx.app.dmDb.LeitorCB;
  edtCodigoVisible = !edtPesEanVisible;
  // The settings file read into the window's component (the receipt report linked, with the
  // database module's receipt printer and paper width), then the certificate's expiry.
  componente();
  frontend::avisarVencimentoCertificado([&] { return componente().SSL_().CertDataVenc(); }, fctx.app.dmDb,
                                        fctx.app.clock, ui_);
  return true;
}

void FrmCadNFCeDados::FormActivate() {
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

void FrmCadNFCeDados::apagarPagamentosPendentes() {
  // Only the split of this window's pending sale, under the window's own key.
  if (chavePagamentos < 0) dm_.vendas().apagarPagamentos(chavePagamentos);
  chavePagamentos = 0;
}

void FrmCadNFCeDados::novaNFCe() {
  DmDb& db = fctx.app.dmDb;
  const platform::DateTime agora = fctx.app.clock.now();
  // 1. The boxes.
  edtProduto.clear();
  edtPesEan.clear();
  // The next customer's first scan lands in "Código", whichever box it is at this station.
  foco = caixaCodigo();
  lblNomeCadastro.clear();
  edtCpf.clear();
  MemoResp.clear();
  MemoRespWS.clear();
  MemoDados.clear();
  edtTotal = Currency();
  // 2. The items emptied; no product chosen. The products are looked up as they are asked for.
  produtoAtual.reset();
  achados.clear();
  venda_.limpar();
  // 3. The pending note row. Its id comes from the database when F9 records it, and its split
  // is kept under a key of this window alone until then.
  nota.clear();
  idnfe = 0;
  notaGerada_ = false;
  apagarPagamentosPendentes();
  // The window's own key serves its sales one after another (a recorded sale's split moved to it,
  // a dropped one's deleted); a new one is taken on a new day, so the clean-up of abandoned splits,
  // which goes by the key's day, never meets a live till's.
  if (chaveDaJanela_ == 0 || diaDaChave_ != agora.date) {
    chaveDaJanela_ = static_cast<int>(db.chaveDeTrabalho());
    diaDaChave_ = agora.date;
  }
  chavePagamentos = chaveDaJanela_;
  setCampoNota("NFE_EMITENTE_ID", emit_nfce_id);
  setCampoNota("CADASTRO_ID", 1);
  setCampoNota("DATA_EMI", qdata(agora.date));
  setCampoNota("DATA_SAIDA", qdata(agora.date));
  setCampoNota("DATA_ENT", qdata(agora.date));
  setCampoNota("MOD_FRETE", 0);
  // 4. The number is taken by F9, under the issuer's lock, in the recording's transaction.
  num_nfe = 0;
  // 5. The issuer's NFC-e defaults, its payment types, its row and its regime: read at the
  // window's first sale and kept for its life (a till is reopened to see them changed).
  ListasNfe& listas = dm_.listas();
  if (!dadosDaJanela_) {
    DadosDaJanela d;
    listas.abrirNfeInfoPdv(emit_nfce_id);
    d.info = listas.qryPesNfeInfo.rowCount() > 0 ? listas.qryPesNfeInfo.record(0) : QSqlRecord();
    listas.abrir(listas.qryLookTipoPag, ListasNfe::kQryLookTipoPag);
    d.emitente = dm_.vendas().lerEmitente(emit_nfce_id);
    d.crt = d.emitente && !d.emitente->value("CRT").isNull() ? d.emitente->value("CRT").toInt() : 1;
    dadosDaJanela_ = std::move(d);
  }
  const QSqlRecord& info = dadosDaJanela_->info;
  // 6. The default payment type.
  tipoPagAtual = listas.qryLookTipoPag.rowCount() > 0 ? 0 : -1;
  escolherTipoPagamento(info.value("TIPOPAG").toInt());
  // 7. Kind, series and environment of the issuer's row.
  for (const char* c : {"NATOP", "MODELO", "SERIE", "TIPONF", "TIPOEMISSAO", "TIPOIMPRESSAO", "TIPOAMB", "FINNFE"})
    setCampoNota(c, info.value(c));
  edtcfop = info.value("TIPONF").toInt() == 1 ? "5102" : "1102";
  // 8. The issuer.
  if (const auto& emi = dadosDaJanela_->emitente) {
    setCampoNota("UF", fiscal::UFtoCUF(texto(emi->value("UF"))));
    setCampoNota("CODIBGE", emi->value("COD_CIDADE"));
    setCampoNota("IA_INFCPL", emi->value("INFO_COMP"));
  }
  // 9 and 10. Freight and invoice rows prepared as the issuing windows prepare
  // them; an NFC-e keeps neither, so they go with the sale and never take an id.
  frete = {{"NFE_FRETE_ID", QVariant()}, {"NFE_DADOS_ID", QVariant()}};
  fatura = {{"NFE_FATURA_ID", QVariant()}, {"NFE_DADOS_ID", QVariant()}, {"NUM_FATURA", QVariant()}};
  // 11. The status bar. The sale takes its number only at F9: until then the number label is
  // empty, never the number of the sale before.
  lblData = platform::formatDate(agora.date);
  lblAgente = fctx.app.usuario.sUserLogin;
  lblNumNota.clear();
  edtTipoPagVisible = true;
  edtTipopag_variosVisible = false;
  edtTipopag_varios.clear();
  vendaAberta = true;
  totalizar();
  changed();
}

void FrmCadNFCeDados::carregarVendaGravada() {
  // A recorded sale is shown as it was recorded; nothing of it can change here.
  somenteLeitura = true;
  vendaAberta = false;
  venda_.limpar();
  auto gravada = dm_.vendas().lerVendaGravada(idnfe);
  if (!gravada) return;
  num_nfe = gravada->numero;
  lblNumNota = std::to_string(num_nfe);
  edtCpf = gravada->cpfCnpj;
  lblNomeCadastro = gravada->nome;
  for (ItemNota& it : gravada->itens) dm_.memProdutos.append(std::move(it));
  edtTotal = gravada->valor;
  qtdItens = static_cast<int>(dm_.memProdutos.linhas().size());
  changed();
}

// --- Items
// ------------------------------------------------------------------------------------

void FrmCadNFCeDados::adicionarItem() { incluirItem(); }

FrmCadNFCeDados::Recusa FrmCadNFCeDados::incluirItem() {
  if (!vendaAberta || !produtoAtual) return Recusa::Caixa;
  // The boxes as typed (pt-BR), then the limits of an item on every sale road.
  double q = 0, p = 0;
  try {
    q = VendaPdv::lerQuantidade(kLegendaQuantidade, edtQuantidade);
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
  const std::optional<QSqlRecord> linha = dm_.vendas().produtoDoItem(produtoAtual->produto_id);
  if (!linha) {
    produtoAtual.reset();
    ui_.message(kMsgProdutoNaoCadastrado);
    foco = "edtProduto";
    changed();
    return Recusa::Produto;
  }
  const QSqlRecord& pr = *linha;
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
  if (const auto recusa = VendaPdv::codigoRecusadoNaNFCe(t, simples, descricao)) {
    ui_.error(*recusa);
    foco = "edtProduto";
    changed();
    return Recusa::Produto;
  }
  ItemNota it;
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
  it.cfop = VendaPdv::cfopDoItem(edtcfop, t, simples);
  it.icms_origem = t.origem;
  it.icms_cst = t.cst;
  it.icms_modbc = t.modbc;
  // The item row keeps the product's own CSOSN (its list ordinal), as the document declares it;
  // none ("Vazio") when the issuer declares by CST.
  it.icms_cson = simples ? std::to_string(t.csosn) : "0";
  venda_.adicionar(std::move(it), t, simples);
  // The last sale's outcome stays on the screen until the next sale begins.
  lblResultado.clear();
  totalizar();
  edtProduto.clear();
  edtCodigo.clear();
  edtQuantidade = "1";
  edtvalorunit.clear();
  edtPesEan.clear();
  foco = "edtProduto";
  changed();
  return Recusa::Nenhuma;
}

void FrmCadNFCeDados::lerCodigoDeBarras() {
  // A scanner's stray Enter (or the operator's) in the empty box: nothing to look up, nothing to say.
  if (platform::trim(edtPesEan).empty()) return;
  auto p = dm_.vendas().produtoPorEan(edtPesEan);
  if (!p) {
    ui_.message(kMsgProdutoNaoCadastrado);
    foco = "edtPesEan";
    selecionarTexto = true;
    return;
  }
  selecionarTexto = false;
  produtoAtual = std::move(p);
  mostrarProduto();
  // A scanner types the next code right after this one: the item goes in at once with the quantity
  // box's value (1, unless the operator typed another before scanning), whatever
  // "insereQuantidade" asks, and the keys stay in the bar-code box, so a second scan is never read
  // as a quantity. A quantity other than 1 is typed before the scan, or the product is chosen by
  // F3 and added with the add button once the quantity is typed.
  // A refused item leaves the focus on the box its message names; a refused product on its code,
  // selected, so the next scan replaces it.
  switch (incluirItem()) {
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

void FrmCadNFCeDados::confirmarProdutoAtual() {
  if (!vendaAberta) return;
  if (!produtoAtual) {
    ui_.message(kMsgProdutoNaoCadastrado);
    changed();
    return;
  }
  edtvalorunit = formatarPreco(produtoAtual->PRECO);
  adicionarItem();
}

// An empty box holds no product: the last one rung up is never added again by a stray Enter.
void FrmCadNFCeDados::confirmarCodigo() {
  if (!platform::trim(edtCodigo).empty()) confirmarProdutoAtual();
}

void FrmCadNFCeDados::confirmarProduto() {
  if (!platform::trim(edtProduto).empty()) confirmarProdutoAtual();
}

void FrmCadNFCeDados::pesquisarProduto() {
  WindowResult r = ui_.openWindow(janela::FrmPesProduto);
  if (r.accepted) {
    if (auto p = dm_.vendas().produtoAtivo(static_cast<int>(r.fields.integer("PRODUTO_ID", r.fields.integer("produto_id", -1))))) {
      produtoAtual = std::move(p);
      edtProduto = produtoAtual->DESCRICAO;
      mostrarProduto();
    }
  }
  foco = "edtProduto";
  changed();
}

void FrmCadNFCeDados::alterarItem() {
  if (somenteLeitura || dm_.memProdutos.vazio()) return;
  ItemNota& it = dm_.memProdutos.corrente();
  WindowArgs args{{"lblCaptionForm", it.descricao},
                  {"edtQtd", platform::formatFixed(it.quant_com, kCasasQuantidade, ',')},
                  {"edtDesconto", formatarPreco(venda_.descontoUnitario(it.nfe_produto_nota_id))},
                  {"edtValorUnit", formatarPreco(it.valor_unit_com)}};
  WindowResult r = ui_.openWindow(janela::FrmCadVendaTemp, args);
  if (!r.accepted) return;
  double q = 0, d = 0, p = 0;
  try {
    q = VendaPdv::lerQuantidade("Quantidade", r.fields.text("edtQtd"));
    d = platform::readOptionalNumberField("Desconto", r.fields.text("edtDesconto")).value_or(0);
    p = platform::readNumberField("Valor unitário", r.fields.text("edtValorUnit"));
  } catch (const platform::FieldError& e) {
    return ui_.error(e.what());
  }
  // The discount is taken off each unit whatever its sign, and never above the price, as on every
  // sale road (a line below zero is refused by the authority only after the sale is recorded).
  if (const auto motivo = regras_item::conferir(q, p, std::fabs(d) * q)) return ui_.message(*motivo, Ui::Icon::Warning);
  // The taxes of the line again, at the rates and codes the item was rung up with.
  venda_.alterarCorrente(q, d, p, porCSOSN());
  totalizar();
  changed();
}

void FrmCadNFCeDados::excluirItem() {
  if (somenteLeitura || venda_.vazia()) return;
  venda_.excluirCorrente();
  totalizar();
  changed();
}

void FrmCadNFCeDados::totalizar() {
  if (somenteLeitura) return;
  BusyCursor ampulheta(ui_);
  const VendaPdv::Totais t = venda_.totais();
  qtdItens = t.itens;
  const double q = t.quantidade;
  const Currency produtos = t.produtos, descontos = t.descontos, total = t.total, icms = t.icms, bc = t.bc,
                 pis = t.pis, cofins = t.cofins;
  // The products' value is the items' gross value and the discount theirs, so the note's value
  // is what the document carries and the receivable and the payments match the authorised total.
  setCampoNota("VALOR_PRODUTOS", produtos.toDouble());
  setCampoNota("VALOR_DESCONTO", descontos.toDouble());
  setCampoNota("VALOR_ICMS", icms.toDouble());
  setCampoNota("VALOR_PIS", pis.toDouble());
  setCampoNota("VALOR_COFINS", cofins.toDouble());
  // The ICMS base and value are the items' own, as the document declares them.
  setCampoNota("ICMS_BC", bc.toDouble());
  // The note's value and its invoice as every note reckons them (a sale at the till has no freight,
  // insurance or other expense, nor an invoice discount).
  const double valorNota = frontend::ValoresDaNota{produtos.toDouble(), descontos.toDouble()}.valorDaNota();
  setCampoNota("VALOR_NF", valorNota);
  frete.resize(2);
  frete.insert(frete.end(), {{"PESOL", q}, {"ESPECIE", "KG"}, {"PESOB", 0}, {"QTD_VOL", total.toDouble()}});
  fatura.resize(3);
  fatura.insert(fatura.end(), {{"VALOR_ORIG", valorNota}, {"VALOR_LIQ", valorNota}});
  edtTotal = total;
}

// --- Customer
// -----------------------------------------------------------------------------------

bool FrmCadNFCeDados::teclaAceitaNoCpf(char32_t tecla) { return (tecla >= U'0' && tecla <= U'9') || tecla == U'\b'; }

void FrmCadNFCeDados::identificarCliente() {
  if (somenteLeitura) return;
  const std::string t = edtCpf;
  if (t.empty()) return;
  const VendaPdv::Identificacao id = VendaPdv::identificarCliente(t);
  if (!id.valido) {
    if (!id.erroDoDocumento.empty()) ui_.error(id.erroDoDocumento);
    lblNomeCadastro.clear();
    ui_.message(id.recusa);
    selecionarTexto = true;
  } else {
    DmCadastro local(fctx.app.dmDb);
    DmCadastro& cad = fctx.app.dmCadastro ? *fctx.app.dmCadastro : local;
    if (auto pessoa = cad.qryConsultaCPFCNPJ(t)) {
      setCampoNota("CADASTRO_ID", static_cast<int>(pessoa->CADASTRO_ID));
      lblNomeCadastro = pessoa->NOME;
    } else {
      setCampoNota("CADASTRO_ID", dm_.vendas().inserirClienteCpf(t, fctx.app.clock.today()));
    }
  }
  changed();
}

void FrmCadNFCeDados::pesquisarCliente() {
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

void FrmCadNFCeDados::escolherTipoPagamento(int tipopagId) {
  auto& lista = dm_.listas().qryLookTipoPag;
  for (int i = 0; i < lista.rowCount(); ++i)
    if (lista.record(i).value("TIPOPAG_ID").toInt() == tipopagId) {
      tipoPagAtual = i;
      break;
    }
  changed();
}

int FrmCadNFCeDados::tipoPagSelecionado() const {
  if (tipoPagAtual < 0 || tipoPagAtual >= dm_.listas().qryLookTipoPag.rowCount()) return 0;
  return dm_.listas().qryLookTipoPag.record(tipoPagAtual).value("TIPOPAG_ID").toInt();
}

void FrmCadNFCeDados::abrirFormasDePagamento() {
  if (!vendaAberta) return;
  WindowArgs args{{"edtNumNota", lblNumNota},
                  {"EdtTotal", edtTotal.toFixed(2, ',')},
                  {"iddanota", std::to_string(chavePagamentos)},
                  {"Lookidtipopag", std::to_string(tipoPagSelecionado())}};
  // Whatever the split ended with, the clerk goes on in "Código" (the next scan, or F9).
  foco = caixaCodigo();
  try {
    ui_.openWindow(janela::FrmCadNfePagamento, args);
  } catch (...) {
    mostrarPagamentos();
    throw;
  }
  mostrarPagamentos();
}

void FrmCadNFCeDados::mostrarPagamentos() {
  ListasNfe& listas = dm_.listas();
  listas.abrir(listas.qryPesPagamento, std::string(ListasNfe::kQryPagamentosDaNota) + " order by pg.NFE_PAGAMENTO_ID",
               {vendaAberta ? chavePagamentos : idnfe});
  const QSqlQueryModel& pagamentos = listas.qryPesPagamento;
  const bool temPagamentos = pagamentos.rowCount() > 0;
  // Every payment of the split in the order entered, so the clerk sees at a glance that the sale
  // is split and how.
  std::vector<std::pair<std::string, double>> lidos;
  for (int i = 0; i < pagamentos.rowCount(); ++i)
    lidos.emplace_back(texto(pagamentos.record(i).value("DESCRICAO")), pagamentos.record(i).value("VALOR").toDouble());
  edtTipopag_varios = VendaPdv::textoDosPagamentos(lidos);
  edtTipopag_variosVisible = temPagamentos;
  edtTipoPagVisible = !temPagamentos;
  changed();
}

std::string FrmCadNFCeDados::textoPagamento() const {
  if (edtTipopag_variosVisible) return edtTipopag_varios;
  const auto& lista = dm_.listas().qryLookTipoPag;
  if (tipoPagAtual < 0 || tipoPagAtual >= lista.rowCount()) return {};
  return lista.record(tipoPagAtual).value("DESCRICAO").toString().toStdString();
}

void FrmCadNFCeDados::informarNumeroNota() {
  auto r = ui_.inputBox("NOVO", "NUMERO");
  lblNumNota = r ? *r : std::string();
  changed();
}

// --- Recording
// ----------------------------------------------------------------------------------

bool FrmCadNFCeDados::concluirVenda() {
  if (!vendaAberta || somenteLeitura) return false;
  // A sale without items would only be refused by the authority, after taking a number and
  // closing the window.
  if (venda_.vazia()) {
    ui_.message(kMsgSemProdutos);
    return false;
  }
  if (!fctx.app.CheckConect()) ui_.message(kMsgFalhaConexao, Ui::Icon::Warning);
  // The system's default printer is asked for only when the parameters name none.
  const std::string& configurada = fctx.app.dmDb.nomeimpressora;
  const auto impressora = platform::printers::receiptPrinter(
      configurada,
      platform::trim(configurada).empty() ? platform::printers::Printers::fromEnvironment().defaultPrinter()
                                          : std::string(),
      impressoraInstalada);
  if (!impressora.ready()) {
    ui_.message(impressora.refusal(kMsgNaoConectada), Ui::Icon::Warning);
    return false;
  }
  // A split made before the items changed no longer covers the sale; the
  // authority would refuse the note, so the operator splits again first. The split dialog's
  // closing always shows the split (mostrarPagamentos), and a new sale starts without one: only a
  // split shown on the screen can be under the window's key, so F9 asks for it only then.
  pagamentosNaChave_ = 0;
  if (edtTipopag_variosVisible) {
    const VendasNfce::SomaPagamentos pg = dm_.vendas().somaPagamentos(chavePagamentos);
    if (const auto difere = VendaPdv::conferirPagamentos(pg.quantidade, pg.soma, edtTotal)) {
      ui_.message(*difere);
      return false;
    }
    // Only a split found here is moved to the sale by the recording.
    pagamentosNaChave_ = pg.quantidade;
  }
  // The last sale's note may be authorised although nothing said so: ringing the goods again
  // as a new sale would issue a second note for them.
  {
    const std::vector<long long> novas = conferirVendasIncertas();
    if (!novas.empty()) {
      if (!confirmarPadraoNao(ui_, kPerguntaVendaIncerta)) return false;
      incertasConfirmadas_.insert(incertasConfirmadas_.end(), novas.begin(), novas.end());
    }
  }
  // Each item's product as it is recorded now (another station may have changed it since it was
  // rung up): one that cannot be sold stops F9 before the sale is recorded or numbered.
  if (const std::string recusa = frontend::recusaDosCadastros(dm_, dm_.memProdutos.linhas(), crtDaJanela());
      !recusa.empty()) {
    ui_.error(recusa);
    return false;
  }
  BusyCursor ampulheta(ui_);
  tempos = {};
  idGravado = 0;
  lblResultado.clear();
  {
    const auto inicio = std::chrono::steady_clock::now();
    try {
      registrarVenda();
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
  if (modalResult == ModalResult::None) {
    try {
      novaNFCe();
    } catch (const platform::db::DbError& e) {
      // The sale is recorded and its outcome told; only the next one could not be opened. Opened
      // again, the window starts a new sale, whose F9 settles one left uncertain.
      modalResult = ModalResult::Cancel;
      const auto* c = dynamic_cast<const platform::db::ConexaoNaoRefeita*>(&e);
      ui_.error(kMsgProximaVendaSemBanco + (c ? c->detalhes() : erros_banco::paraOperador(e.what())));
    }
  }
  return true;
}

void FrmCadNFCeDados::descartarVenda() {
  if (vendaAberta) apagarPagamentosPendentes();
  vendaAberta = false;
  venda_.limpar();
  nota.clear();
  frete.clear();
  fatura.clear();
}

bool FrmCadNFCeDados::podeFechar() {
  if (somenteLeitura || !vendaComItens()) return true;
  return confirmarPadraoNao(ui_, kPerguntaDescartar);
}
