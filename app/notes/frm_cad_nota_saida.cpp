#include "app/notes/frm_cad_nota_saida.h"

#include <QDate>
#include <QSqlQuery>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "app/dm_db.h"
#include "app/gravacao_financeiro.h"
#include "app/janelas.h"
#include "app/ui.h"
#include "app/origem_lancamento.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace {

QVariant data(const platform::Date& d) { return QDate(d.year, d.month, d.day); }
QVariant texto(const std::string& s) { return QString::fromStdString(s); }
std::string valor(double v) { return platform::formatFloat(FrmCadNotaSaida::kPadraoValor, v); }

}  // namespace

FrmCadNotaSaida::FrmCadNotaSaida(AppContext& c, Ui& u) : ctx(c), dmNota(*c.dmNota), ui(u) {}

long long FrmCadNotaSaida::numeroNota() const {
  // An opened note written by an older version may hold a number that is not an integer: its
  // items then live under its id, as the grid opened them.
  return platform::parseInt(qryEditNota.NUM_NOTA).value_or(qryEditNota.NOTA_ID);
}

std::optional<std::string> FrmCadNotaSaida::conferirItem(double quantidade, double valorUnit, double desconto) {
  return regras_item::conferir(quantidade, valorUnit, desconto);
}

std::optional<std::string> FrmCadNotaSaida::conferirDescontoNota(double desconto) const {
  if (desconto < 0 || DmNota::centavos(desconto) > DmNota::centavos(edtSubTotal)) return kMsgDescontoNota;
  return std::nullopt;
}

bool FrmCadNotaSaida::recusar(const std::optional<std::string>& motivo) {
  if (!motivo) return false;
  ui.message(*motivo, Ui::Icon::Warning);
  changed();
  return true;
}

double FrmCadNotaSaida::numero(const char* legenda, const std::string& t) {
  return platform::readNumberField(legenda, t);
}

void FrmCadNotaSaida::FormCreate() {
  QSqlQuery e = ctx.dmDb.session().query(
      "select LOGRADOURO, NUMERO, BAIRRO, CIDADE, UF, CPF_CNPJ, RAZAO_SOCIAL from emitente limit 1");
  if (e.next()) {
    auto c = [&](int i) { return e.value(i).toString().toStdString(); };
    linhaend1 = c(0) + ", " + c(1);
    linhaend2 = c(2);
    cidadefone = c(3) + "-" + c(4);
    cnpj = c(5);
    razao = c(6);
  }
  qryLookUsuario = dmNota.qryLookUsuario();
  qryLookTipoPag = dmNota.qryLookTipoPag();
  edtParcelas.clear();
  for (int i = 1; i <= 12; ++i) edtParcelas.push_back(std::to_string(i));
  edtParcelasIndex = 0;
  edtPesEanVisible = ctx.dmDb.LeitorCB;
  edtCodigoVisible = !edtPesEanVisible;
  Alterar1Enabled = platform::parseInt(ctx.usuario.sPermiID).value_or(99) <= 1;
}

long long FrmCadNotaSaida::chaveItens() const { return chaveTrabalho_ != 0 ? chaveTrabalho_ : qryEditNota.NOTA_ID; }

void FrmCadNotaSaida::FormShow() {
  if (mostrada_) return;
  mostrada_ = true;
  // Working rows of windows that died more than a day ago go; a live station's never do.
  ctx.dmDb.limparTrabalhoAbandonado("venda_temp", "NOTA_ID");
  if (novo)
    novaNota();
  else
    alterNota();
  if (!novo && tiponota != 0) {
    // An opened sale or purchase keeps showing the copy its grid has already read.
    dmNota.limpaVendaTemp(std::to_string(chaveItens()));
  }
  // A quote's "Gravar e Continuar" would write stock movements and receivables for it.
  if (tiponota == 0) RxSpeedButton1Visible = false;
  changed();
}

void FrmCadNotaSaida::novaNota() {
  edtqtd = "1";
  edtSubTotal = 0;
  edtTotalNota = 0;
  cbPrint = tiponota < 0;
  foco = edtPesEanVisible ? "edtPesEan" : "edtProduto";
  qryEditNota = Nota{};
  // The number is the note's id, given by the database when the note is saved; until then the
  // items live under a key of this window alone, so no other station's note can mix with them.
  chaveTrabalho_ = ctx.dmDb.chaveDeTrabalho();
  qryEditNota.CADASTRO_ID = 1;
  qryEditNota.AGENTE_ID = platform::parseInt(ctx.usuario.sUserID).value_or(0);
  qryEditNota.DATA = qryEditNota.DATA_SAIDA = ctx.clock.today();
  qryEditNota.TIPONOTA = tiponota;
  qryEditNota.TIPOPAG_ID = 0;
  qryLookCliente = dmNota.clientePorId(1);
  RxDBCalcEdit2 = valor(0);
  Memo1.clear();
  gravada_ = false;
  dmNota.abreVendaTemp(std::to_string(chaveItens()));
}

void FrmCadNotaSaida::alterNota() {
  QSqlQuery r = ctx.dmDb.session().execBound(
      "select NOTA_ID, NUM_NOTA, CADASTRO_ID, AGENTE_ID, VALOR, DESCONTO, DATA, DATA_SAIDA, TIPONOTA, CAMPOC, "
      "TIPOPAG_ID from nota where nota_id = ?",
      {idNota});
  if (!r.next()) throw std::runtime_error("Nota " + std::to_string(idNota) + " não encontrada");
  auto d = [&](int i) {
    QDate q = r.value(i).toDate();
    return q.isValid() ? platform::Date(q.year(), q.month(), q.day()) : platform::Date();
  };
  qryEditNota.NOTA_ID = r.value(0).toLongLong();
  qryEditNota.NUM_NOTA = r.value(1).toString().toStdString();
  if (qryEditNota.NUM_NOTA.empty()) qryEditNota.NUM_NOTA = std::to_string(qryEditNota.NOTA_ID);
  qryEditNota.CADASTRO_ID = r.value(2).toLongLong();
  qryEditNota.AGENTE_ID = r.value(3).toLongLong();
  qryEditNota.VALOR = r.value(4).toDouble();
  qryEditNota.DESCONTO = r.value(5).toDouble();
  qryEditNota.DATA = d(6);
  qryEditNota.DATA_SAIDA = d(7);
  qryEditNota.TIPONOTA = r.value(8).toInt();
  qryEditNota.CAMPOC = r.value(9).toString().toStdString();
  qryEditNota.TIPOPAG_ID = r.value(10).toLongLong();
  qryLookCliente = dmNota.clientePorId(qryEditNota.CADASTRO_ID);
  RxDBCalcEdit2 = valor(qryEditNota.DESCONTO);
  edtTotalNota = qryEditNota.VALOR;
  Memo1 = qryEditNota.CAMPOC;
  const std::string id = std::to_string(qryEditNota.NOTA_ID);
  if (tiponota == 0) {
    dmNota.abreVendaTemp(id);
    cbPrintEnabled = false;
  } else {
    // The copy of the saved items lives under this window's key: another station showing the
    // same note makes its own. The unit price is the one the note's stock movement kept for the
    // product (a sale's selling price, a purchase's cost), the line discount what the stored net
    // value leaves of it.
    chaveTrabalho_ = ctx.dmDb.chaveDeTrabalho();
    const std::string chave = std::to_string(chaveTrabalho_);
    auto precos = dmNota.precosDoEstoque(numeroNota(), tiponota);
    for (const MovimentoNota& m : dmNota.qryPesMovimento(qryEditNota.NOTA_ID)) {
      const double q = std::fabs(m.QUANTIDADE);
      double unit = 0;
      auto& fila = precos[m.produto_id];
      if (!fila.empty()) {
        unit = fila.front();
        fila.pop_front();
      }
      if (!(unit > 0)) unit = q > 0 ? m.VALOR / q : m.VALOR;
      const double desconto = DmNota::centavos(regras_item::valorDaLinha(q, unit, 0).vProd - m.VALOR);
      dmNota.SQLInserirVT(m.DESCRICAO, chaveTrabalho_, m.produto_id, unit, desconto, m.QUANTIDADE);
    }
    dmNota.abreVendaTemp(chave);
    btnGravarVisible = false;
  }
  edtSubTotal = 0;
  for (const auto& i : itens()) edtSubTotal += i.VALORTOTAL();
  edtSubTotal = DmNota::centavos(edtSubTotal);
  // "Parcelas" and the payment type as the note was saved.
  setParcelas();
  const int n = dmNota.parcelasDaNota(numeroNota());
  while (n > 0 && static_cast<int>(edtParcelas.size()) < n) edtParcelas.push_back(std::to_string(edtParcelas.size() + 1));
  edtParcelasIndex = n > 0 ? n - 1 : (edtParcelas.empty() ? -1 : 0);
  RxSpeedButton1Visible = false;
  gravada_ = true;
}

void FrmCadNotaSaida::precoDoProduto() {
  if (!qryLookEstoque) return;
  edtvalorunit = valor(tiponota < 1 ? qryLookEstoque->PRECO : qryLookEstoque->VALORCUSTO);
}

void FrmCadNotaSaida::inserirOuFocar() {
  if (ctx.dmDb.insereQuantidade) {
    foco = "edtqtd";
  } else {
    inserirProduto();
    edtPesEan.clear();
  }
}

void FrmCadNotaSaida::lerCodigoDeBarras(const std::string& t) {
  edtPesEan = t;
  edtPesEanSelecionado = false;
  auto p = dmNota.produtoPorEAN(t);
  if (!p) {
    ui.message("Produto não Cadastrado");
    edtPesEanSelecionado = true;
    changed();
    return;
  }
  qryLookEstoque = *p;
  precoDoProduto();
  // A scanner types the next code right after this one: the item goes in at once, whatever
  // "insereQuantidade" asks, and the keys stay in the bar-code box, so a second scan is never read
  // as a quantity.
  inserirProduto();
  edtPesEan.clear();
  foco = "edtPesEan";
  changed();
}

void FrmCadNotaSaida::inserirAchado(const std::optional<ProdutoEstoque>& p) {
  if (!p) {
    qryLookEstoque.reset();
    ui.message("Produto não Cadastrado");
    changed();
    return;
  }
  escolherProduto(*p);
  inserirProduto();
}

void FrmCadNotaSaida::confirmarProduto(const std::string& t) {
  edtProduto = t;
  if (qryLookEstoque && !t.empty() && qryLookEstoque->DESCRICAO == t) {
    inserirProduto();
    return;
  }
  inserirAchado(t.empty() ? std::nullopt : dmNota.produtoPorNome(t));
}

void FrmCadNotaSaida::confirmarCodigo(const std::string& t) {
  edtCodigo = t;
  std::optional<ProdutoEstoque> p;
  if (!t.empty()) {
    p = dmNota.produtoPorEAN(t);
    if (!p) p = dmNota.produtoPorCodigo(t);
  }
  inserirAchado(p);
}

void FrmCadNotaSaida::aoDigitarProduto(const std::string& t) {
  edtProduto = t;
  if (qryLookEstoque && qryLookEstoque->DESCRICAO != t) qryLookEstoque.reset();
}

void FrmCadNotaSaida::aoDigitarCodigo(const std::string& t) {
  edtCodigo = t;
  if (qryLookEstoque && qryLookEstoque->cEAN != t) qryLookEstoque.reset();
}

void FrmCadNotaSaida::escolherProduto(const ProdutoEstoque& p) {
  qryLookEstoque = p;
  edtProduto = p.DESCRICAO;
  edtCodigo = p.cEAN;
  precoDoProduto();
  mostrarFoto();
  changed();
}

void FrmCadNotaSaida::mostrarFoto() {
  if (!qryLookEstoque) return;
  const std::filesystem::path pasta = ctx.dmDb.pastaImagens();
  const auto foto = platform::paths::findAnyCase(pasta / ("pro" + std::to_string(qryLookEstoque->produto_id) + ".jpg"));
  const auto falha = platform::paths::findAnyCase(pasta / "failure.jpg");
  std::error_code ec;
  // Without the photo nor "failure.jpg" the product is shown without a picture, quietly: a
  // missing picture must not stop the sale at every product chosen.
  if (std::filesystem::exists(foto, ec))
    Image1 = foto.string();
  else if (std::filesystem::exists(falha, ec))
    Image1 = falha.string();
  else
    Image1.clear();
}

void FrmCadNotaSaida::inserirProduto() {
  // An opened sale is shown as it was saved.
  if (!btnGravarVisible) return;
  if (!qryLookEstoque) {
    ui.message("Produto não Cadastrado");
    return;
  }
  double qtd = 0, preco = 0;
  try {
    qtd = numero(kLegendaQtd, edtqtd);
    preco = numero(kLegendaValor, edtvalorunit);
  } catch (const platform::FieldError& e) {
    ui.error(e.what());
    foco = e.caption() == kLegendaQtd ? "edtqtd" : "edtvalorunit";
    changed();
    return;
  }
  if (recusar(conferirItem(qtd, preco, 0))) return;
  const long long id = dmNota.SQLInserirVT(qryLookEstoque->DESCRICAO, chaveItens(),
                                           qryLookEstoque->produto_id, preco, 0, qtd);
  edtqtd = "1";
  dmNota.abreVendaTemp(std::to_string(chaveItens()));
  CalculaTotal();
  for (size_t i = 0; i < itens().size(); ++i)
    if (itens()[i].VENDA_TEMP_ID == id) linhaGrade = static_cast<int>(i);
  edtProduto.clear();
  edtCodigo.clear();
  edtPesEan.clear();
  // The boxes are empty: the next Enter or "Inserir" must find a product of its own.
  qryLookEstoque.reset();
  foco = "edtProduto";
  changed();
}

void FrmCadNotaSaida::pesquisarProduto() {
  WindowResult r = ui.openWindow(janela::FrmPesProduto);
  if (!r.accepted) return;
  ui.message(r.fields.text("xProd") + " : " + r.fields.text("xPed"));
  auto p = dmNota.produtoPorId(r.fields.integer("produto_id"));
  if (!p) return;
  // The boxes show the product found until it is inserted.
  escolherProduto(*p);
  inserirOuFocar();
  changed();
}

void FrmCadNotaSaida::cadastrarProduto() {
  WindowResult r = ui.openWindow(
      janela::FrmCadProduto,
      {{"idproduto", "0"}, {"notaid", qryEditNota.NUM_NOTA}, {"btnsaveGo.Visible", "False"}});
  if (!r.accepted) return;
  auto p = dmNota.produtoPorId(r.fields.integer("idproduto"));
  if (!p) return;
  qryLookEstoque = *p;
  precoDoProduto();
  if (tiponota <= 0 && !ctx.dmDb.insereQuantidade) {
    inserirProduto();
    edtPesEan.clear();
  } else {
    foco = "edtqtd";
    edtProduto = p->DESCRICAO;
    edtPesEan = p->cEAN;
  }
  changed();
}

void FrmCadNotaSaida::alterarItem() {
  if (!Alterar1Enabled || dmNota.vendaTempId.empty()) return;
  if (linhaGrade < 0 || linhaGrade >= static_cast<int>(itens().size())) return;
  const ItemVendaTemp item = itens()[linhaGrade];
  WindowResult r = ui.openWindow(janela::FrmCadVendaTemp, {{"lblCaptionForm", item.PRODUTO},
                                                           {"edtQtd", platform::formatFloat(",0.00", item.QUANTIDADE)},
                                                           {"edtDesconto", valor(item.DESCONTO)},
                                                           {"edtValorUnit", valor(item.VALORUNIT)}});
  if (!r.accepted) return;
  double qtd = 0, desconto = 0, preco = 0;
  try {
    qtd = numero("Quantidade", r.fields.text("edtQtd"));
    desconto = numero("Desconto", r.fields.text("edtDesconto"));
    preco = numero("Valor unitário", r.fields.text("edtValorUnit"));
  } catch (const platform::FieldError& e) {
    ui.error(e.what());
    return;
  }
  if (recusar(conferirItem(qtd, preco, desconto))) return;
  dmNota.SQLUpdateVT(item.PRODUTO, item.VENDA_TEMP_ID, preco, desconto, qtd);
  dmNota.abreVendaTemp(dmNota.vendaTempId);
  CalculaTotal();
  changed();
}

void FrmCadNotaSaida::excluirItem() {
  if (linhaGrade < 0 || linhaGrade >= static_cast<int>(itens().size())) return;
  dmNota.SQLDeleteVT(itens()[linhaGrade].VENDA_TEMP_ID);
  dmNota.abreVendaTemp(dmNota.vendaTempId);
  CalculaTotal();
  changed();
}

void FrmCadNotaSaida::CalculaTotal() {
  // Each line in cents, as its item row is stored, so the note's total is their sum.
  double subtotal = 0;
  for (const auto& i : itens()) subtotal += i.VALORTOTAL();
  edtSubTotal = DmNota::centavos(subtotal);
  qryEditNota.VALOR = DmNota::centavos(edtSubTotal - qryEditNota.DESCONTO);
  edtTotalNota = qryEditNota.VALOR;
  linhaGrade = itens().empty() ? -1 : 0;
}

void FrmCadNotaSaida::aoMudarDesconto(const std::string& t) {
  double desconto = 0;
  try {
    desconto = numero("Desconto", t);
  } catch (const platform::FieldError& e) {
    ui.error(e.what());
    RxDBCalcEdit2 = valor(qryEditNota.DESCONTO);
    changed();
    return;
  }
  if (recusar(conferirDescontoNota(desconto))) {
    RxDBCalcEdit2 = valor(qryEditNota.DESCONTO);
    return;
  }
  qryEditNota.DESCONTO = DmNota::centavos(desconto);
  RxDBCalcEdit2 = t;
  // The totals follow the discount at once, so the note is never saved with a total and
  // instalments that ignore it.
  CalculaTotal();
  changed();
}

void FrmCadNotaSaida::descontoPorPercentual() {
  auto r = ui.inputBox("Desconto", "Digite o porcentual", "5");
  if (!r) return;
  auto p = platform::parseFloatBr(*r);
  if (!p || !std::isfinite(*p)) {
    ui.message("Erro na fórmula percentual");
    return;
  }
  const double desconto = DmNota::centavos(edtSubTotal * *p / 100);
  if (recusar(conferirDescontoNota(desconto))) return;
  qryEditNota.DESCONTO = desconto;
  RxDBCalcEdit2 = valor(qryEditNota.DESCONTO);
  CalculaTotal();
  changed();
}

void FrmCadNotaSaida::escolherTipoPagamento(long long id) {
  qryEditNota.TIPOPAG_ID = id;
  setParcelas();
  changed();
}

void FrmCadNotaSaida::setParcelas() {
  int parcelas = 0;
  for (const auto& t : qryLookTipoPag)
    if (t.TIPOPAG_ID == qryEditNota.TIPOPAG_ID) parcelas = t.PARCELAS;
  edtParcelas.clear();
  for (int i = 1; i <= parcelas; ++i) edtParcelas.push_back(std::to_string(i));
  edtParcelasIndex = edtParcelas.empty() ? -1 : 0;
}

void FrmCadNotaSaida::escolherCliente(const ClienteNota& c) {
  qryEditNota.CADASTRO_ID = c.CADASTRO_ID;
  qryLookCliente = c;
  changed();
}

void FrmCadNotaSaida::cadastrarCliente() {
  WindowResult r = ui.openWindow(janela::FrmCadCadastro, {{"tipoCadastro", "0"}, {"idcadastro", "0"}});
  if (!r.accepted) return;
  if (auto c = dmNota.clientePorId(r.fields.integer("idcadastro"))) escolherCliente(*c);
}

// --- Saving ------------------------------------------------------------------------------------

void FrmCadNotaSaida::GravarNota() {
  // The boxes of the note as the window shows them, for the messages of a refused save.
  DmDb::ComLegendas legendas(ctx.dmDb, {{"nota.NUM_NOTA", "Nº Nota"}, {"nota.DATA", "Data"},
                                        {"nota.CAMPOC", "Observações da nota"}});
  qryEditNota.CAMPOC = Memo1;
  if (gera && tiponota == 0) {
    qryEditNota.TIPONOTA = -1;
    tiponota = -1;
  }
  DmDb::Row row = {{"NUM_NOTA", texto(qryEditNota.NUM_NOTA)},
                   {"CADASTRO_ID", qryEditNota.CADASTRO_ID},
                   {"AGENTE_ID", qryEditNota.AGENTE_ID},
                   {"VALOR", qryEditNota.VALOR},
                   {"DESCONTO", qryEditNota.DESCONTO},
                   {"DATA", data(qryEditNota.DATA)},
                   {"DATA_SAIDA", data(qryEditNota.DATA_SAIDA)},
                   {"TIPONOTA", qryEditNota.TIPONOTA},
                   {"CAMPOC", texto(qryEditNota.CAMPOC)},
                   {"TIPOPAG_ID", qryEditNota.TIPOPAG_ID}};
  if (!gravada_) {
    // The note's number is the id the database gives its row, so the items, stock and
    // instalments stored under the number always name this note, however many stations save.
    row.erase(row.begin());
    qryEditNota.NOTA_ID = ctx.dmDb.inserirRetornandoId("nota", row);
    qryEditNota.NUM_NOTA = std::to_string(qryEditNota.NOTA_ID);
    ctx.dmDb.atualizarRegistro("nota", {{"NUM_NOTA", texto(qryEditNota.NUM_NOTA)}}, "NOTA_ID", qryEditNota.NOTA_ID);
  } else {
    ctx.dmDb.atualizarRegistro("nota", row, "NOTA_ID", qryEditNota.NOTA_ID);
  }
}

void FrmCadNotaSaida::InserirMovimento() {
  if (itens().empty()) return;
  const long long nNota = numeroNota();
  const std::string origem = textoDaOrigem(tiponota > 0 ? OrigemLancamento::NotaEntrada : OrigemLancamento::NotaSaida);
  const QVariant hoje = data(ctx.clock.today());
  std::vector<std::vector<QVariant>> movimentos, estoque;
  for (const auto& i : itens()) {
    movimentos.push_back({nNota, "PRODUTOS", i.PRODUTO_ID, i.VALORTOTAL(), i.QUANTIDADE});
    estoque.push_back({i.PRODUTO_ID, hoje, i.QUANTIDADE * tiponota, texto(origem), texto(std::to_string(nNota)),
                       tiponota > 0 ? i.VALORUNIT : 0.0, tiponota < 0 ? i.VALORUNIT : 0.0});
  }
  dmNota.inserirLinhas("movimento", {"NOTA_ID", "ORIGEM", "ORIGEM_ID", "VALOR", "QUANTIDADE"}, movimentos);
  dmNota.inserirLinhas("movimento_estoque",
                       {"PRODUTO_ID", "DATA", "QUANTIDADE", "ORIGEM", "ORIGEM_ID", "VALORCUSTO", "VALORVENDA"},
                       estoque);
}

std::optional<platform::Date> FrmCadNotaSaida::primeiroVencimento() {
  platform::Date d = qryEditNota.DATA;
  if (qryEditNota.TIPOPAG_ID == 5 && qryEditNota.CADASTRO_ID > 1) {
    auto r = ui.inputBox("1° Vencimento", "Informe o primeiro vencimento", platform::formatDate(d));
    if (r) {
      try {
        d = platform::readDateField("1° Vencimento", *r);
      } catch (const platform::FieldError& e) {
        ui.error(e.what());
        return std::nullopt;
      }
    }
  }
  return d;
}

void FrmCadNotaSaida::financeiro() {
  const int n = edtParcelas.empty() ? 0 : edtParcelasIndex + 1;
  iparcelas = n;
  parcelas_ = DmNota::dividirParcelas(edtTotalNota, n);
  if (n <= 0) return;
  const long long nNota = numeroNota();
  // A purchase is money owed to the supplier, as the payables of imported purchases are.
  const int tipo = tiponota > 0 ? -1 : 1;
  std::vector<LancamentoFinanceiro> parcelas;
  for (int k = 1; k <= n; ++k) {
    const QVariant vencimento = data(datainicio.addMonths(k - 1));
    LancamentoFinanceiro l;
    l.notaId = nNota;
    l.empresa = ctx.dmDb.idEmpresa;
    l.usuarioId = qryEditNota.AGENTE_ID;
    l.tipo = tipo;
    l.descricao = texto(platform::utf8Left("Nota de saida " + qryEditNota.NUM_NOTA, 50)).toString();
    l.deId = qryEditNota.CADASTRO_ID;
    l.de = "CADASTRO";
    l.origem = LancamentoFinanceiro::textoOrigem(OrigemLancamento::NotaSaida);
    l.origemId = nNota;
    l.lancamento = data(qryEditNota.DATA);
    l.vencimento = vencimento;
    l.valor = parcelas_[k - 1];
    l.desconto = qryEditNota.DESCONTO;
    l.detalhes = QByteArray::fromStdString(Memo1);
    l.jurosId = 1;
    l.tipoPagId = qryEditNota.TIPOPAG_ID;
    l.contaId = 1;
    l.parcela = k;
    l.cadastroId = QVariant(qryEditNota.CADASTRO_ID);
    parcelas.push_back(std::move(l));
  }
  gravarLancamentos(ctx.dmDb, parcelas);
}

void FrmCadNotaSaida::Troco() {
  if (qryEditNota.TIPOPAG_ID != 0) return;
  if (!ui.confirm("Deseja calcular o troco ?")) return;
  auto r = ui.inputBox("Dinheiro", "Informe o valor entregue", valor(edtTotalNota));
  if (!r) return;
  std::optional<double> dado;
  try {
    dado = platform::readNumberField("Dinheiro", *r);
  } catch (const platform::FieldError& e) {
    ui.error(e.what());
    return;
  }
  if (*dado >= edtTotalNota)
    ui.message("Valor do Troco :  " + valor(*dado - edtTotalNota));
  else
    ui.message("O valor em Dinheiro esta menor que o valor total da nota.");
}

DadosReciboNota FrmCadNotaSaida::dadosRecibo() const {
  DadosReciboNota d;
  d.linhaend1 = linhaend1;
  d.linhaend2 = linhaend2;
  d.cidadefone = cidadefone;
  d.cnpj = cnpj;
  d.razao = razao;
  d.data = qryEditNota.DATA;
  d.numero = qryEditNota.NUM_NOTA;
  d.CADASTRO_ID = qryEditNota.CADASTRO_ID;
  if (qryLookCliente) d.NOME = qryLookCliente->NOME;
  d.itens = itens();
  d.total = edtTotalNota;
  d.TIPOPAG_ID = qryEditNota.TIPOPAG_ID;
  for (const auto& t : qryLookTipoPag)
    if (t.TIPOPAG_ID == qryEditNota.TIPOPAG_ID) d.tipoPagDescricao = t.DESCRICAO;
  d.memo = Memo1;
  d.iparcelas = iparcelas;
  d.parcelas = parcelas_;
  d.datainicio = datainicio;
  d.larguraMm = ctx.dmDb.largbobina <= 200 ? 58 : 80;
  return d;
}

void FrmCadNotaSaida::imprimirRecibo() {
  if (cbPrint && ctx.reciboNota) ctx.reciboNota->imprimir(dadosRecibo());
}

bool FrmCadNotaSaida::gravar(bool continuar) {
  // The total saved is the one the items and the discount give now.
  CalculaTotal();
  // Every line again, a working row written elsewhere included, and the note's discount.
  for (const auto& i : itens())
    if (recusar(conferirItem(i.QUANTIDADE, i.VALORUNIT, i.DESCONTO)))
      return false;
  if (recusar(conferirDescontoNota(qryEditNota.DESCONTO))) return false;
  const bool novaNota_ = !gravada_;
  const bool movimento = continuar || (novaNota_ ? tiponota != 0 : gera && tiponota == 0);
  if (movimento) {
    auto d = primeiroVencimento();
    if (!d) return false;
    datainicio = *d;
  }
  const Nota antes = qryEditNota;
  const int tipoAntes = tiponota;
  const auto desfazer = [&] {
    qryEditNota = antes;
    tiponota = tipoAntes;
  };
  bool itensNaNota = false;
  try {
    ctx.dmDb.gravarEmTransacao(
        [&] {
          GravarNota();
          if (movimento) {
            InserirMovimento();
            financeiro();
          }
          if (tiponota != 0 && movimento) {
            dmNota.limpaVendaTemp(std::to_string(chaveItens()));
          } else if (chaveTrabalho_ != 0) {
            // A new quote keeps its items for good, under its own id from now on.
            ctx.dmDb.executarSql("update venda_temp set NOTA_ID = ? where NOTA_ID = ?",
                                 {qryEditNota.NOTA_ID, chaveTrabalho_});
            itensNaNota = true;
          }
        },
        desfazer);
  } catch (const std::exception& e) {
    desfazer();
    ui.error(e.what());
    return false;
  }
  if (itensNaNota) {
    chaveTrabalho_ = 0;
    dmNota.abreVendaTemp(std::to_string(chaveItens()));
  }
  gravada_ = true;
  movimentoFeito_ = movimento;
  if (movimento) Troco();
  return true;
}

void FrmCadNotaSaida::gravarEFechar() {
  // An opened sale or purchase is shown, not saved again: its grid holds a copy of its items.
  if (!btnGravarVisible) return;
  const bool eraNova = !gravada_;
  const bool quoteNova = eraNova && tiponota == 0;
  if (!gravar(false)) return;
  if (!quoteNova) imprimirRecibo();
  modalResult = ModalResult::Ok;
}

void FrmCadNotaSaida::gravarEContinuar() {
  if (!gravar(true)) return;
  imprimirRecibo();
  novaNota();
  changed();
}

void FrmCadNotaSaida::limparSeTrabalho() {
  // The window's own working rows go with it (a new note closed unsaved, a quote included); an
  // opened quote's items are the saved quote's and stay.
  if (chaveTrabalho_ != 0) dmNota.limpaVendaTemp(std::to_string(chaveTrabalho_));
}

void FrmCadNotaSaida::FormClose(ModalResult&) {
  qryLookEstoque.reset();
  limparSeTrabalho();
}
