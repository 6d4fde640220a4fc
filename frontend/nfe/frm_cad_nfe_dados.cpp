#include "frontend/nfe/frm_cad_nfe_dados.h"

#include <QDate>

#include <cmath>
#include <stdexcept>

#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/regras_item.h"
#include "app/ui.h"
#include "fiscal/component/rules/icms_interestadual.h"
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
#include "frontend/dados/regras_da_nota.h"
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
  return !recusar(frontend::regras_nota::conferirDescontoFatura(fatura().fieldByName("DESCONTO").toDouble(), valorNota));
}

FrmCadNfeDados::PartilhaDaNota FrmCadNfeDados::partilha() {
  if (somenteLeitura_) return frontend::regras_nota::partilhaDeclarada(modelo_.itens(), partilhaDeclarada_);
  const frontend::OperacaoIcms op = operacaoDaJanela().icms;
  const bool devida = frontend::regras_nota::partilhaDevidaNaNota(op, modelo_.itens());
  return frontend::regras_nota::montarPartilha(op, modelo_.itens(), valorDaNota("Valor do Frete"), valorDaNota("Seguro"),
                                               valorDaNota("Outros"),
                                               devida ? frontend::aliquotaDaUF(dm_.dmDb(), op.ufDestinatario) : std::nullopt);
}

platform::Date FrmCadNfeDados::data_vencimento(int i) const {
  return NotaEmEdicao::vencimento(i, EdtVencimento, edtInc, edtTempo);
}

std::vector<double> FrmCadNfeDados::parcelas(int n, double valor) { return NotaEmEdicao::parcelas(n, valor); }

// --- Saving ----------------------------------------------------------------------------------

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

void FrmCadNfeDados::aoMarcarDuplicatas(bool marcado) {
  if (recusarEmitida()) return;
  cbDuplicatas = marcado;
  // Instalments are a sale on credit: a note still paid "Dinheiro" proposes "Duplicata Mercantil".
  if (marcado && nota().fieldByName("IND_PAG").toInt() == kIndPagDinheiro)
    setCampo(nota(), "IND_PAG", kIndPagDuplicataMercantil);
}

bool FrmCadNfeDados::recusar(const std::optional<frontend::regras_nota::Recusa>& recusa) {
  if (!recusa) return false;
  if (!recusa->legenda.empty()) campoRecusado = recusa->legenda;
  ui_.error(recusa->texto);
  return true;
}

std::vector<double> FrmCadNfeDados::duplicatasGravadas() {
  if (!(gravada_ || novo > 0) || !fatura().active() || fatura().isEmpty() ||
      fatura().state() == EditDataset::Estado::Inserindo)
    return {};
  std::vector<double> r;
  for (const auto& d : dm_.notas().duplicatasGuardadas(fatura().fieldByName("NFE_FATURA_ID").toLongLong()))
    r.push_back(d.valor);
  return r;
}

bool FrmCadNfeDados::devolucao() const { return conjuntos_->nota.fieldByName("FINNFE").toInt() == kFinalidadeDevolucao; }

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
  namespace regras = frontend::regras_nota;
  const std::string chaveRef = texto(nota().fieldByName("CH_NFE_REF"));
  if (recusar(regras::conferirChaveReferenciada(nota().fieldByName("FINNFE").toInt(), chaveRef))) return false;
  // A return's key is kept as its digits.
  if (devolucao() && platform::onlyDigits(chaveRef) != chaveRef)
    setCampo(nota(), "CH_NFE_REF", q(platform::onlyDigits(chaveRef)));
  if (!conferirDevolucao()) return false;
  if (!faturarNaGravacao()) return false;
  // A saved note keeps the instalments it has while they still add up to the invoice's net value;
  // once its value changed, they are made again by ticking the box.
  if (cbDuplicatas) {
    if (recusar(regras::conferirParcelas({edtParcelas, EdtVencimento, edtInc, edtTempo}, fctx_.app.clock.today())))
      return false;
  } else if (const std::vector<double> gravadas = duplicatasGravadas(); !gravadas.empty()) {
    if (recusar(regras::conferirDuplicatasGuardadas(gravadas, fatura().fieldByName("VALOR_LIQ").toDouble())))
      return false;
  }
  if (recusar(regras::conferirDestinatario(camposDaOperacao().destinatario, consumidorFinal()))) return false;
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
