#include "frontend/nfe/frm_cad_nfe_dados.h"

#include <QDate>
#include <QSqlQuery>

#include <cmath>
#include <map>
#include <stdexcept>

#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/regras_item.h"
#include "app/ui.h"
#include "fiscal/vocabulary/chave_acesso.h"
#include "fiscal/vocabulary/state_table.h"
#include "fiscal/webservices/security/dfe_ssl.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/emissao_comum.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/tributos_produto.h"
#include "frontend/dados/valor_item.h"
#include "frontend/nfe/nfe_do_banco.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace {

std::string texto(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }
QVariant q(const std::string& s) { return QString::fromStdString(s); }

using frontend::centavos;

// A rate as the item keeps it and its box shows it (pt-BR, up to the four decimals the document
// carries), read back by the boxes' one reading (an empty box is 0, as the amount boxes take it).
std::string textoAliquota(double v) { return platform::formatFloat("0.####", v); }
double aliquotaDoTexto(const char* legenda, const std::string& t) {
  return platform::readOptionalNumberField(legenda, t, platform::kPositiveAmount).value_or(0);
}

constexpr int kIdProvisorio = 1000;  // an item added in the window and not yet saved

// A row the authority has issued: authorised ('S'), cancelled ('C' or CANCELADA 'S') or voided ('I').
bool emitidaPelaSefaz(const std::string& emitida, const std::string& cancelada) {
  return emitida == "S" || emitida == "C" || emitida == "I" || cancelada == "S";
}

// What names a recorded item's goods: description, classification, units, codes and bar codes.
void lerIdentificacao(ItemNota& i, const QSqlQuery& r) {
  const auto c = [&](const char* nome) { return r.value(nome); };
  i.descricao = texto(c("DESCRICAO"));
  i.ncm = texto(c("NCM"));
  i.ucom = texto(c("uCom"));
  i.utrib = i.ucom;
  i.cprod = texto(c("cProd"));
  i.cean = texto(c("cEAN"));
  i.ceantrib = texto(c("cEANTrib"));
  i.infAdProd = texto(c("infAdProd"));
}

}  // namespace

FrmCadNfeDados::FrmCadNfeDados(FiscalContext& fctx, Ui& ui) : fctx_(fctx), ui_(ui), dm_(fctx.dmNFE) {
  DmDb& db = fctx.app.dmDb;
  nota_.emplace(db, "nfe_dados", "NFE_DADOS_ID", "select * from NFE_DADOS where NFE_DADOS_ID = 0");
  frete_.emplace(db, "nfe_frete", "NFE_FRETE_ID", "select * from NFE_FRETE where NFE_FRETE_ID = 0");
  fatura_.emplace(db, "nfe_fatura", "NFE_FATURA_ID", "select * from NFE_FATURA where NFE_FATURA_ID = 0");
}

FrmCadNfeDados::~FrmCadNfeDados() = default;

std::vector<ItemNota>& FrmCadNfeDados::itens() { return const_cast<std::vector<ItemNota>&>(dm_.memProdutos.linhas()); }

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
    AlteraNfe();
  else
    RedirectNfe();
}

void FrmCadNfeDados::checkCertificado() {
  frontend::avisarVencimentoCertificado([&] { return componente().SSL_().CertDataVenc(); }, fctx_.app.dmDb,
                                        fctx_.app.clock, ui_);
}

void FrmCadNfeDados::abrirLinha(EditDataset& conjunto, const char* tabela, const char* chave, int id) {
  conjunto.sql = std::string("select * from ") + tabela + " where " + chave + " = " + std::to_string(id);
  conjunto.open();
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
  nota().setField("DATA_EMI", QDate(agora.date.year, agora.date.month, agora.date.day));
  nota().setField("DATA_SAIDA", QDate(agora.date.year, agora.date.month, agora.date.day));
  nota().setField("DATA_ENT", QDate(agora.date.year, agora.date.month, agora.date.day));
  nota().setField("MOD_FRETE", 0);
  nota().setField("IND_FINAL", 1);

  frete().open();
  frete().insert();

  fatura().open();
  fatura().insert();
  EdtVencimento = agora.date.addDays(5);

  dm_.memProdutos.Clear();
  nota().setField("NFE_EMITENTE_ID", emit_nfe_id);
  if (!setNfeInfo()) return;
  numnfe = dm_.GetNumNota(emit_nfe_id);
  nota().setField("NUMERO", numnfe);
  copiarPadroes(true);
  nota().setField("EMITIDA", q("G"));
  SetCFOP();
  chaveAliquotas_ = chaveAliquotas();
}

std::optional<QSqlRecord> FrmCadNfeDados::emitente() const {
  const int id = nota_->fieldByName("NFE_EMITENTE_ID").toInt();
  QSqlQuery r = fctx_.app.dmDb.session().execBound(std::string(DmNFE::kQryLookEmitente) + " where NFE_EMITENTE_ID = ?", {id});
  if (!r.next()) return std::nullopt;
  return r.record();
}

bool FrmCadNfeDados::setNfeInfo() {
  nfeInfo_.reset();
  const int escolhido = nota().fieldByName("NFE_EMITENTE_ID").toInt();
  // The defaults are those of the window's issuer; any other issuer has none here.
  QSqlQuery r = fctx_.app.dmDb.session().execBound(
      "select NI.*, NE.RAZAO_SOCIAL from NFE_INFO NI join EMITENTE NE ON (NI.NFE_EMITENTE_ID = NE.NFE_EMITENTE_ID) "
      "where NI.TIPOIMPRESSAO = 1 and NI.NFE_EMITENTE_ID = ?",
      {emit_nfe_id});
  if (escolhido == emit_nfe_id && r.next()) {
    nfeInfo_ = r.record();
    return true;
  }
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

void FrmCadNfeDados::RxDBLookupCombo3Change() {
  if (recusarEmitida()) return;
  if (!setNfeInfo()) return;
  setCampo(nota(), "NUMERO", dm_.GetNumNota(nota().fieldByName("NFE_EMITENTE_ID").toInt()));
  copiarPadroes(false);
  SetCFOP();
  recalcularAliquotas();
}

std::string FrmCadNfeDados::ufDestinatario() const {
  QSqlQuery r = fctx_.app.dmDb.session().execBound(
      "select ci.UF_SIGLA from cadastro c join cidades ci on (ci.CIDADE_ID = c.CIDADE_ID) where c.CADASTRO_ID = ?",
      {nota_->fieldByName("CADASTRO_ID")});
  return r.next() ? texto(r.value(0)) : std::string();
}

bool FrmCadNfeDados::mesmoEstado() const {
  const auto e = emitente();
  return e && ufDestinatario() == texto(e->value("UF"));
}

void FrmCadNfeDados::SetCFOP() {
  edfCfop.clear();
  const bool dentro = mesmoEstado();
  if (nota().fieldByName("FINNFE").toInt() == 3) {
    edfCfop = dentro ? "5202" : "6202";
    return;
  }
  // The note's own direction, which starts as the issuer's default: an entry note chosen in the
  // window proposes an entry CFOP.
  const int direcao = nota().fieldByName("TIPONF").toInt();
  if (direcao == 0)
    edfCfop = dentro ? "1102" : "2102";
  else
    edfCfop = dentro ? "5102" : "6102";
}

frontend::OperacaoIcms FrmCadNfeDados::operacao() const {
  frontend::OperacaoIcms op;
  if (const auto e = emitente()) {
    op.crt = e->value("CRT").toInt();
    op.ufEmitente = texto(e->value("UF"));
  }
  op.tpNF = nota_->fieldByName("TIPONF").toInt() == 0 ? fiscal::tnEntrada : fiscal::tnSaida;
  // As the document declares it: a return is no sale to a final consumer.
  op.indFinal = consumidorFinal() && nota_->fieldByName("FINNFE").toInt() != 3 ? fiscal::cfConsumidorFinal : fiscal::cfNao;
  QSqlQuery r = fctx_.app.dmDb.session().execBound(
      "select c.TIPO_PESSOA, c.INSCEST, c.RG, c.NOME, ci.UF_SIGLA from cadastro c "
      "left join cidades ci on (ci.CIDADE_ID = c.CIDADE_ID) where c.CADASTRO_ID = ?",
      {nota_->fieldByName("CADASTRO_ID")});
  if (!r.next()) return op;
  const int tipo = r.value(0).toInt();
  op.ufDestinatario = texto(r.value(4));
  if (tipo == 2)
    op.idDest = fiscal::doExterior;
  else if (!op.ufDestinatario.empty() && op.ufDestinatario != op.ufEmitente)
    op.idDest = fiscal::doInterestadual;
  try {
    op.indIEDest = frontend::inscricaoDestinatario(tipo, texto(r.value(1)), texto(r.value(2)), op.ufDestinatario,
                                                   texto(r.value(3)))
                       .indIEDest;
  } catch (const std::runtime_error&) {
    // A registration not valid for its state: the save refuses it, naming the person.
    op.indIEDest = fiscal::inContribuinte;
  }
  return op;
}

std::string FrmCadNfeDados::chaveAliquotas() const {
  return texto(nota_->fieldByName("CADASTRO_ID")) + "|" + texto(nota_->fieldByName("NFE_EMITENTE_ID")) + "|" +
         texto(nota_->fieldByName("TIPONF"));
}

void FrmCadNfeDados::recalcularAliquotas() {
  const std::string chave = chaveAliquotas();
  if (chave == chaveAliquotas_) return;
  chaveAliquotas_ = chave;
  if (dm_.memProdutos.vazio()) return;
  const frontend::OperacaoIcms op = operacao();
  const bool simples = frontend::declaraPorCSOSN(op.crt);
  for (ItemNota& i : itens()) {
    frontend::TributosProduto t;
    t.cst = i.icms_cst;
    t.CST = static_cast<fiscal::TpcnCSTIcms>(i.icms_cst);
    t.origem = i.icms_origem;
    t.pICMS = i.icms_aliquota;
    if (!simples && !frontend::aliquotaInterestadualDevida(op, t.CST)) {
      // Back to the product's own rate, read as "Inserir" reads it.
      QSqlQuery p = fctx_.app.dmDb.session().execBound("select * from produto where produto_id = ?", {i.produto_id});
      if (p.next()) {
        try {
          t.pICMS = frontend::lerTributosProduto(frontend::RegistroTributos::doProduto(p.record()), i.descricao, false)
                        .pICMS;
        } catch (const frontend::TributoInvalido& erro) {
          ui_.error(erro.what());
          continue;
        }
      }
    }
    i.icms_aliquota = frontend::aliquotaIcmsDoItem(t, op);
    recalcularItem(i);
  }
  totalizaNota();
}

void FrmCadNfeDados::edtClienteChange() {
  if (recusarEmitida()) return;
  SetCFOP();
  recalcularAliquotas();
}

bool FrmCadNfeDados::consumidorFinal() const {
  const QVariant v = nota_->fieldByName("IND_FINAL");
  return v.isNull() || v.toInt() != 0;
}

void FrmCadNfeDados::cbConsumidorFinalChange(bool sim) {
  if (recusarEmitida()) return;
  setCampo(nota(), "IND_FINAL", sim ? 1 : 0);
  SetCFOP();
}

void FrmCadNfeDados::wwDBComboBox2Exit() {
  if (recusarEmitida()) return;
  if (texto(nota().fieldByName("TIPONF")) == "1") {
    setCampo(nota(), "NATOP", q("VENDA DE MERCADORIA"));
    Label14 = "Cliente";
  } else {
    setCampo(nota(), "NATOP", q("COMPRA DE MERCADORIA"));
    Label14 = "Fornecedor";
  }
  edtClienteVisivel = true;
  SetCFOP();
  recalcularAliquotas();
}

void FrmCadNfeDados::wwDBComboBox5Exit() {
  if (recusarEmitida()) return;
  if (nota().fieldByName("FINNFE").toInt() != 3) return;
  setCampo(nota(), "NATOP", q("DEVOLUCAO DE MERCADORIA"));
  SetCFOP();
}

// --- Items -----------------------------------------------------------------------------------

namespace {

// A code of the product's record the NF-e cannot carry as the record stands; empty when there is
// none. `cstGravado` is the record's ICMS_CST as stored (the list's ordinal).
std::string codigoRecusadoNaNFe(const std::string& cstGravado, const frontend::TributosProduto* t,
                                const std::string& descricao, bool porCSOSN) {
  if (!porCSOSN && !t) {
    // Layout 4.00 has no ICMS group for CST 45 and 80 (ordinals 6 and 11 of the editor's list).
    const auto ordinal = platform::parseInt(platform::trim(cstGravado));
    if (ordinal && (*ordinal == fiscal::cst45 || *ordinal == fiscal::cst80))
      return "O produto " + descricao + " tem CST " + fiscal::CSTICMSToStr(static_cast<fiscal::TpcnCSTIcms>(*ordinal)) +
             ", que não existe no leiaute 4.00: corrija o cadastro do produto.";
    return {};
  }
  if (!t) return {};
  // Substitution needs the MVA and the ST rate, a credit the Simples credit rate: the record holds
  // neither, and the note would declare them as zero.
  const auto semST = [&](const std::string& codigo) {
    return "O produto " + descricao + " tem " + codigo +
           " (ICMS por substituição tributária), mas o cadastro não tem MVA nem alíquota do ICMS-ST: a nota "
           "declararia ST zerada. Use outra situação tributária.";
  };
  if (porCSOSN) {
    switch (t->CSOSN) {
      case fiscal::csosn201:
      case fiscal::csosn202:
      case fiscal::csosn203:
        return semST("CSOSN " + fiscal::CSOSNIcmsToStr(t->CSOSN));
      case fiscal::csosn101:
        return "O produto " + descricao +
               " tem CSOSN 101 (permite crédito), mas o cadastro não tem a alíquota de crédito do Simples Nacional. "
               "Use CSOSN 102.";
      default:
        return {};
    }
  }
  switch (t->CST) {
    case fiscal::cst10:
    case fiscal::cst30:
    case fiscal::cst70:
      return semST("CST " + fiscal::CSTICMSToStr(t->CST));
    default:
      return {};
  }
}

}  // namespace

bool FrmCadNfeDados::porCSOSN() const {
  const auto e = emitente();
  return frontend::declaraPorCSOSN(e ? e->value("CRT").toInt() : 1);
}

void FrmCadNfeDados::recalcularContribuicoes(ItemNota& i) {
  // The item's own situations and rates over its net value, as "Inserir" computes them.
  const double liquido = frontend::ValorItem{i.valor_total_com, i.valor_desconto}.liquido();
  frontend::TributosProduto t;
  t.cstPIS = frontend::cstContribuicao(i.pis_cst).value_or(1);
  t.cstCOFINS = frontend::cstContribuicao(i.cofinsnt_cst).value_or(1);
  t.pPIS = aliquotaDoTexto(kLegendaAliquotaPis, i.pis_ppis);
  t.pCOFINS = aliquotaDoTexto(kLegendaAliquotaCofins, i.cofins_pcofins);
  const bool simples = porCSOSN();
  const frontend::ContribuicaoItem pis = frontend::calcularPis(t, simples, liquido);
  i.pis_cst = pis.cst;
  i.pis_valor_bc = pis.vBC;
  i.pis_ppis = textoAliquota(pis.aliquota);
  i.pis_valor = pis.valor;
  const frontend::ContribuicaoItem cofins = frontend::calcularCofins(t, simples, liquido);
  i.cofinsnt_cst = cofins.cst;
  i.cofins_valor_bc = cofins.vBC;
  i.cofins_pcofins = textoAliquota(cofins.aliquota);
  i.cofins_valor = cofins.valor;
}

void FrmCadNfeDados::recalcularItem(ItemNota& i) {
  const frontend::ValorItem v = frontend::valorDoItem(i.quant_com, i.valor_unit_com, i.valor_desconto);
  i.valor_total_com = v.vProd;
  i.valor_desconto = v.vDesc;
  // The ICMS of the item's own codes and rate over its new value.
  frontend::TributosProduto t;
  t.CST = static_cast<fiscal::TpcnCSTIcms>(i.icms_cst);
  t.pICMS = i.icms_aliquota;
  t.pRedBC = i.icms_predbc;
  const frontend::IcmsItem icms = frontend::calcularIcms(t, porCSOSN(), v.liquido());
  i.icms_valor_bc = icms.vBC;
  i.icms_valor = icms.vICMS;
  recalcularContribuicoes(i);
}

void FrmCadNfeDados::Button1Click() {
  if (recusarEmitida()) return;
  QSqlQuery p = fctx_.app.dmDb.session().execBound(
      "select produto_id, DESCRICAO, NCM, uCom, uTrib, cProd, ICMS_orig, cEAN, cEANTrib, infAdProd, ICMS_CSON, "
      "ICMS_pICMS, ICMS_pRedBC, ICMS_CST, ICMS_modBC, PIS_pPIS, PIS_CST, COFINS_pCOFINS, COFINSNT_CST from produto "
      "where produto_id = ?",
      {produtoSelecionado});
  if (!p.next()) {
    ui_.message("Escolha o produto a inserir.", Ui::Icon::Warning);
    return;
  }
  const auto campo = [&](const char* c) { return texto(p.value(c)); };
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
  if (const std::string r = codigoRecusadoNaNFe(campo("ICMS_CST"), nullptr, descricao, simples); !r.empty()) {
    ui_.message(r, Ui::Icon::Warning);
    return;
  }
  frontend::TributosProduto t;
  try {
    t = frontend::lerTributosProduto(frontend::RegistroTributos::doProduto(p.record()), descricao, simples);
  } catch (const frontend::TributoInvalido& erro) {
    ui_.error(erro.what());
    return;
  }
  if (const std::string r = codigoRecusadoNaNFe(campo("ICMS_CST"), &t, descricao, simples); !r.empty()) {
    ui_.message(r, Ui::Icon::Warning);
    return;
  }

  ItemNota item;
  item.nfe_produto_nota_id = kIdProvisorio;
  item.nfe_dados_id = idnfe;
  item.produto_id = produtoSelecionado;
  item.quant_tribut = qtd;
  item.valor_und_tribut = u;
  item.quant_com = qtd;
  item.valor_unit_com = u;
  // The line in cents: vProd and the discount the percentage gives.
  const frontend::ValorItem valor = frontend::valorDoItem(qtd, u, d / 100 * qtd * u);
  item.valor_total_com = valor.vProd;
  item.valor_desconto = valor.vDesc;
  item.descricao = descricao;
  item.ncm = campo("NCM");
  item.ucom = campo("uCom");
  item.utrib = campo("uTrib");
  item.cprod = campo("cProd");
  item.cean = campo("cEAN");
  item.ceantrib = campo("cEANTrib");
  item.infAdProd = campo("infAdProd");
  item.cfop = edfCfop;

  item.icms_origem = t.origem;
  item.icms_cst = t.cst;
  item.icms_cson = simples ? std::to_string(t.csosn) : campo("ICMS_CSON");
  item.icms_modbc = t.modbc;
  // The ICMS over the item's value; the freight spread over the items when the note is built
  // joins the base then, and the rows take what the document declares.
  // Within the state the product's own rate; an exit to another state the interstate rate.
  t.pICMS = frontend::aliquotaIcmsDoItem(t, operacao());
  const frontend::IcmsItem icms = frontend::calcularIcms(t, simples, valor.liquido());
  item.icms_aliquota = icms.pICMS;
  item.icms_predbc = icms.pRedBC;
  item.icms_valor_bc = icms.vBC;
  item.icms_valor = icms.vICMS;
  // PIS and COFINS by the product's own situations, in both regimes, over the net value.
  const frontend::ContribuicaoItem pis = frontend::calcularPis(t, simples, valor.liquido());
  item.pis_cst = pis.cst;
  item.pis_valor_bc = pis.vBC;
  item.pis_ppis = textoAliquota(pis.aliquota);
  item.pis_valor = pis.valor;
  const frontend::ContribuicaoItem cofins = frontend::calcularCofins(t, simples, valor.liquido());
  item.cofinsnt_cst = cofins.cst;
  item.cofins_valor_bc = cofins.vBC;
  item.cofins_pcofins = textoAliquota(cofins.aliquota);
  item.cofins_valor = cofins.valor;
  dm_.memProdutos.append(std::move(item));
  totalizaNota();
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
  Button1Click();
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
    {"Quantidade", "QTD_VOL", Leitura::Inteiro, true},
    {"Peso Líquido", "PESOL", Leitura::Numero, true},
    {"Peso Bruto", "PESOB", Leitura::Numero, true},
    {"Parcelas", nullptr, Leitura::Inteiro},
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
  for (auto& [l, t] : digitados_)
    if (l == legenda) {
      t = textoDigitado;
      return;
    }
  digitados_.emplace_back(legenda, textoDigitado);
}

const std::string* FrmCadNfeDados::digitado(const std::string& legenda) const {
  for (const auto& [l, t] : digitados_)
    if (l == legenda) return &t;
  return nullptr;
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
      setCampo(c->frete ? frete() : nota(), c->coluna, v);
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

void FrmCadNfeDados::RxDBGrid1KeyPress(char key) {
  if (key != 13 || dm_.memProdutos.vazio() || recusarEmitida()) return;
  ItemNota& i = dm_.memProdutos.corrente();
  i.quant_tribut = i.quant_com;
  i.valor_und_tribut = i.valor_unit_com;
  recalcularItem(i);
  totalizaNota();
}

void FrmCadNfeDados::Button2Click() {
  if (recusarEmitida()) return;
  if (dm_.memProdutos.vazio()) return;
  dm_.memProdutos.remover();
  totalizaNota();
}

void FrmCadNfeDados::PageControl1Change(int novaPagina) {
  pagina = novaPagina;
  if (novaPagina != 1) return;
  if (!dm_.memProdutos.vazio()) {
    lblMercadoria = dm_.memProdutos.corrente().descricao;
    return;
  }
  ui_.message(kMsgSemProdutos);
  pagina = 0;
}

void FrmCadNfeDados::DBEdit20Exit() {
  if (recusarEmitida()) return;
  if (dm_.memProdutos.vazio()) return;
  ItemNota& i = dm_.memProdutos.corrente();
  i.icms_valor = centavos(i.icms_aliquota * i.icms_valor_bc / 100);
  totalizaNota();
}

void FrmCadNfeDados::DBEdit36Exit() {
  if (recusarEmitida()) return;
  if (dm_.memProdutos.vazio()) return;
  recalcularContribuicoes(dm_.memProdutos.corrente());
  totalizaNota();
}

void FrmCadNfeDados::DBEdit39Exit() {
  if (recusarEmitida()) return;
  if (dm_.memProdutos.vazio()) return;
  recalcularContribuicoes(dm_.memProdutos.corrente());
  totalizaNota();
}

bool FrmCadNfeDados::aliquotaDoItem(const std::string& legenda) {
  return legenda == kLegendaAliquotaIcms || legenda == kLegendaAliquotaPis || legenda == kLegendaAliquotaCofins;
}

void FrmCadNfeDados::lerAliquota(const std::string& legenda, const std::string& textoDigitado) {
  if (!aliquotaDoItem(legenda)) throw std::invalid_argument("A janela não tem a caixa \"" + legenda + "\".");
  if (dm_.memProdutos.vazio() || recusarEmitida()) return;
  // Read whole before the item takes it: a refused text leaves the item as it was.
  const double v = platform::roundHalfAway(aliquotaDoTexto(legenda.c_str(), textoDigitado), 4);
  ItemNota& i = dm_.memProdutos.corrente();
  if (legenda == kLegendaAliquotaIcms)
    i.icms_aliquota = v;
  else if (legenda == kLegendaAliquotaPis)
    i.pis_ppis = textoAliquota(v);
  else
    i.cofins_pcofins = textoAliquota(v);
}

void FrmCadNfeDados::sairAliquota(const std::string& legenda) {
  if (legenda == kLegendaAliquotaIcms)
    DBEdit20Exit();
  else if (legenda == kLegendaAliquotaPis)
    DBEdit36Exit();
  else if (legenda == kLegendaAliquotaCofins)
    DBEdit39Exit();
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

namespace {

// The rate of situation "01": the item's saved rate when it was saved, else its product's, read as
// the product's tax record is read everywhere (throws frontend::TributoInvalido).
std::string taxaDoProduto(DmDb& db, const ItemNota& i, const char* colunaItem, bool pis) {
  QSqlQuery r = db.session().execBound(std::string("select ") + colunaItem +
                                           " from nfe_produto_nota where NFE_PRODUTO_NOTA_ID = ?",
                                       {i.nfe_produto_nota_id});
  if (r.next() && !r.value(0).isNull() && r.value(0).toDouble() != 0) return textoAliquota(r.value(0).toDouble());
  QSqlQuery p = db.session().execBound("select * from produto where produto_id = ?", {i.produto_id});
  if (!p.next()) return "0";
  const frontend::TributosProduto t =
      frontend::lerTributosProduto(frontend::RegistroTributos::doProduto(p.record()), i.descricao, true);
  return textoAliquota(pis ? t.pPIS : t.pCOFINS);
}

}  // namespace

void FrmCadNfeDados::wwDBComboBox9Change(const std::string& situacao) {
  if (recusarEmitida()) return;
  if (dm_.memProdutos.vazio()) return;
  ItemNota& i = dm_.memProdutos.corrente();
  if (situacao == "01") {
    try {
      i.pis_ppis = taxaDoProduto(fctx_.app.dmDb, i, "PIS_ALIQUOTA", true);
    } catch (const frontend::TributoInvalido& erro) {
      ui_.error(erro.what());
      return;
    }
  }
  i.pis_cst = situacao;
  // The situation's group: 01 and 99 over the net value, the others without values.
  recalcularContribuicoes(i);
  totalizaNota();
}

void FrmCadNfeDados::wwDBComboBox7Change(const std::string& situacao) {
  if (recusarEmitida()) return;
  if (dm_.memProdutos.vazio()) return;
  ItemNota& i = dm_.memProdutos.corrente();
  if (situacao == "01") {
    try {
      i.cofins_pcofins = taxaDoProduto(fctx_.app.dmDb, i, "COFINS_ALIQUOTA", false);
    } catch (const frontend::TributoInvalido& erro) {
      ui_.error(erro.what());
      return;
    }
  }
  i.cofinsnt_cst = situacao;
  recalcularContribuicoes(i);
  totalizaNota();
}

void FrmCadNfeDados::wwDBLookupCombo1Change() {
  if (recusarEmitida()) return;
  if (!transportadoraSelecionada) return;
  setCampo(frete(), "TRANSPORTADORA_ID", *transportadoraSelecionada);
  QSqlQuery t = fctx_.app.dmDb.session().execBound(
      "select VEI_PLACA, VEI_UF, VEI_RNTC from transportadora where TRANSPORTADORA_ID = ?", {*transportadoraSelecionada});
  if (!t.next()) return;
  setCampo(frete(), "VEI_PLACA_NFE", t.value(0));
  setCampo(frete(), "VEI_UF_NFE", t.value(1));
  setCampo(frete(), "VEI_RNTC_NFE", t.value(2));
}

void FrmCadNfeDados::edtAliquotafreteExit() {
  if (recusarEmitida()) return;
  if (edtBaseFrete > 0 && edtAliquotafrete > 0)
    setCampo(frete(), "VICMSRET",
             frete().fieldByName("PICMSRET").toDouble() * frete().fieldByName("VBCRET").toDouble() / 100);
  totalizaNota();
}

// --- Totals and instalments ------------------------------------------------------------------

void FrmCadNfeDados::totalizaNota() {
  if (recusarEmitida()) return;
  ui_.setBusy(true);
  double p = 0, bc = 0, icms = 0, pis = 0, cofins = 0, desconto = 0;
  // Sums of amounts in cents, each kept in cents (no binary tail on the row).
  for (const ItemNota& i : dm_.memProdutos.linhas()) {
    p += centavos(i.valor_total_com);
    bc += centavos(i.icms_valor_bc);
    icms += centavos(i.icms_valor);
    pis += centavos(i.pis_valor);
    cofins += centavos(i.cofins_valor);
    desconto += centavos(i.valor_desconto);
  }
  p = centavos(p);
  desconto = centavos(desconto);
  setCampo(nota(), "VALOR_PRODUTOS", p);
  setCampo(nota(), "VALOR_ICMS", centavos(icms));
  setCampo(nota(), "VALOR_PIS", centavos(pis));
  setCampo(nota(), "VALOR_COFINS", centavos(cofins));
  setCampo(nota(), "VALOR_DESCONTO", desconto);
  // The base is the items' bases, as the document's total is: the products' value would count the
  // exempt items too.
  setCampo(nota(), "ICMS_BC", centavos(bc));
  setCampo(nota(), "VALOR_NF", centavos(p - desconto));
  if (frete().active() && !frete().isEmpty()) {
    setCampo(frete(), "PESOL", 0.0);
    setCampo(frete(), "PESOB", 0.0);
    setCampo(frete(), "ESPECIE", q(dm_.memProdutos.vazio() ? std::string() : dm_.memProdutos.linhas().back().ucom));
    setCampo(frete(), "QTD_VOL", 1);
  }
  if (fatura().active() && !fatura().isEmpty()) {
    setCampo(fatura(), "VALOR_ORIG", centavos(p - desconto));
    setCampo(fatura(), "VALOR_LIQ", centavos(p - desconto - fatura().fieldByName("DESCONTO").toDouble()));
  }
  ui_.setBusy(false);
}

platform::Date FrmCadNfeDados::data_vencimento(int i) const {
  const int passo = (i - 1) * edtInc;
  if (edtTempo == "Dia") return EdtVencimento.addDays(passo);
  if (edtTempo == "Mês") return EdtVencimento.addMonths(passo);
  if (edtTempo == "Ano") return EdtVencimento.addMonths(passo * 12);
  return {};
}

std::vector<double> FrmCadNfeDados::parcelas(int n, double valor) {
  if (n <= 0) return {};
  const long long total = std::llround(valor * 100);
  const long long parte = total / n;
  std::vector<double> r(static_cast<size_t>(n), static_cast<double>(parte) / 100);
  r[0] = static_cast<double>(total - parte * (n - 1)) / 100;
  return r;
}

// --- Saving ----------------------------------------------------------------------------------

int FrmCadNfeDados::sinalDaDirecao() const { return nota_->fieldByName("TIPONF").toInt() == 0 ? 1 : -1; }

bool FrmCadNfeDados::conferirCfops() {
  int n = 0;
  for (const ItemNota& i : dm_.memProdutos.linhas()) {
    ++n;
    const std::string cfop = platform::trim(i.cfop);
    if (cfop.empty() || platform::onlyDigits(cfop) != cfop || cfop.size() > 9) {
      ui_.error("O CFOP do item " + std::to_string(n) + " (" + i.descricao + ") não é um número: '" + i.cfop +
                "'. A nota não foi gravada.");
      return false;
    }
  }
  return true;
}

long long FrmCadNfeDados::gravarItem(const ItemNota& i, std::optional<long long> id) {
  DmDb::Row row = {
      {"NFE_DADOS_ID", idnfe},
      {"NFE_PRODUTO_ID", i.produto_id},
      {"QUANT_TRIBUT", i.quant_tribut},
      {"VALOR_UND_TRIBUT", i.valor_und_tribut},
      {"VALOR_FRETE", i.valor_frete},
      {"VALOR_SEGURO", i.valor_seguro},
      {"VALOR_DESCONTO", centavos(i.valor_desconto)},
      {"QUANT_COM", i.quant_com},
      {"VALOR_UNIT_COM", i.valor_unit_com},
      {"VALOR_TOTAL_COM", centavos(i.valor_total_com)},
      {"ICMS_CST", i.icms_cst},
      {"ICMS_ORIGEM", i.icms_origem},
      {"ICMS_MODBC", i.icms_modbc},
      {"ICMS_VALOR_BC", centavos(i.icms_valor_bc)},
      {"ICMS_ALIQUOTA", i.icms_aliquota},
      {"ICMS_VALOR", centavos(i.icms_valor)},
      {"ICMS_PREDBC", i.icms_predbc},
      {"ICMS_CSOSN", q(i.icms_cson)},
      {"ICMS_SN", q(std::to_string(i.icms_origem))},
      {"PIS_ALIQUOTA", aliquotaDoTexto(kLegendaAliquotaPis, i.pis_ppis)},
      {"PIS_CST", q(i.pis_cst)},
      {"PIS_VALOR", centavos(i.pis_valor)},
      {"PIS_VALOR_BC", centavos(i.pis_valor_bc)},
      {"COFINS_ALIQUOTA", aliquotaDoTexto(kLegendaAliquotaCofins, i.cofins_pcofins)},
      {"COFINS_CST", q(i.cofinsnt_cst)},
      {"COFINS_VALOR", centavos(i.cofins_valor)},
      {"COFINS_VALOR_BC", centavos(i.cofins_valor_bc)},
      {"PROD_CFOP", std::stoi(platform::trim(i.cfop))},
  };
  if (id) {
    row.emplace_back("NFE_PRODUTO_NOTA_ID", *id);
    return fctx_.app.dmDb.inserirRegistro("nfe_produto_nota", std::move(row), "NFE_PRODUTO_NOTA_ID");
  }
  // Without a key the server numbers the row: safe however many saves run at once.
  return fctx_.app.dmDb.inserirRegistro("nfe_produto_nota", std::move(row));
}

void FrmCadNfeDados::movimentarEstoque(int produto, double quantidade, long long itemId, double valor) {
  if (quantidade == 0) return;
  const platform::Date hoje = fctx_.app.clock.today();
  fctx_.app.dmDb.inserirRegistro("movimento_estoque", {{"PRODUTO_ID", produto},
                                                       {"DATA", QDate(hoje.year, hoje.month, hoje.day)},
                                                       {"QUANTIDADE", quantidade},
                                                       // "NFE_PRODUTO_NOTA" as the column's ten characters keep it.
                                                       {"ORIGEM", q("NFE_PRODUT")},
                                                       {"ORIGEM_ID", q(std::to_string(itemId))},
                                                       {"VALORCUSTO", valor},
                                                       {"VALORVENDA", valor}});
}

void FrmCadNfeDados::gravarDuplicatas(long long idFatura) {
  const auto valores = parcelas(edtParcelas, fatura().fieldByName("VALOR_LIQ").toDouble());
  for (int i = 1; i <= static_cast<int>(valores.size()); ++i) {
    const platform::Date venc = data_vencimento(i);
    const long long id = fctx_.app.dmDb.inserirRegistro(
        "nfe_duplicata", {{"NFE_FATURA_ID", idFatura},
                          {"DATA_VENCIMENTO", venc.isNull() ? QVariant() : QVariant(QDate(venc.year, venc.month, venc.day))},
                          {"VALOR_DUPLICATA", valores[static_cast<size_t>(i - 1)]}});
    // The number is the instalment's own id, "_" and its position.
    fctx_.app.dmDb.executarSql("update nfe_duplicata set NUM_DUPLICATA = ? where NFE_DUPLICATA_ID = ?",
                               {q(std::to_string(id) + "_" + std::to_string(i)), id});
  }
}

bool FrmCadNfeDados::conferirInscricaoDestinatario() {
  QSqlQuery r = fctx_.app.dmDb.session().execBound(
      "select c.TIPO_PESSOA, c.INSCEST, c.RG, c.NOME, ci.UF_SIGLA from cadastro c "
      "left join cidades ci on (ci.CIDADE_ID = c.CIDADE_ID) where c.CADASTRO_ID = ?",
      {nota_->fieldByName("CADASTRO_ID")});
  if (!r.next()) return true;
  frontend::InscricaoDestinatario inscricao;
  try {
    inscricao = frontend::inscricaoDestinatario(r.value(0).toInt(), texto(r.value(1)), texto(r.value(2)),
                                                texto(r.value(4)), texto(r.value(3)));
  } catch (const std::runtime_error& e) {
    ui_.error(e.what());
    return false;
  }
  // Whoever has no state registration buys as a final consumer (the authority refuses otherwise, 696).
  if (inscricao.indIEDest == fiscal::inNaoContribuinte && !consumidorFinal()) {
    ui_.error(kMsgConsumidorFinal);
    return false;
  }
  return true;
}

bool FrmCadNfeDados::Gravar() {
  gravou = false;
  if (recusarEmitida()) return false;
  // A note without items would only take a number that must then be voided.
  if (dm_.memProdutos.vazio()) {
    ui_.message(kMsgSemItens, Ui::Icon::Warning);
    return false;
  }
  if (!lerDigitados() || !conferirCfops() || !conferirInscricaoDestinatario()) return false;
  // What the window holds stays pending until the whole note is written, so a save that fails
  // can be repeated as it was.
  const EditDataset notaAntes = *nota_, freteAntes = *frete_, faturaAntes = *fatura_;
  const int idAntes = idnfe, numAntes = numnfe;
  std::vector<int> idsItensAntes;
  for (const ItemNota& i : dm_.memProdutos.linhas()) idsItensAntes.push_back(i.nfe_produto_nota_id);
  const auto desfazer = [&] {
    nota_.emplace(notaAntes);
    frete_.emplace(freteAntes);
    fatura_.emplace(faturaAntes);
    idnfe = idAntes;
    numnfe = numAntes;
    for (size_t k = 0; k < idsItensAntes.size() && k < itens().size(); ++k)
      itens()[k].nfe_produto_nota_id = idsItensAntes[k];
    renumeracao_.reset();
  };
  // A key stored on the row may have reached the authority: a save that would give the note
  // another key (its month, number, issuer or emission type changed) is undone until the
  // authority has said it does not know the stored one.
  struct ChaveAConsultar : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  const std::string chave = chaveGuardada();
  try {
    fctx_.app.dmDb.gravarEmTransacao(
        [&] {
          if (gravada_ || novo > 0)
            gravarAlteracao();
          else
            gravarNova();
          if (!chave.empty() && chave != chaveLiberada_ &&
              !frontend::montagemMantemChave(dm_.qryNfeEnvia(idnfe), chave, {fctx_.app.clock.now(), {}}))
            throw ChaveAConsultar(chave);
        },
        desfazer);
  } catch (const ChaveAConsultar&) {
    // Nothing of the save stays while the authority is asked (no lock held across the network).
    desfazer();
    return liberarChave(chave) && Gravar();
  } catch (...) {
    desfazer();
    throw;
  }
  gravada_ = true;
  gravou = true;
  reabrir();
  if (renumeracao_) {
    const std::string de = std::to_string(renumeracao_->first), para = std::to_string(renumeracao_->second);
    renumeracao_.reset();
    ui_.message("A numeração da nota foi alterada de " + de + " para " + para + ": o número " + de +
                " já estava em uso.");
  }
  return true;
}

bool FrmCadNfeDados::recusarEmitida() {
  // The row as it stands now: another station, or this window's own query of a stored key, may
  // have recorded it issued since the window opened.
  if (!somenteLeitura_ && (gravada_ || novo > 0) && idnfe > 0) {
    QSqlQuery r = fctx_.app.dmDb.session().execBound(
        "select coalesce(EMITIDA, ''), coalesce(CANCELADA, '') from nfe_dados where NFE_DADOS_ID = ?", {idnfe});
    somenteLeitura_ = r.next() && emitidaPelaSefaz(texto(r.value(0)), texto(r.value(1)));
  }
  if (!somenteLeitura_) return false;
  ui_.message(frontend::kMsgNFeJaEmitida, Ui::Icon::Warning);
  return true;
}

std::string FrmCadNfeDados::chaveGuardada() const {
  if (!gravada_ && novo <= 0) return {};
  QSqlQuery r = fctx_.app.dmDb.session().execBound(
      "select coalesce(CHAVENFE, ''), coalesce(EMITIDA, '') from nfe_dados where NFE_DADOS_ID = ?", {idnfe});
  if (!r.next() || r.value(1).toString() == "S") return {};
  const std::string chave = platform::onlyDigits(r.value(0).toString().toStdString());
  // A text that is no valid key was never sent.
  return fiscal::ValidarChave(chave) ? chave : std::string();
}

int FrmCadNfeDados::tomarNumero() {
  const int emitente = nota().fieldByName("NFE_EMITENTE_ID").toInt();
  const long long n = dm_.tomarNumero(emitente, 1, nota().fieldByName("MODELO").toInt(),
                                      nota().fieldByName("SERIE").toInt(), idnfe);
  setCampo(nota(), "NUMERO", static_cast<int>(n));
  return static_cast<int>(n);
}

void FrmCadNfeDados::conferirNumero() {
  // A note already sent keeps its number whatever happens; a draft keeps it unless another row
  // of its issuer, model and series holds it too (older versions gave every draft the same
  // number), and then takes the next free one.
  const std::string emitida = texto(nota().fieldByName("EMITIDA"));
  if (emitida == "S" || texto(nota().fieldByName("CANCELADA")) == "S" ||
      !platform::trim(texto(nota().fieldByName("PROTOCOLO"))).empty())
    return;
  const int emitente = nota().fieldByName("NFE_EMITENTE_ID").toInt();
  const long long numero = nota().fieldByName("NUMERO").toLongLong();
  dm_.travarNumeracao(emitente, 1);
  if (numero > 0 && !dm_.numeroEmUso(emitente, nota().fieldByName("MODELO").toInt(),
                                     nota().fieldByName("SERIE").toInt(), numero, idnfe)) {
    dm_.elevarNumero(emitente, 1, numero);
    return;
  }
  const int novoNumero = tomarNumero();
  if (numero > 0) renumeracao_ = {numero, novoNumero};
}

void FrmCadNfeDados::gravarFatura() {
  if (fatura().state() != EditDataset::Estado::Inserindo) {
    DmNFE::ApplyUpdates(fatura());
    return;
  }
  fatura().setField("NFE_DADOS_ID", idnfe);
  const long long idFatura = fatura().post();
  // The invoice's number is its own id followed by the note's (invoice 12 of note 345: "12345").
  const std::string numero = std::to_string(idFatura) + std::to_string(idnfe);
  fctx_.app.dmDb.executarSql("update nfe_fatura set NUM_FATURA = ? where NFE_FATURA_ID = ?", {q(numero), idFatura});
}

void FrmCadNfeDados::gravarNova() {
  // The number first: the issuer's numbering row is the first lock of every saving station.
  numnfe = tomarNumero();
  idnfe = static_cast<int>(nota().post());
  const int sinal = sinalDaDirecao();
  std::vector<long long> ids;
  for (const ItemNota& i : dm_.memProdutos.linhas()) {
    const long long id = gravarItem(i, std::nullopt);
    ids.push_back(id);
    movimentarEstoque(i.produto_id, sinal * i.quant_com, id, i.valor_unit_com);
  }
  if (texto(frete().fieldByName("TRANSPORTADORA_ID")).empty()) frete().setField("TRANSPORTADORA_ID", 0);
  frete().setField("NFE_DADOS_ID", idnfe);
  DmNFE::ApplyUpdates(frete());
  if (cbDuplicatas) {
    gravarFatura();
    gravarDuplicatas(fatura().fieldByName("NFE_FATURA_ID").toLongLong());
  } else {
    DmNFE::CancelUpdates(fatura());
  }
  // The items now have their rows: a later save keeps them.
  for (size_t k = 0; k < ids.size(); ++k) itens()[k].nfe_produto_nota_id = static_cast<int>(ids[k]);
}

void FrmCadNfeDados::gravarAlteracao() {
  DmDb& db = fctx_.app.dmDb;
  // What the stock holds for the note now: each saved item's quantity with the saved direction.
  struct Salvo {
    int produto;
    double movimento;
    double valor;
  };
  std::map<long long, Salvo> salvos;
  conferirNumero();
  QSqlQuery r = db.session().execBound(
      "select npn.NFE_PRODUTO_NOTA_ID, npn.NFE_PRODUTO_ID, npn.QUANT_COM, npn.VALOR_UNIT_COM, nd.TIPONF "
      "from nfe_produto_nota npn join nfe_dados nd on (nd.NFE_DADOS_ID = npn.NFE_DADOS_ID) "
      "where npn.NFE_DADOS_ID = ?",
      {idnfe});
  while (r.next()) {
    const int sinal = r.value(4).toInt() == 0 ? 1 : -1;
    salvos[r.value(0).toLongLong()] = {r.value(1).toInt(), sinal * r.value(2).toDouble(), r.value(3).toDouble()};
  }
  db.executarSql("delete from nfe_produto_nota where nfe_dados_id = ?", {idnfe});
  DmNFE::ApplyUpdates(nota());
  const int sinal = sinalDaDirecao();
  std::vector<long long> ids;
  for (const ItemNota& i : dm_.memProdutos.linhas()) {
    const auto salvo = salvos.find(i.nfe_produto_nota_id);
    const bool mantido = i.nfe_produto_nota_id != kIdProvisorio && salvo != salvos.end();
    const long long id = gravarItem(i, mantido ? std::optional<long long>(i.nfe_produto_nota_id) : std::nullopt);
    ids.push_back(id);
    double anterior = 0;
    if (mantido) {
      // A kept item whose product changed returns the old product and takes the new one.
      if (salvo->second.produto != i.produto_id)
        movimentarEstoque(salvo->second.produto, -salvo->second.movimento, id, salvo->second.valor);
      else
        anterior = salvo->second.movimento;
      salvos.erase(salvo);
    }
    movimentarEstoque(i.produto_id, sinal * i.quant_com - anterior, id, i.valor_unit_com);
  }
  // Items removed give their goods back.
  for (const auto& [id, s] : salvos) movimentarEstoque(s.produto, -s.movimento, id, s.valor);
  if (texto(frete().fieldByName("TRANSPORTADORA_ID")).empty()) setCampo(frete(), "TRANSPORTADORA_ID", 0);
  if (frete().state() == EditDataset::Estado::Inserindo) frete().setField("NFE_DADOS_ID", idnfe);
  DmNFE::ApplyUpdates(frete());
  // An invoice the note never had is written only when instalments are asked for.
  if (fatura().state() == EditDataset::Estado::Inserindo && !cbDuplicatas)
    DmNFE::CancelUpdates(fatura());
  else
    gravarFatura();
  for (size_t k = 0; k < ids.size(); ++k) itens()[k].nfe_produto_nota_id = static_cast<int>(ids[k]);
}

// After a save the window edits the rows it wrote.
void FrmCadNfeDados::reabrir() {
  abrirLinha(nota(), "NFE_DADOS", "NFE_DADOS_ID", idnfe);
  if (!nota().isEmpty()) nota().edit();
  const auto porNota = [&](EditDataset& conjunto, const char* tabela, const char* chave) {
    const long long id = conjunto.isEmpty() ? 0 : conjunto.fieldByName(chave).toLongLong();
    abrirLinha(conjunto, tabela, chave, static_cast<int>(id));
    if (!conjunto.isEmpty()) conjunto.edit();
  };
  porNota(frete(), "NFE_FRETE", "NFE_FRETE_ID");
  porNota(fatura(), "NFE_FATURA", "NFE_FATURA_ID");
}

// --- A saved note ----------------------------------------------------------------------------

void FrmCadNfeDados::AlteraNfe() {
  DmDb& db = fctx_.app.dmDb;
  idnfe = novo;
  abrirLinha(nota(), "NFE_DADOS", "NFE_DADOS_ID", idnfe);
  if (nota().isEmpty()) {
    ui_.error("A nota " + std::to_string(idnfe) + " não existe.");
    return;
  }
  somenteLeitura_ =
      emitidaPelaSefaz(texto(nota().fieldByName("EMITIDA")), texto(nota().fieldByName("CANCELADA")));
  if (!somenteLeitura_) nota().edit();
  // A note without a freight or invoice row gets new ones of its own, never another note's.
  const auto daNota = [&](EditDataset& conjunto, const char* tabela) {
    conjunto.sql = std::string("select * from ") + tabela + " where NFE_DADOS_ID = " + std::to_string(idnfe);
    conjunto.open();
    if (somenteLeitura_) return;
    if (conjunto.isEmpty()) {
      conjunto.insert();
      conjunto.setField("NFE_DADOS_ID", idnfe);
    } else {
      conjunto.edit();
    }
  };
  // Their ids come from the database when the note is saved.
  daNota(frete(), "NFE_FRETE");
  daNota(fatura(), "NFE_FATURA");

  dm_.memProdutos.Clear();
  QSqlQuery r = db.session().execBound(DmNFE::kQryLookProdutoNota, {idnfe});
  while (r.next()) {
    const auto c = [&](const char* nome) { return r.value(nome); };
    ItemNota i;
    i.nfe_produto_nota_id = c("NFE_PRODUTO_NOTA_ID").toInt();
    i.nfe_dados_id = c("NFE_DADOS_ID").toInt();
    i.produto_id = c("NFE_PRODUTO_ID").toInt();
    i.quant_tribut = c("QUANT_TRIBUT").toDouble();
    i.valor_und_tribut = c("VALOR_UND_TRIBUT").toDouble();
    i.valor_frete = c("VALOR_FRETE").toDouble();
    i.valor_seguro = c("VALOR_SEGURO").toDouble();
    i.valor_desconto = c("VALOR_DESCONTO").toDouble();
    i.quant_com = c("QUANT_COM").toDouble();
    i.valor_unit_com = c("VALOR_UNIT_COM").toDouble();
    i.valor_total_com = c("VALOR_TOTAL_COM").toDouble();
    i.icms_cst = c("ICMS_CST").toInt();
    i.icms_origem = c("ICMS_ORIGEM").toInt();
    i.icms_modbc = c("ICMS_MODBC").toInt();
    i.icms_valor_bc = c("ICMS_VALOR_BC").toDouble();
    i.icms_aliquota = c("ICMS_ALIQUOTA").toDouble();
    i.icms_valor = c("ICMS_VALOR").toDouble();
    i.icms_predbc = c("ICMS_PREDBC").toDouble();
    lerIdentificacao(i, r);
    i.cfop = texto(c("cfop"));
    i.icms_cson = texto(c("ICMS_CSOSN"));
    i.pis_ppis = textoAliquota(c("PIS_ALIQUOTA").toDouble());
    i.pis_cst = texto(c("PIS_CST"));
    i.pis_valor = c("PIS_VALOR").toDouble();
    i.pis_valor_bc = c("PIS_VALOR_BC").toDouble();
    i.cofins_pcofins = textoAliquota(c("COFINS_ALIQUOTA").toDouble());
    i.cofinsnt_cst = texto(c("COFINS_CST"));
    i.cofins_valor = c("COFINS_VALOR").toDouble();
    i.cofins_valor_bc = c("COFINS_VALOR_BC").toDouble();
    dm_.memProdutos.append(std::move(i));
  }
  numnfe = 0;
  // Items added to the reopened note take its CFOP, the first item's.
  edfCfop = dm_.memProdutos.vazio() ? std::string() : platform::trim(dm_.memProdutos.linhas().front().cfop);
  // The saved items keep the rates they were saved with until the note's destination changes.
  chaveAliquotas_ = chaveAliquotas();
  gravada_ = true;
}

// --- A note redirected from a received NF-e -------------------------------------------------

void FrmCadNfeDados::RedirectNfe() {
  novaNFE();
  // The new note's id comes from the database when it is saved, after the origin note the
  // redirect window records. Its status letter stays unset until it is saved or sent.
  nota().setField("EMITIDA", QVariant());

  const WindowResult r = ui_.openWindow(janela::FrmRedirecionarNfe);
  if (r.accepted) carregarRedirecionada(static_cast<int>(r.fields.integer("idnfeimport", 0)));
  totalizaNota();
}

void FrmCadNfeDados::carregarRedirecionada(int origem) {
  idnfeimport = origem;
  dm_.memProdutos.Clear();
  QSqlQuery o = fctx_.app.dmDb.session().execBound(DmNFE::kQryLookProdutoNota, {idnfeimport});
  while (o.next()) {
    const auto c = [&](const char* nome) { return o.value(nome); };
    ItemNota i;
    i.nfe_dados_id = idnfe;
    lerIdentificacao(i, o);
    i.cfop = edfCfop;
    i.produto_id = c("NFE_PRODUTO_ID").toInt();
    i.quant_com = c("QUANT_COM").toDouble();
    i.quant_tribut = i.quant_com;
    i.valor_unit_com = c("VALOR_UNIT_COM").toDouble() - c("VALOR_DESCONTO").toDouble();
    i.valor_und_tribut = i.valor_unit_com;
    i.valor_total_com = frontend::valorDoItem(i.quant_com, i.valor_unit_com, 0).vProd;
    // The taxes are the operator's to set for the new note.
    i.icms_cson = "0";
    i.pis_cst = "0";
    i.cofinsnt_cst = "0";
    i.pis_ppis = "0";
    i.cofins_pcofins = "0";
    i.nfe_produto_nota_id = kIdProvisorio;
    dm_.memProdutos.append(std::move(i));
  }
}

// --- Complementary text and closing ----------------------------------------------------------

std::string FrmCadNfeDados::GetinfoComplementar() {
  const auto e = emitente();
  if (!e) return {};
  QSqlQuery d = fctx_.app.dmDb.session().execBound("select INFO_COMP, TIPO_PESSOA from cadastro where CADASTRO_ID = ?",
                                                    {nota().fieldByName("CADASTRO_ID")});
  const bool temPessoa = d.next();
  const std::string infoPessoa = temPessoa ? texto(d.value(0)) : std::string();
  const std::string tipoPessoa = temPessoa ? texto(d.value(1)) : std::string();
  std::string r = texto(e->value("INFO_COMP")) + "; " + infoPessoa + "\r";
  if (e->value("CRT").toInt() == 3 && texto(nota().fieldByName("TIPONF")) == "1" && tipoPessoa != "2")
    r += " \"SUSPENSÃO DE PIS E COFINS CONFORME LEI Nº 11.196,DE 2005, ART 48\"\r";
  if (tipoPessoa != "2") {
    const double valorNF = nota().fieldByName("VALOR_NF").toDouble();
    const double f = valorNF * e->value("TRIB_FED").toDouble() / 100;
    const double est = valorNF * e->value("TRIB_EST").toDouble() / 100;
    r += "Trib aprox: " + platform::formatFloat("#,##0.00", f) + " Fed.     " + platform::formatFloat("#,##0.00", est) +
         " Est.   0,00 Mun.     Fonte: IBPT";
  }
  return r;
}

void FrmCadNfeDados::Label54DblClick() { ui_.message(GetinfoComplementar()); }

void FrmCadNfeDados::FormDestroy() {
  // Pending rows are dropped: a note never saved leaves nothing behind.
  for (EditDataset* c : {&nota(), &frete(), &fatura()}) {
    DmNFE::CancelUpdates(*c);
    c->close();
  }
  dm_.memProdutos.Clear();
}
