// The NF-e window's items: the product "Inserir" adds, the item grid's keys, the "Impostos" page's
// rates, codes and contributions, the carrier, and a return's items priced from the note it
// returns. The rules are NotaEmEdicao's and frontend::devolucao's; here the boxes are read and the
// refusals told.

#include <stdexcept>

#include "app/regras_item.h"
#include "app/ui.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/operacao_da_nota.h"
#include "frontend/dados/tributos_produto.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace {

std::string texto(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }

constexpr auto aliquotaDoTexto = &NotaEmEdicao::aliquotaDoTexto;

}  // namespace

// --- The items' rates for the note's destination --------------------------------------------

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

// --- A return's items ------------------------------------------------------------------------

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
