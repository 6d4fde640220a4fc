#include "frontend/nfe/frm_cad_nfe_dados.h"

#include <QDate>

#include <cmath>
#include <stdexcept>

#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/regras_item.h"
#include "app/ui.h"
#include "fiscal/component/rules/icms_interestadual.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/vocabulary/validadores_campo.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/config/estacao_fiscal.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/finalidade_nota.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/dados/aliquota_interestadual.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/embarque_exportacao.h"
#include "frontend/dados/operacao_da_nota.h"
#include "frontend/dados/tributos_aproximados.h"
#include "frontend/dados/tributos_produto.h"
#include "frontend/dados/valor_item.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace {

std::string texto(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }
QVariant q(const std::string& s) { return QString::fromStdString(s); }
QVariant data(const platform::Date& d) { return QDate(d.year, d.month, d.day); }

constexpr auto aliquotaDoTexto = &NotaEmEdicao::aliquotaDoTexto;

}  // namespace

FrmCadNfeDados::FrmCadNfeDados(FiscalContext& fctx, Ui& ui)
    : fctx_(fctx), ui_(ui), dm_(fctx.dmNFE), modelo_(fctx.dmNFE.memProdutos) {
  conjuntos_.emplace(dm_.notas().conjuntosNota());
}

FrmCadNfeDados::~FrmCadNfeDados() = default;

std::vector<ItemNota>& FrmCadNfeDados::itens() { return modelo_.itensEditaveis(); }

void FrmCadNfeDados::setCampo(EditDataset& conjunto, const std::string& campo, const QVariant& valor) {
  if (conjunto.state() == EditDataset::Estado::Navegando) conjunto.edit();
  conjunto.setField(campo, valor);
}

// --- Opening ---------------------------------------------------------------------------------

void FrmCadNfeDados::FormActivate() {
  emit_nfe_id = 1;
  checkCertificado();
  if (vezactive != 0) return;
  vezactive = 1;
  if (novo == 0)
    novaNFE();
  else if (novo > 0)
    abrirNotaGravada();
  else
    novaNotaRedirecionada();
}

void FrmCadNfeDados::checkCertificado() {
  // A station without its certificate writes and saves notes all the same; its sends say what to
  // set up. Opening the window says nothing about a certificate it does not have.
  if (!frontend::problemaDaEstacao(fctx_.componentes.arquivoIni()).empty()) return;
  frontend::avisarVencimentoCertificado([&] { return componente().SSL_().CertDataVenc(); }, fctx_.app.dmDb,
                                        fctx_.app.clock, ui_);
}

void FrmCadNfeDados::novaNFE() {
  const platform::DateTime agora = fctx_.app.clock.now();
  Label14 = "Cliente";
  edtClienteVisivel = true;

  // The note's id, its freight's and its invoice's come from the database when the note is first
  // saved; its number is taken then too, under the issuer's lock (shown here only as information).
  nota().open();
  nota().insert();
  idnfe = 0;
  nota().setField("DATA_EMI", data(agora.date));
  nota().setField("DATA_SAIDA", data(agora.date));
  nota().setField("DATA_ENT", data(agora.date));
  nota().setField("MOD_FRETE", 0);
  nota().setField("IND_FINAL", 1);
  nota().setField("TIPO_EXTERIOR", static_cast<int>(frontend::Exterior::Exportacao));

  frete().open();
  frete().insert();

  fatura().open();
  fatura().insert();
  EdtVencimento = agora.date.addDays(5);

  modelo_.limpar();
  nota().setField("NFE_EMITENTE_ID", emit_nfe_id);
  if (!setNfeInfo()) return;
  numnfe = dm_.numeracao().GetNumNota(emit_nfe_id);
  nota().setField("NUMERO", numnfe);
  copiarPadroes(true);
  nota().setField("EMITIDA", q(textoDaSituacao(SituacaoNota::Gerada)));
  proporCfop();
  chaveAliquotas_ = chaveAliquotas();
  destinoCfop_ = destinoCfop();
}

std::optional<QSqlRecord> FrmCadNfeDados::emitente() const {
  return dm_.notas().emitenteDaNota(conjuntos_->nota.fieldByName("NFE_EMITENTE_ID").toInt());
}

bool FrmCadNfeDados::setNfeInfo() {
  nfeInfo_.reset();
  // The defaults are those of the window's issuer; any other issuer has none here.
  if (nota().fieldByName("NFE_EMITENTE_ID").toInt() == emit_nfe_id) nfeInfo_ = dm_.notas().padroesNfe(emit_nfe_id);
  if (nfeInfo_) return true;
  ui_.message(kMsgEmitenteInvalido, Ui::Icon::Warning);
  return false;
}

void FrmCadNfeDados::copiarPadroes(bool comImpressao) {
  const QSqlRecord& ni = *nfeInfo_;
  for (const char* c : {"NATOP", "MODELO", "SERIE", "TIPONF", "TIPOEMISSAO", "TIPOAMB", "FINNFE", "IND_PAG"})
    setCampo(nota(), c, ni.value(c));
  if (comImpressao) setCampo(nota(), "TIPOIMPRESSAO", ni.value("TIPOIMPRESSAO"));
  if (const auto e = emitente()) {
    setCampo(nota(), "UF", fiscal::UFtoCUF(texto(e->value("UF"))));
    setCampo(nota(), "CODIBGE", e->value("COD_CIDADE"));
    setCampo(nota(), "IA_INFCPL", e->value("INFO_COMP"));
  }
}

void FrmCadNfeDados::aoMudarEmitente() {
  if (recusarEmitida()) return;
  if (!setNfeInfo()) return;
  setCampo(nota(), "NUMERO", dm_.numeracao().GetNumNota(nota().fieldByName("NFE_EMITENTE_ID").toInt()));
  copiarPadroes(false);
  proporCfop();
  recalcularAliquotas();
}

std::string FrmCadNfeDados::ufDestinatario() const {
  const auto d = dm_.notas().destinatarioDaNota(conjuntos_->nota.fieldByName("CADASTRO_ID"));
  return d ? texto(d->value("UF_SIGLA")) : std::string();
}

bool FrmCadNfeDados::mesmoEstado() const {
  const auto e = emitente();
  return e && ufDestinatario() == texto(e->value("UF"));
}

void FrmCadNfeDados::proporCfop() {
  // The note's own direction, which starts as the issuer's default: an entry note chosen in the
  // window proposes an entry CFOP. The box shows what an item of a good without substitution takes.
  edfCfop = NotaEmEdicao::cfopDoItem(destinoCfop(), false);
  cfopProposto_ = edfCfop;
  cfopDigitado_ = false;
}

void FrmCadNfeDados::digitarCfop(const std::string& textoDigitado) {
  edfCfop = textoDigitado;
  cfopDigitado_ = true;
}

NotaEmEdicao::DestinoCfop FrmCadNfeDados::destinoCfop() const {
  const frontend::OperacaoIcms op = operacaoDaJanela().icms;
  NotaEmEdicao::DestinoCfop d;
  d.finalidade = conjuntos_->nota.fieldByName("FINNFE").toInt();
  d.direcao = conjuntos_->nota.fieldByName("TIPONF").toInt();
  // A foreign consumer at the counter buys within the issuer's state (operacaoDaNota).
  d.mesmoEstado = mesmoEstado() || (op.idDest == fiscal::doInterna && !op.ufDestinatario.empty() &&
                                    op.ufDestinatario == op.ufEmitente);
  d.idDest = op.idDest;
  d.naoContribuinte = op.indIEDest == fiscal::inNaoContribuinte;
  return d;
}

bool FrmCadNfeDados::substituicao(const ItemNota& i) const {
  if (!porCSOSN()) return i.icms_cst == fiscal::cst60;
  const auto csosn = platform::parseInt(platform::trim(i.icms_cson));
  return csosn && *csosn == fiscal::csosn500;
}

frontend::CamposDaOperacao FrmCadNfeDados::camposDaOperacao() const {
  const EditDataset& n = conjuntos_->nota;
  frontend::CamposDaOperacao c;
  if (const auto e = emitente()) c.emitente = {e->value("CRT").toInt(), texto(e->value("UF"))};
  c.tipoNF = n.fieldByName("TIPONF").toInt();
  c.finalidade = n.fieldByName("FINNFE").toInt();
  c.consumidorFinal = consumidorFinal();
  c.exterior = exterior();
  if (const auto r = dm_.notas().destinatarioDaNota(n.fieldByName("CADASTRO_ID")))
    c.destinatario = {r->value("TIPO_PESSOA").toInt(), texto(r->value("UF_SIGLA")), texto(r->value("INSCEST")),
                      texto(r->value("RG")), texto(r->value("NOME"))};
  return c;
}

frontend::OperacaoDaNota FrmCadNfeDados::operacaoDaJanela() const {
  return frontend::operacaoDaNota(camposDaOperacao());
}

std::string FrmCadNfeDados::chaveAliquotas() const {
  const EditDataset& n = conjuntos_->nota;
  return texto(n.fieldByName("CADASTRO_ID")) + "|" + texto(n.fieldByName("NFE_EMITENTE_ID")) + "|" +
         texto(n.fieldByName("TIPONF")) + "|" + texto(n.fieldByName("FINNFE")) + "|" +
         texto(n.fieldByName("TIPO_EXTERIOR"));
}

std::string FrmCadNfeDados::msgAliquotaAcimaInterestadual(double maxima) {
  return std::string(kLegendaAliquotaIcms) +
         ": numa saída para outro estado a alíquota é no máximo a interestadual (" +
         platform::formatFloat("#,##0.00", maxima) + " %).";
}

void FrmCadNfeDados::recalcularAliquotas() {
  const std::string chave = chaveAliquotas();
  if (chave == chaveAliquotas_) return;
  chaveAliquotas_ = chave;
  const NotaEmEdicao::DestinoCfop antes = destinoCfop_;
  destinoCfop_ = destinoCfop();
  if (modelo_.vazia()) return;
  const frontend::OperacaoDaNota op = operacaoDaJanela();
  const bool simples = frontend::declaraPorCSOSN(op.icms.crt);
  // An export's items are immune whatever their products; a note that stops being one (or becomes
  // one) takes each product's taxes again.
  const auto exporta = [](const NotaEmEdicao::DestinoCfop& d) { return d.idDest == fiscal::doExterior && d.direcao == 1; };
  const bool mudouExportacao = exporta(antes) != exporta(destinoCfop_);
  for (ItemNota& i : itens()) {
    // A CFOP the window gave the item follows the new destination; one the operator typed stays.
    const bool st = substituicao(i);
    const std::string cfopAntes = platform::trim(i.cfop);
    if (mudouExportacao && !tributosDoDestino(i, op)) continue;
    if (cfopAntes == NotaEmEdicao::cfopDoItem(antes, st)) i.cfop = NotaEmEdicao::cfopDoItem(destinoCfop_, substituicao(i));
    frontend::TributosProduto t;
    t.cst = i.icms_cst;
    t.CST = static_cast<fiscal::TpcnCSTIcms>(i.icms_cst);
    t.origem = i.icms_origem;
    t.pICMS = i.icms_aliquota;
    if (!simples && !frontend::interestadualNaOperacao(op.icms, t.CST)) {
      // Back to the product's own rate, read as "Inserir" reads it.
      if (const auto p = dm_.notas().produtoDaNota(i.produto_id)) {
        try {
          t.pICMS = frontend::lerTributosProduto(frontend::RegistroTributos::doProduto(*p), i.descricao, false).pICMS;
        } catch (const frontend::TributoInvalido& erro) {
          ui_.error(erro.what());
          continue;
        }
      }
    }
    i.icms_aliquota = frontend::aliquotaDaOperacao(t, op);
    NotaEmEdicao::recalcularItem(i, simples);
  }
  totalizarNota();
}

bool FrmCadNfeDados::tributosDoDestino(ItemNota& i, const frontend::OperacaoDaNota& op) {
  const bool simples = frontend::declaraPorCSOSN(op.icms.crt);
  const auto p = dm_.notas().produtoDaNota(i.produto_id);
  if (!p) return true;
  frontend::TributosProduto t;
  try {
    t = frontend::lerTributosProduto(frontend::RegistroTributos::doProduto(*p), i.descricao, simples);
  } catch (const frontend::TributoInvalido& erro) {
    ui_.error(erro.what());
    return false;
  }
  if (frontend::exportacao(op.icms)) frontend::tributosDeExportacao(t);
  NotaEmEdicao::Produto produto;
  produto.id = i.produto_id;
  const ItemNota novo = NotaEmEdicao::itemDoProduto(produto, t, simples, i.quant_com, i.valor_unit_com, 0, i.cfop);
  i.icms_origem = novo.icms_origem;
  i.icms_cst = novo.icms_cst;
  i.icms_cson = novo.icms_cson;
  i.icms_modbc = novo.icms_modbc;
  i.icms_aliquota = novo.icms_aliquota;
  i.icms_predbc = novo.icms_predbc;
  i.pis_cst = novo.pis_cst;
  i.pis_ppis = novo.pis_ppis;
  i.cofinsnt_cst = novo.cofinsnt_cst;
  i.cofins_pcofins = novo.cofins_pcofins;
  return true;
}

void FrmCadNfeDados::aoMudarDestinatario() {
  if (recusarEmitida()) return;
  // A recipient abroad: where the goods leave the country, unless the note names it already.
  const auto d = dm_.notas().destinatarioDaNota(nota().fieldByName("CADASTRO_ID"));
  if (d && d->value("TIPO_PESSOA").toInt() == 2 &&
      (texto(nota().fieldByName("EXPORTA_UF_SAIDA")).empty() || texto(nota().fieldByName("EXPORTA_LOCEXPORTA")).empty())) {
    const frontend::Embarque e = frontend::embarqueProposto(dm_.dmDb(), nota().fieldByName("NFE_EMITENTE_ID").toInt());
    if (texto(nota().fieldByName("EXPORTA_UF_SAIDA")).empty()) setCampo(nota(), "EXPORTA_UF_SAIDA", q(e.uf));
    if (texto(nota().fieldByName("EXPORTA_LOCEXPORTA")).empty()) setCampo(nota(), "EXPORTA_LOCEXPORTA", q(e.local));
  }
  proporCfop();
  recalcularAliquotas();
}

frontend::Exterior FrmCadNfeDados::exterior() const {
  return conjuntos_->nota.fieldByName("TIPO_EXTERIOR").toInt() == static_cast<int>(frontend::Exterior::Balcao)
             ? frontend::Exterior::Balcao
             : frontend::Exterior::Exportacao;
}

void FrmCadNfeDados::aoMudarExterior(frontend::Exterior e) {
  if (recusarEmitida()) return;
  setCampo(nota(), "TIPO_EXTERIOR", static_cast<int>(e));
  proporCfop();
  recalcularAliquotas();
}

bool FrmCadNfeDados::consumidorFinal() const {
  const QVariant v = conjuntos_->nota.fieldByName("IND_FINAL");
  return v.isNull() || v.toInt() != 0;
}

void FrmCadNfeDados::aoMudarConsumidorFinal(bool sim) {
  if (recusarEmitida()) return;
  setCampo(nota(), "IND_FINAL", sim ? 1 : 0);
  proporCfop();
}

std::optional<std::string> FrmCadNfeDados::natOpProposta(int finnfe, int tiponf) {
  switch (finnfe) {
    case kFinalidadeNormal: return std::string(tiponf == 1 ? kNatOpVenda : kNatOpCompra);
    case kFinalidadeDevolucao: return std::string(tiponf == 1 ? kNatOpDevolucaoCompra : kNatOpDevolucaoVenda);
    default: return std::nullopt;
  }
}

bool FrmCadNfeDados::pedeChaveReferenciada(int finnfe) { return finnfe >= kFinalidadeComplementar && finnfe <= kFinalidadeDevolucao; }

void FrmCadNfeDados::proporNatOp() {
  const auto proposta =
      natOpProposta(nota().fieldByName("FINNFE").toInt(), texto(nota().fieldByName("TIPONF")) == "1" ? 1 : 0);
  if (!proposta) return;
  const std::string atual = texto(nota().fieldByName("NATOP"));
  // "DEVOLUCAO DE MERCADORIA" is what earlier versions proposed for every return.
  const bool proposto = atual.empty() || atual == kNatOpVenda || atual == kNatOpCompra ||
                        atual == kNatOpDevolucaoVenda || atual == kNatOpDevolucaoCompra ||
                        atual == "DEVOLUCAO DE MERCADORIA" || (nfeInfo_ && atual == texto(nfeInfo_->value("NATOP")));
  if (proposto && atual != *proposta) setCampo(nota(), "NATOP", q(*proposta));
}

void FrmCadNfeDados::aoSairDirecao() {
  if (recusarEmitida()) return;
  Label14 = texto(nota().fieldByName("TIPONF")) == "1" ? "Cliente" : "Fornecedor";
  proporNatOp();
  edtClienteVisivel = true;
  proporCfop();
  recalcularAliquotas();
}

void FrmCadNfeDados::aoSairFinalidade() {
  if (recusarEmitida()) return;
  // A return from a recipient without state registration takes other rates than a purchase.
  proporNatOp();
  if (nota().fieldByName("FINNFE").toInt() != kFinalidadeDevolucao) {
    recalcularAliquotas();
    return;
  }
  // Goods going back are paid by nothing: the authority wants "Sem Pagamento" on a return (871).
  setCampo(nota(), "IND_PAG", kIndPagSemPagamento);
  proporCfop();
  recalcularAliquotas();
}

// --- Items -----------------------------------------------------------------------------------

bool FrmCadNfeDados::porCSOSN() const {
  const auto e = emitente();
  return frontend::declaraPorCSOSN(e ? e->value("CRT").toInt() : 1);
}

void FrmCadNfeDados::escolherProduto(int produtoId) {
  produtoSelecionado = produtoId;
  const auto p = produtoId > 0 ? dm_.notas().produtoAInserir(produtoId) : std::nullopt;
  const double preco = p ? p->value("PRECO").toDouble() : 0;
  edtValorUnit = preco > 0 ? preco : 0;
}

void FrmCadNfeDados::inserirItem() {
  if (recusarEmitida()) return;
  const auto p = dm_.notas().produtoAInserir(produtoSelecionado);
  if (!p) {
    ui_.message("Escolha o produto a inserir.", Ui::Icon::Warning);
    return;
  }
  const auto campo = [&](const char* c) { return texto(p->value(c)); };
  // On a return the goods come from the referenced note, at its values.
  const frontend::devolucao::Leitura& ref = notaReferenciada();
  if (!ref.recusa.empty()) {
    campoRecusado = kLegendaChaveReferenciada;
    ui_.error(ref.recusa);
    return;
  }
  if (ref.nota && !ref.nota->item(produtoSelecionado)) {
    ui_.error(frontend::devolucao::msgForaDaNota(campo("DESCRICAO"), ref.nota->numero));
    return;
  }
  const double qtd = edtQuant, u = edtValorUnit, d = edtDesconti;
  // The item limits of every sale road; the percentage itself is 0 to 100.
  const std::optional<std::string> recusa =
      d > 100 ? std::optional<std::string>(regras_item::kMsgDescontoItem) : regras_item::conferir(qtd, u, d / 100 * qtd * u);
  if (recusa) {
    campoRecusado = *recusa == regras_item::kMsgQtdZero || *recusa == regras_item::kMsgQtdLimite ? kLegendaQuant
                    : *recusa == regras_item::kMsgDescontoItem                                  ? kLegendaDesconto
                                                                                                  : kLegendaValorUnit;
    ui_.message(*recusa, Ui::Icon::Warning);
    return;
  }
  const std::string descricao = campo("DESCRICAO");
  // The product's tax record as its editor wrote it; a record that cannot be read, or a code the
  // NF-e cannot carry as the record stands, adds nothing.
  const bool simples = porCSOSN();
  if (const std::string r = NotaEmEdicao::codigoRecusado(campo("ICMS_CST"), nullptr, descricao, simples); !r.empty()) {
    ui_.message(r, Ui::Icon::Warning);
    return;
  }
  frontend::TributosProduto t;
  try {
    t = frontend::lerTributosProduto(frontend::RegistroTributos::doProduto(*p), descricao, simples);
  } catch (const frontend::TributoInvalido& erro) {
    ui_.error(erro.what());
    return;
  }
  if (const std::string r = NotaEmEdicao::codigoRecusado(campo("ICMS_CST"), &t, descricao, simples); !r.empty()) {
    ui_.message(r, Ui::Icon::Warning);
    return;
  }

  // An export's item is immune; within the state the product's own rate; across a border the
  // interstate rate.
  if (frontend::exportacao(operacaoDaJanela().icms)) frontend::tributosDeExportacao(t);
  t.pICMS = frontend::aliquotaDaOperacao(t, operacaoDaJanela());
  NotaEmEdicao::Produto produto{produtoSelecionado, descricao, campo("NCM"), campo("uCom"), campo("uTrib"),
                                campo("cProd"),     campo("cEAN"), campo("cEANTrib"), campo("infAdProd")};
  const bool st = simples ? t.CSOSN == fiscal::csosn500 : t.CST == fiscal::cst60;
  const std::string cfop = cfopDigitado() ? edfCfop : NotaEmEdicao::cfopDoItem(destinoCfop(), st);
  ItemNota item = NotaEmEdicao::itemDoProduto(produto, t, simples, qtd, u, d, cfop);
  item.nfe_dados_id = idnfe;
  modelo_.adicionar(std::move(item));
  if (ref.nota && !propondoItens_) precificarDevolucao();
  else totalizarNota();
  edtQuant = 0;
  edtValorUnit = 0;
}

void FrmCadNfeDados::inserirDigitado(const std::string& quant, const std::string& valorUnit,
                                     const std::string& desconto) {
  campoRecusado.clear();
  if (recusarEmitida()) return;
  double q = 0, u = 0, d = 0;
  try {
    q = platform::readNumberField(kLegendaQuant, quant);
    u = platform::readNumberField(kLegendaValorUnit, valorUnit);
    d = platform::readOptionalNumberField(kLegendaDesconto, desconto, platform::kPercent).value_or(0);
  } catch (const platform::FieldError& e) {
    campoRecusado = e.caption();
    ui_.error(e.what());
    return;
  }
  edtQuant = q;
  edtValorUnit = u;
  edtDesconti = d;
  inserirItem();
}

namespace {

// The note's number and date boxes typed as text, by caption.
enum class Leitura { Inteiro, Numero, Data };
struct CaixaDigitada {
  const char* legenda;
  const char* coluna;  // of the header row, or of the freight row when `frete`; null: a window value
  Leitura leitura;
  bool frete = false;
  // The whole numbers a box takes: a note's number has nine digits; counts are small.
  int64_t minimo = 0, maximo = 9999;
  bool fatura = false;  // a column of the invoice row
};
const CaixaDigitada kCaixas[] = {
    {"Número", "NUMERO", Leitura::Inteiro, false, 1, 999999999},
    {"Entrada", "DATA_ENT", Leitura::Data},
    {"Data", "DATA_CONTIG", Leitura::Data},  // the contingency's date, may be left empty
    {"Base ICMS", "ICMS_BC", Leitura::Numero},
    {"Valor ICMS", "VALOR_ICMS", Leitura::Numero},
    {"Base ICMS ST", "ICMS_BCST", Leitura::Numero},
    {"Valor ICMS ST", "VALOR_ICMSST", Leitura::Numero},
    {"Desconto", "VALOR_DESCONTO", Leitura::Numero},
    {"Seguro", "VALOR_SEGURO", Leitura::Numero},
    {"Produtos", "VALOR_PRODUTOS", Leitura::Numero},
    {"COFINS", "VALOR_COFINS", Leitura::Numero},
    {"PIS", "VALOR_PIS", Leitura::Numero},
    {"IPI", "VALOR_IPI", Leitura::Numero},
    {"II", "VALOR_II", Leitura::Numero},
    {"Outros", "VALOR_OUTRO", Leitura::Numero},
    {"Total da Nota", "VALOR_NF", Leitura::Numero},
    {"Valor do Frete", "VALOR_FRETE", Leitura::Numero},
    {FrmCadNfeDados::kLegendaDescontoFatura, "DESCONTO", Leitura::Numero, false, 0, 9999, true},
    {"Quantidade", "QTD_VOL", Leitura::Inteiro, true},
    {"Peso Líquido", "PESOL", Leitura::Numero, true},
    {"Peso Bruto", "PESOB", Leitura::Numero, true},
    // A note is sold in 1 to 120 instalments (the layout's limit).
    {"Parcelas", nullptr, Leitura::Inteiro, false, 1, 120},
    {"1º Vencimento", nullptr, Leitura::Data},
    {"Incremento a cada", nullptr, Leitura::Inteiro},
};

const CaixaDigitada* caixaDigitada(const std::string& legenda) {
  for (const CaixaDigitada& c : kCaixas)
    if (legenda == c.legenda) return &c;
  return nullptr;
}

}  // namespace

void FrmCadNfeDados::digitar(const std::string& legenda, const std::string& textoDigitado) {
  if (!caixaDigitada(legenda)) throw std::invalid_argument("A janela não tem a caixa \"" + legenda + "\".");
  if (recusarEmitida()) return;
  const auto guardar = [&] {
    for (auto& [l, t] : digitados_)
      if (l == legenda) {
        t = textoDigitado;
        return;
      }
    digitados_.emplace_back(legenda, textoDigitado);
  };
  guardar();
  // The note's value and its invoice follow the expenses and the invoice's discount as they are typed.
  for (const char* l : {"Valor do Frete", "Seguro", "Outros", kLegendaDescontoFatura})
    if (legenda == l) faturarValorDaNota(totaisDaJanela().valorDaNota());
}

const std::string* FrmCadNfeDados::digitado(const std::string& legenda) const {
  for (const auto& [l, t] : digitados_)
    if (l == legenda) return &t;
  return nullptr;
}

double FrmCadNfeDados::valorDaNota(const std::string& legenda) {
  if (const std::string* t = digitado(legenda)) {
    try {
      return platform::readOptionalNumberField(legenda, *t, platform::kPositiveAmount).value_or(0);
    } catch (const platform::FieldError&) {
      // The save refuses the box; until then the figures stand on the stored value.
    }
  }
  const CaixaDigitada& c = *caixaDigitada(legenda);
  return (c.fatura ? fatura() : nota()).fieldByName(c.coluna).toDouble();
}

bool FrmCadNfeDados::lerDigitados() {
  campoRecusado.clear();
  // Everything is read before anything is taken, so a refusal leaves the rows as they were.
  std::vector<std::pair<const CaixaDigitada*, QVariant>> lidos;
  try {
    for (const auto& [legenda, t] : digitados_) {
      const CaixaDigitada& c = *caixaDigitada(legenda);
      QVariant v;
      if (c.leitura == Leitura::Data) {
        if (const auto d = platform::readOptionalDateField(c.legenda, t)) v = QDate(d->year, d->month, d->day);
        else if (!c.coluna) throw platform::FieldError(c.legenda, platform::invalidDateMessage(c.legenda, t));
      } else if (c.leitura == Leitura::Inteiro) {
        v = QVariant::fromValue(platform::readIntegerField(c.legenda, t, c.minimo, c.maximo));
      } else {
        v = platform::readOptionalNumberField(c.legenda, t, platform::kPositiveAmount).value_or(0);
      }
      lidos.emplace_back(&c, v);
    }
  } catch (const platform::FieldError& e) {
    campoRecusado = e.caption();
    ui_.error(e.what());
    return false;
  }
  for (const auto& [c, v] : lidos) {
    if (c->coluna) {
      setCampo(c->frete ? frete() : (c->fatura ? fatura() : nota()), c->coluna, v);
    } else if (std::string(c->legenda) == "Parcelas") {
      edtParcelas = v.toInt();
    } else if (std::string(c->legenda) == "Incremento a cada") {
      edtInc = v.toInt();
    } else {
      const QDate d = v.toDate();
      EdtVencimento = platform::Date(d.year(), d.month(), d.day());
    }
  }
  digitados_.clear();
  return true;
}

void FrmCadNfeDados::aoTeclarNosItens(char key) {
  if (key != 13 || modelo_.vazia() || recusarEmitida()) return;
  ItemNota& i = modelo_.corrente();
  i.quant_tribut = i.quant_com;
  i.valor_und_tribut = i.valor_unit_com;
  NotaEmEdicao::recalcularItem(i, porCSOSN());
  // A return's quantity changed: its discount and shares follow in proportion.
  if (notaReferenciada().nota) precificarDevolucao();
  else totalizarNota();
}

void FrmCadNfeDados::excluirItem() {
  if (recusarEmitida()) return;
  if (modelo_.vazia()) return;
  modelo_.removerCorrente();
  if (notaReferenciada().nota) precificarDevolucao();
  else totalizarNota();
}

void FrmCadNfeDados::aoMudarPagina(int novaPagina) {
  pagina = novaPagina;
  if (novaPagina != 1) return;
  if (!modelo_.vazia()) {
    lblMercadoria = modelo_.corrente().descricao;
    return;
  }
  ui_.message(kMsgSemProdutos);
  pagina = 0;
}

void FrmCadNfeDados::aoSairAliquotaIcms() {
  if (recusarEmitida()) return;
  if (modelo_.vazia()) return;
  NotaEmEdicao::recalcularIcmsPelaAliquota(modelo_.corrente());
  totalizarNota();
}

void FrmCadNfeDados::aoSairAliquotaPis() {
  if (recusarEmitida()) return;
  if (modelo_.vazia()) return;
  NotaEmEdicao::recalcularContribuicoes(modelo_.corrente(), porCSOSN());
  totalizarNota();
}

void FrmCadNfeDados::aoSairAliquotaCofins() {
  if (recusarEmitida()) return;
  if (modelo_.vazia()) return;
  NotaEmEdicao::recalcularContribuicoes(modelo_.corrente(), porCSOSN());
  totalizarNota();
}

bool FrmCadNfeDados::aliquotaDoItem(const std::string& legenda) {
  return legenda == kLegendaAliquotaIcms || legenda == kLegendaAliquotaPis || legenda == kLegendaAliquotaCofins;
}

void FrmCadNfeDados::lerAliquota(const std::string& legenda, const std::string& textoDigitado) {
  if (!aliquotaDoItem(legenda)) throw std::invalid_argument("A janela não tem a caixa \"" + legenda + "\".");
  if (modelo_.vazia() || recusarEmitida()) return;
  // Read whole before the item takes it: a refused text leaves the item as it was.
  const double v = platform::roundHalfAway(aliquotaDoTexto(legenda.c_str(), textoDigitado), 4);
  ItemNota& i = modelo_.corrente();
  if (legenda == kLegendaAliquotaIcms) {
    // Above the law's rate the note would be refused (693); the share stays computed from the law's.
    if (const auto maxima = frontend::aliquotaMaximaDigitada(operacaoDaJanela(), i.icms_cst, i.icms_origem);
        maxima && v > *maxima)
      throw platform::FieldError(kLegendaAliquotaIcms, msgAliquotaAcimaInterestadual(*maxima));
    i.icms_aliquota = v;
  } else if (legenda == kLegendaAliquotaPis) {
    i.pis_ppis = v;
  } else {
    i.cofins_pcofins = v;
  }
}

void FrmCadNfeDados::sairAliquota(const std::string& legenda) {
  if (legenda == kLegendaAliquotaIcms)
    aoSairAliquotaIcms();
  else if (legenda == kLegendaAliquotaPis)
    aoSairAliquotaPis();
  else if (legenda == kLegendaAliquotaCofins)
    aoSairAliquotaCofins();
}

bool FrmCadNfeDados::digitarAliquota(const std::string& legenda, const std::string& textoDigitado) {
  campoRecusado.clear();
  if (recusarEmitida()) return false;
  try {
    lerAliquota(legenda, textoDigitado);
  } catch (const platform::FieldError& e) {
    campoRecusado = e.caption();
    ui_.error(e.what());
    return false;
  }
  sairAliquota(legenda);
  return true;
}

// The rate of situation "01": the item's saved rate when it was saved, else its product's, read as
// the product's tax record is read everywhere (throws frontend::TributoInvalido).
double FrmCadNfeDados::taxaDoProduto(const ItemNota& i, bool pis) {
  if (const auto gravada = dm_.notas().aliquotaGravada(i.nfe_produto_nota_id, pis ? "PIS_ALIQUOTA" : "COFINS_ALIQUOTA"))
    return *gravada;
  const auto p = dm_.notas().produtoDaNota(i.produto_id);
  if (!p) return 0;
  const frontend::TributosProduto t =
      frontend::lerTributosProduto(frontend::RegistroTributos::doProduto(*p), i.descricao, true);
  return pis ? t.pPIS : t.pCOFINS;
}

namespace {
// The situations that charge the contribution at a rate (PISAliq/COFINSAliq).
bool cobraPorAliquota(const std::string& situacao) { return situacao == "01" || situacao == "02"; }
}  // namespace

void FrmCadNfeDados::aoMudarSituacaoPis(const std::string& situacao) {
  if (recusarEmitida()) return;
  if (modelo_.vazia()) return;
  ItemNota& i = modelo_.corrente();
  if (cobraPorAliquota(situacao)) {
    try {
      i.pis_ppis = taxaDoProduto(i, true);
    } catch (const frontend::TributoInvalido& erro) {
      ui_.error(erro.what());
      return;
    }
  }
  i.pis_cst = situacao;
  // The situation's group: 01 and 99 over the net value, the others without values.
  NotaEmEdicao::recalcularContribuicoes(i, porCSOSN());
  totalizarNota();
}

void FrmCadNfeDados::aoMudarSituacaoCofins(const std::string& situacao) {
  if (recusarEmitida()) return;
  if (modelo_.vazia()) return;
  ItemNota& i = modelo_.corrente();
  if (cobraPorAliquota(situacao)) {
    try {
      i.cofins_pcofins = taxaDoProduto(i, false);
    } catch (const frontend::TributoInvalido& erro) {
      ui_.error(erro.what());
      return;
    }
  }
  i.cofinsnt_cst = situacao;
  NotaEmEdicao::recalcularContribuicoes(i, porCSOSN());
  totalizarNota();
}

frontend::impostos::Mostrado FrmCadNfeDados::mostradoNaLista(frontend::impostos::Lista l) const {
  using frontend::impostos::Lista;
  const int atual = dm_.memProdutos.atual();
  const std::vector<ItemNota>& itens = modelo_.itens();
  if (atual < 0 || atual >= static_cast<int>(itens.size())) return {};
  const ItemNota& i = itens[static_cast<size_t>(atual)];
  switch (l) {
    case Lista::CST: return frontend::impostos::mostrar(l, std::to_string(i.icms_cst));
    case Lista::CSOSN: return frontend::impostos::mostrar(l, i.icms_cson);
    case Lista::Origem: return frontend::impostos::mostrar(l, std::to_string(i.icms_origem));
    case Lista::PIS: return frontend::impostos::mostrar(l, i.pis_cst);
    case Lista::COFINS: return frontend::impostos::mostrar(l, i.cofinsnt_cst);
  }
  return {};
}

void FrmCadNfeDados::escolherNaLista(frontend::impostos::Lista l, int indice) {
  using frontend::impostos::Lista;
  if (recusarEmitida()) return;
  if (modelo_.vazia()) return;
  const auto& entradas = frontend::impostos::entradas(l);
  if (indice < 0 || indice >= static_cast<int>(entradas.size())) return;
  const codigos_fiscais::Codigo& c = *entradas[static_cast<size_t>(indice)];
  ItemNota& i = modelo_.corrente();
  switch (l) {
    case Lista::CST:
    case Lista::CSOSN:
      if (l == Lista::CST)
        i.icms_cst = c.ordinal;
      else
        i.icms_cson = std::to_string(c.ordinal);
      // The CFOP follows the code as it does at "Inserir", unless the operator typed one.
      if (!cfopDigitado()) i.cfop = NotaEmEdicao::cfopDoItem(destinoCfop(), substituicao(i));
      NotaEmEdicao::recalcularItem(i, porCSOSN());
      totalizarNota();
      return;
    case Lista::Origem:
      i.icms_origem = c.ordinal;
      return;
    case Lista::PIS:
      aoMudarSituacaoPis(std::string(c.codigo));
      return;
    case Lista::COFINS:
      aoMudarSituacaoCofins(std::string(c.codigo));
      return;
  }
}

void FrmCadNfeDados::aoMudarTransportadora() {
  if (recusarEmitida()) return;
  if (!transportadoraSelecionada) return;
  setCampo(frete(), "TRANSPORTADORA_ID", *transportadoraSelecionada);
  const auto t = dm_.notas().veiculoDaTransportadora(*transportadoraSelecionada);
  if (!t) return;
  setCampo(frete(), "VEI_PLACA_NFE", t->value(0));
  setCampo(frete(), "VEI_UF_NFE", t->value(1));
  setCampo(frete(), "VEI_RNTC_NFE", t->value(2));
}

void FrmCadNfeDados::aoSairAliquotaFrete() {
  if (recusarEmitida()) return;
  if (edtBaseFrete > 0 && edtAliquotafrete > 0)
    setCampo(frete(), "VICMSRET",
             frete().fieldByName("PICMSRET").toDouble() * frete().fieldByName("VBCRET").toDouble() / 100);
  totalizarNota();
}

// --- Totals and instalments ------------------------------------------------------------------

void FrmCadNfeDados::totalizarNota() {
  if (recusarEmitida()) return;
  ui_.setBusy(true);
  const NotaEmEdicao::Totais t = totaisDaJanela();
  setCampo(nota(), "VALOR_PRODUTOS", t.produtos);
  setCampo(nota(), "VALOR_ICMS", t.icms);
  setCampo(nota(), "VALOR_PIS", t.pis);
  setCampo(nota(), "VALOR_COFINS", t.cofins);
  setCampo(nota(), "VALOR_DESCONTO", t.desconto);
  // The base is the items' bases, as the document's total is: the products' value would count the
  // exempt items too.
  setCampo(nota(), "ICMS_BC", t.baseIcms);
  if (frete().active() && !frete().isEmpty()) {
    setCampo(frete(), "PESOL", 0.0);
    setCampo(frete(), "PESOB", 0.0);
    setCampo(frete(), "ESPECIE", q(modelo_.especie()));
    setCampo(frete(), "QTD_VOL", 1);
  }
  faturarValorDaNota(t.valorDaNota());
  ui_.setBusy(false);
}

NotaEmEdicao::Totais FrmCadNfeDados::totaisDaJanela() {
  return modelo_.totais({valorDaNota("Valor do Frete"), valorDaNota("Seguro"), valorDaNota("Outros")});
}

void FrmCadNfeDados::faturarValorDaNota(double valorNota) {
  // The note's whole value is what the buyer owes: the invoice bills it, and its instalments add up
  // to it less the invoice's own discount.
  setCampo(nota(), "VALOR_NF", valorNota);
  if (!fatura().active() || fatura().isEmpty()) return;
  setCampo(fatura(), "VALOR_ORIG", valorNota);
  const double desconto = frontend::centavos(valorDaNota(kLegendaDescontoFatura));
  setCampo(fatura(), "DESCONTO", desconto);
  setCampo(fatura(), "VALOR_LIQ", frontend::centavos(valorNota - desconto));
}

bool FrmCadNfeDados::faturarNaGravacao() {
  const double valorNota = totaisDaJanela().valorDaNota();
  faturarValorDaNota(valorNota);
  if (!fatura().active() || fatura().isEmpty()) return true;
  const double desconto = frontend::centavos(fatura().fieldByName("DESCONTO").toDouble());
  if (std::llround(desconto * 100) <= std::llround(valorNota * 100)) return true;
  campoRecusado = kLegendaDescontoFatura;
  ui_.error(msgDescontoFaturaAcima(desconto, valorNota));
  return false;
}

std::string FrmCadNfeDados::msgDescontoFaturaAcima(double desconto, double valorNota) {
  return std::string(kLegendaDescontoFatura) + ": o desconto de R$ " + platform::formatFloat("#,##0.00", desconto) +
         " é maior que o valor da nota (R$ " + platform::formatFloat("#,##0.00", valorNota) +
         "). A nota não foi gravada.";
}

FrmCadNfeDados::PartilhaDaNota FrmCadNfeDados::partilha() {
  PartilhaDaNota r;
  const std::vector<ItemNota>& itens = modelo_.itens();
  r.itens.resize(itens.size());
  if (somenteLeitura_) {
    for (size_t k = 0; k < itens.size(); ++k) {
      const auto d = partilhaDeclarada_.find(itens[k].nfe_produto_nota_id);
      if (d == partilhaDeclarada_.end()) continue;
      r.itens[k].vICMSUFDest = d->second.first;
      r.itens[k].vFCPUFDest = d->second.second;
    }
  } else if (!itens.empty()) {
    const frontend::OperacaoIcms op = operacaoDaJanela().icms;
    std::vector<frontend::ItemDaPartilha> linhas;
    bool devida = false;
    for (const ItemNota& i : itens) {
      const auto cst = static_cast<fiscal::TpcnCSTIcms>(i.icms_cst);
      devida = devida || frontend::partilhaDevida(op, cst);
      linhas.push_back({frontend::valorDaLinha(i), cst, i.icms_origem});
    }
    const auto uf = devida ? frontend::aliquotaDaUF(dm_.dmDb(), op.ufDestinatario) : std::nullopt;
    if (uf && uf->interna > 0)
      r.itens = frontend::partilhaDaNota(op, linhas, valorDaNota("Valor do Frete"), valorDaNota("Seguro"),
                                         valorDaNota("Outros"), uf->interna, uf->fcp);
  }
  for (const frontend::PartilhaItem& p : r.itens) {
    r.icms = frontend::centavos(r.icms + p.vICMSUFDest);
    r.fcp = frontend::centavos(r.fcp + p.vFCPUFDest);
  }
  return r;
}

platform::Date FrmCadNfeDados::data_vencimento(int i) const {
  return NotaEmEdicao::vencimento(i, EdtVencimento, edtInc, edtTempo);
}

std::vector<double> FrmCadNfeDados::parcelas(int n, double valor) { return NotaEmEdicao::parcelas(n, valor); }

// --- Saving ----------------------------------------------------------------------------------

bool FrmCadNfeDados::conferirInscricaoDestinatario() {
  const auto r = dm_.notas().destinatarioDaNota(conjuntos_->nota.fieldByName("CADASTRO_ID"));
  if (!r) return true;
  frontend::InscricaoDestinatario inscricao;
  try {
    inscricao = frontend::inscricaoDestinatario(r->value("TIPO_PESSOA").toInt(), texto(r->value("INSCEST")),
                                                texto(r->value("RG")), texto(r->value("UF_SIGLA")),
                                                texto(r->value("NOME")));
  } catch (const std::runtime_error& e) {
    ui_.error(e.what());
    return false;
  }
  // A state that does not take a recipient exempt from registration refuses the note (805).
  const std::string uf = texto(r->value("UF_SIGLA"));
  if (inscricao.indIEDest == fiscal::inIsento && !frontend::ufAceitaIsento(uf)) {
    ui_.error(frontend::msgIsentoRecusado(texto(r->value("NOME")), uf));
    return false;
  }
  // Whoever has no state registration buys as a final consumer (the authority refuses otherwise, 696);
  // a buyer abroad is outside that rule and keeps the operator's choice.
  if (inscricao.indIEDest == fiscal::inNaoContribuinte && texto(r->value("UF_SIGLA")) != "EX" && !consumidorFinal()) {
    ui_.error(kMsgConsumidorFinal);
    return false;
  }
  return true;
}

bool FrmCadNfeDados::conferirEmbarque() {
  if (!frontend::exportacao(operacaoDaJanela().icms)) return true;
  const std::string uf = platform::upper(platform::trim(texto(nota().fieldByName("EXPORTA_UF_SAIDA"))));
  if (!fiscal::ValidarUF(uf) || uf == "EX") {
    campoRecusado = frontend::kLegendaUfEmbarque;
    ui_.error(frontend::kMsgUfEmbarqueInvalida);
    return false;
  }
  if (platform::trim(texto(nota().fieldByName("EXPORTA_LOCEXPORTA"))).empty()) {
    campoRecusado = frontend::kLegendaLocalEmbarque;
    ui_.error(frontend::kMsgSemLocalEmbarque);
    return false;
  }
  return true;
}

bool FrmCadNfeDados::conferirDuplicatas() {
  // A saved note keeps the instalments it has while they still add up to the invoice's net value;
  // once its value changed, they are made again by ticking the box.
  if (!cbDuplicatas) return !(gravada_ || novo > 0) || conferirDuplicatasGuardadas();
  try {
    platform::readIntegerField(kLegendaParcelas, std::to_string(edtParcelas), 1, 120);
  } catch (const platform::FieldError& e) {
    campoRecusado = e.caption();
    ui_.error(e.what());
    return false;
  }
  const platform::Date emissao = fctx_.app.clock.today();
  const std::vector<NotaEmEdicao::Parcela> parcelas =
      NotaEmEdicao::duplicatas(edtParcelas, 1, EdtVencimento, edtInc, edtTempo);
  for (size_t k = 0; k < parcelas.size(); ++k) {
    const platform::Date& v = parcelas[k].vencimento;
    if (!v.isNull() && !(v < emissao)) continue;
    campoRecusado = kLegendaVencimento;
    ui_.error(msgVencimentoAnterior(static_cast<int>(k) + 1, v, emissao));
    return false;
  }
  return true;
}

bool FrmCadNfeDados::conferirDuplicatasGuardadas() {
  if (!fatura().active() || fatura().isEmpty() || fatura().state() == EditDataset::Estado::Inserindo) return true;
  const auto guardadas = dm_.notas().duplicatasGuardadas(fatura().fieldByName("NFE_FATURA_ID").toLongLong());
  if (guardadas.empty()) return true;
  long long soma = 0;
  for (const auto& d : guardadas) soma += std::llround(d.valor * 100);
  const long long liquido = std::llround(fatura().fieldByName("VALOR_LIQ").toDouble() * 100);
  if (soma == liquido) return true;
  campoRecusado = kLegendaGerarDuplicatas;
  ui_.error(msgDuplicatasNaoSomam(soma / 100.0, liquido / 100.0));
  return false;
}

std::string FrmCadNfeDados::msgDuplicatasNaoSomam(double soma, double liquido) {
  return std::string(kLegendaGerarDuplicatas) + ": as parcelas gravadas somam R$ " + platform::formatFloat("#,##0.00", soma) +
         " e o valor líquido da fatura é R$ " + platform::formatFloat("#,##0.00", liquido) + ". Marque \"" +
         kLegendaGerarDuplicatas + "\" para refazê-las. A nota não foi gravada.";
}

std::string FrmCadNfeDados::msgVencimentoAnterior(int parcela, const platform::Date& vencimento,
                                                  const platform::Date& emissao) {
  const std::string quando = vencimento.isNull() ? std::string("sem data") : "em " + platform::formatDate(vencimento);
  return std::string(kLegendaVencimento) + ": a parcela " + std::to_string(parcela) + " vence " + quando +
         ", antes da emissão da nota (" + platform::formatDate(emissao) + "). A nota não foi gravada.";
}

void FrmCadNfeDados::aoMarcarDuplicatas(bool marcado) {
  if (recusarEmitida()) return;
  cbDuplicatas = marcado;
  // Instalments are a sale on credit: a note still paid "Dinheiro" proposes "Duplicata Mercantil".
  if (marcado && nota().fieldByName("IND_PAG").toInt() == kIndPagDinheiro)
    setCampo(nota(), "IND_PAG", kIndPagDuplicataMercantil);
}

bool FrmCadNfeDados::conferirChaveReferenciada() {
  if (nota().fieldByName("FINNFE").toInt() != kFinalidadeDevolucao) return true;
  // The key as typed, with or without the spaces of its printed form.
  const std::string chave = platform::onlyDigits(texto(nota().fieldByName("CH_NFE_REF")));
  const std::string modelo = chave.size() == 44 ? fiscal::ExtrairModeloChaveAcesso(chave) : std::string();
  if (chave.size() != 44 || !fiscal::ValidarChave(chave) || (modelo != "55" && modelo != "65")) {
    campoRecusado = kLegendaChaveReferenciada;
    ui_.error(kMsgChaveDevolvida);
    return false;
  }
  if (texto(nota().fieldByName("CH_NFE_REF")) != chave) setCampo(nota(), "CH_NFE_REF", q(chave));
  return true;
}

bool FrmCadNfeDados::devolucao() const { return conjuntos_->nota.fieldByName("FINNFE").toInt() == kFinalidadeDevolucao; }

const frontend::devolucao::Leitura& FrmCadNfeDados::notaReferenciada(bool lerDeNovo) {
  static const frontend::devolucao::Leitura nenhuma;
  const std::string chave = platform::onlyDigits(texto(nota().fieldByName("CH_NFE_REF")));
  if (!devolucao() || chave.size() != 44) {
    referenciada_.reset();
    chaveReferenciada_.clear();
    return nenhuma;
  }
  frontend::devolucao::Devolucao d;
  d.tipoNF = nota().fieldByName("TIPONF").toInt();
  d.chave = chave;
  d.emitente = nota().fieldByName("NFE_EMITENTE_ID").toInt();
  d.pessoa = nota().fieldByName("CADASTRO_ID").toLongLong();
  d.idnfe = gravada_ || novo > 0 ? idnfe : 0;
  const std::string marca = chave + "|" + std::to_string(d.tipoNF) + "|" + std::to_string(d.emitente) + "|" +
                            std::to_string(d.pessoa) + "|" + std::to_string(d.idnfe);
  if (lerDeNovo || !referenciada_ || marca != chaveReferenciada_) {
    referenciada_ = frontend::devolucao::lerNotaReferenciada(fctx_.app.dmDb, d);
    chaveReferenciada_ = marca;
  }
  return *referenciada_;
}

void FrmCadNfeDados::precificarDevolucao() {
  if (!referenciada_ || !referenciada_->nota) return;
  const frontend::devolucao::NotaReferenciada& n = *referenciada_->nota;
  const bool simples = porCSOSN();
  frontend::devolucao::precificar(n, itens(), simples);
  // What the items' CFOPs and rates follow, read once for the whole grid.
  const frontend::OperacaoDaNota op = operacaoDaJanela();
  const NotaEmEdicao::DestinoCfop destino = destinoCfop();
  const bool cfopDaJanela = !cfopDigitado();
  for (ItemNota& i : itens()) {
    if (!n.item(i.produto_id)) continue;
    // Goods leaving for another state go at most at the interstate rate (the authority refuses more,
    // 693), whatever the entry they came in on declared.
    if (const auto maxima = frontend::aliquotaMaximaDigitada(op, i.icms_cst, i.icms_origem);
        maxima && i.icms_aliquota > *maxima)
      i.icms_aliquota = *maxima;
    // The sale's code may put the goods under another CFOP than the product's code now would.
    if (cfopDaJanela) {
      const auto csosn = platform::parseInt(platform::trim(i.icms_cson));
      const bool st = simples ? csosn && *csosn == fiscal::csosn500 : i.icms_cst == fiscal::cst60;
      i.cfop = NotaEmEdicao::cfopDoItem(destino, st);
    }
    NotaEmEdicao::recalcularItem(i, simples);
  }
  const frontend::devolucao::Despesas d = frontend::devolucao::despesas(n, modelo_.itens());
  setCampo(nota(), "VALOR_FRETE", d.frete);
  setCampo(nota(), "VALOR_SEGURO", d.seguro);
  setCampo(nota(), "VALOR_OUTRO", d.outro);
  totalizarNota();
}

void FrmCadNfeDados::aoSairChaveReferenciada() {
  campoRecusado.clear();
  if (recusarEmitida() || !devolucao()) return;
  const frontend::devolucao::Leitura& l = notaReferenciada(true);
  if (!l.recusa.empty()) {
    campoRecusado = kLegendaChaveReferenciada;
    ui_.error(l.recusa);
    return;
  }
  if (!l.nota) return;
  if (modelo_.vazia()) {
    // Every product left on the note, added as "Inserir" adds it (its record read, its CFOP given);
    // the prices are the note's once they are all in.
    const frontend::devolucao::NotaReferenciada n = *l.nota;
    propondoItens_ = true;
    const int antes = produtoSelecionado;
    for (const frontend::devolucao::ItemReferenciado& i : n.itens) {
      if (!(i.restante() > 0)) continue;
      produtoSelecionado = i.produto;
      edtQuant = i.restante();
      edtValorUnit = i.valorUnit > 0 ? i.valorUnit : 0.01;
      edtDesconti = 0;
      inserirItem();
    }
    propondoItens_ = false;
    produtoSelecionado = antes;
  }
  precificarDevolucao();
}

bool FrmCadNfeDados::conferirDevolucao() {
  if (!devolucao()) return true;
  const frontend::devolucao::Leitura& l = notaReferenciada(true);
  if (!l.recusa.empty()) {
    campoRecusado = kLegendaChaveReferenciada;
    ui_.error(l.recusa);
    return false;
  }
  if (!l.nota) return true;
  if (const std::string r = frontend::devolucao::conferirItens(*l.nota, modelo_.itens()); !r.empty()) {
    ui_.error(r);
    return false;
  }
  precificarDevolucao();
  return true;
}

bool FrmCadNfeDados::gravarNota() {
  gravou = false;
  if (recusarEmitida()) return false;
  // A note without items would only take a number that must then be voided.
  if (modelo_.vazia()) {
    ui_.message(kMsgSemItens, Ui::Icon::Warning);
    return false;
  }
  if (!lerDigitados()) return false;
  if (const auto erro = modelo_.cfopInvalido()) {
    ui_.error(*erro);
    return false;
  }
  if (!conferirChaveReferenciada()) return false;
  if (!conferirDevolucao()) return false;
  if (!faturarNaGravacao()) return false;
  if (!conferirDuplicatas()) return false;
  if (!conferirInscricaoDestinatario()) return false;
  if (!conferirEmbarque()) return false;
  // What the window holds stays pending until the whole note is written, so a save that fails
  // can be repeated as it was.
  const NotasNfe::ConjuntosNota antes = *conjuntos_;
  const int idAntes = idnfe, numAntes = numnfe;
  std::vector<int> idsItensAntes;
  for (const ItemNota& i : modelo_.itens()) idsItensAntes.push_back(i.nfe_produto_nota_id);
  const auto desfazer = [&] {
    conjuntos_.emplace(antes);
    idnfe = idAntes;
    numnfe = numAntes;
    for (size_t k = 0; k < idsItensAntes.size() && k < itens().size(); ++k)
      itens()[k].nfe_produto_nota_id = idsItensAntes[k];
  };
  // A key stored on the row may have reached the authority: a save that would give the note
  // another key (its month, number, issuer or emission type changed) is undone until the
  // authority has said it does not know the stored one.
  struct ChaveAConsultar : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  const std::string chave = chaveGuardada();
  NotasNfe::GravacaoNota g;
  try {
    fctx_.app.dmDb.gravarEmTransacao(
        [&] {
          g = {};
          g.nova = !(gravada_ || novo > 0);
          g.idnfe = idnfe;
          g.comDuplicatas = cbDuplicatas;
          g.duplicatas = [this](double valorLiquido) {
            std::vector<NotasNfe::Duplicata> r;
            for (const auto& p : NotaEmEdicao::duplicatas(edtParcelas, valorLiquido, EdtVencimento, edtInc, edtTempo))
              r.push_back({p.vencimento, p.valor});
            return r;
          };
          g.dia = fctx_.app.clock.today();
          dm_.notas().gravarNota(g, *conjuntos_, itens());
          idnfe = g.idnfe;
          if (g.nova) numnfe = static_cast<int>(g.numeroTomado);
          if (!chave.empty() && chave != chaveLiberada_ &&
              !frontend::montagemMantemChave(dm_.qryNfeEnvia(idnfe), chave, {fctx_.app.clock.now(), {}}))
            throw ChaveAConsultar(chave);
        },
        desfazer);
  } catch (const ChaveAConsultar&) {
    // Nothing of the save stays while the authority is asked (no lock held across the network).
    desfazer();
    return liberarChave(chave) && gravarNota();
  } catch (...) {
    desfazer();
    throw;
  }
  gravada_ = true;
  gravou = true;
  dm_.notas().reabrirNota(idnfe, *conjuntos_);
  if (g.renumeracao) {
    const std::string de = std::to_string(g.renumeracao->first), para = std::to_string(g.renumeracao->second);
    ui_.message("A numeração da nota foi alterada de " + de + " para " + para + ": o número " + de +
                " já estava em uso.");
  }
  return true;
}

bool FrmCadNfeDados::recusarEmitida() {
  // The row as it stands now: another station, or this window's own query of a stored key, may
  // have recorded it issued since the window opened.
  if (!somenteLeitura_ && (gravada_ || novo > 0) && idnfe > 0) somenteLeitura_ = dm_.notas().notaEmitida(idnfe);
  if (!somenteLeitura_) return false;
  ui_.message(frontend::kMsgNFeJaEmitida, Ui::Icon::Warning);
  return true;
}

std::string FrmCadNfeDados::chaveGuardada() const {
  if (!gravada_ && novo <= 0) return {};
  return dm_.notas().chaveNaoAutorizada(idnfe);
}

// --- A saved note ----------------------------------------------------------------------------

void FrmCadNfeDados::abrirNotaGravada() {
  idnfe = novo;
  std::vector<ItemNota> lidos;
  const NotasNfe::CargaNota carga = dm_.notas().carregarNota(idnfe, *conjuntos_, lidos);
  if (carga == NotasNfe::CargaNota::NaoExiste) {
    ui_.error("A nota " + std::to_string(idnfe) + " não existe.");
    return;
  }
  somenteLeitura_ = carga == NotasNfe::CargaNota::SomenteLeitura;
  partilhaDeclarada_ = somenteLeitura_ ? dm_.notas().partilhaDeclarada(idnfe) : decltype(partilhaDeclarada_)();
  modelo_.carregar(std::move(lidos));
  numnfe = 0;
  // The invoice page shows the stored instalments' schedule: ticking "Gerar Duplicatas" spreads the
  // note's value over it again.
  const auto guardadas = fatura().active() && !fatura().isEmpty()
                             ? dm_.notas().duplicatasGuardadas(fatura().fieldByName("NFE_FATURA_ID").toLongLong())
                             : std::vector<NotasNfe::Duplicata>{};
  edtParcelas = guardadas.empty() ? 1 : static_cast<int>(guardadas.size());
  EdtVencimento = guardadas.empty() || guardadas.front().vencimento.isNull() ? fctx_.app.clock.today().addDays(5)
                                                                             : guardadas.front().vencimento;
  // Items added to the reopened note take its CFOP, the first item's.
  edfCfop = modelo_.vazia() ? std::string() : platform::trim(modelo_.itens().front().cfop);
  // The saved items keep the rates they were saved with until the note's destination changes.
  chaveAliquotas_ = chaveAliquotas();
  destinoCfop_ = destinoCfop();
  gravada_ = true;
}

// --- A note redirected from a received NF-e -------------------------------------------------

void FrmCadNfeDados::novaNotaRedirecionada() {
  novaNFE();
  // The new note's id comes from the database when it is saved, after the origin note the
  // redirect window records. Its status letter stays unset until it is saved or sent.
  nota().setField("EMITIDA", QVariant());

  const WindowResult r = ui_.openWindow(janela::FrmRedirecionarNfe);
  if (r.accepted) carregarRedirecionada(static_cast<int>(r.fields.integer("idnfeimport", 0)));
  totalizarNota();
}

void FrmCadNfeDados::carregarRedirecionada(int origem) {
  idnfeimport = origem;
  modelo_.redirecionar(dm_.notas().carregarRedirecionada(idnfeimport), edfCfop, idnfe);
}

// --- Complementary text and closing ----------------------------------------------------------

// The sums of the items' approximate taxes as the document will declare them: each item's value
// with its part of the note's freight, insurance and other expenses, at the issuer's two rates.
frontend::TributosAproximados FrmCadNfeDados::tributosAproximadosDaNota(const QSqlRecord& emitente) {
  std::vector<frontend::ValorItem> linhas;
  for (const ItemNota& it : modelo_.itens()) linhas.push_back(frontend::valorDaLinha(it));
  return frontend::tributosAproximadosDaNota(
      linhas, valorDaNota("Valor do Frete"), valorDaNota("Seguro"), valorDaNota("Outros"),
      {emitente.value("TRIB_FED").toDouble(), emitente.value("TRIB_EST").toDouble()});
}

std::string FrmCadNfeDados::textoInfoComplementar() {
  const auto e = emitente();
  if (!e) return {};
  const auto d = dm_.notas().informacoesDaPessoa(nota().fieldByName("CADASTRO_ID"));
  const std::string infoPessoa = d ? texto(d->value(0)) : std::string();
  const std::string tipoPessoa = d ? texto(d->value(1)) : std::string();
  // No suspension of PIS and COFINS is proposed: the one the law grants (Lei 11.196/2005, art. 48)
  // is for sales of scrap, which the notes of this shop, declaring PIS/COFINS 01, are not.
  std::string r = texto(e->value("INFO_COMP")) + "; " + infoPessoa + "\r";
  if (tipoPessoa != "2") {
    const frontend::TributosAproximados t = tributosAproximadosDaNota(*e);
    r += "Trib aprox: " + platform::formatFloat("#,##0.00", t.federal) + " Fed.     " +
         platform::formatFloat("#,##0.00", t.estadual) + " Est.   0,00 Mun.     Fonte: IBPT";
  }
  return r;
}

void FrmCadNfeDados::mostrarInfoComplementar() { ui_.message(textoInfoComplementar()); }

void FrmCadNfeDados::FormDestroy() {
  // Pending rows are dropped: a note never saved leaves nothing behind.
  for (EditDataset* c : {&nota(), &frete(), &fatura()}) {
    DmNFE::CancelUpdates(*c);
    c->close();
  }
  modelo_.limpar();
}
