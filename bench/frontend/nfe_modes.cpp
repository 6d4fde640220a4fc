// nfe [--open ID] [--customer ID] [--issuer ID] [--tiponf 0|1] [--finnfe 0|1|2|3] [--ref KEY]
//     [--cfop CFOP] [--remove N]... [--item PRODUTO_ID:QTD[:PRECO[:DESCONTO%]]]... [--frete V]
//     [--seguro V] [--outro V] [--instalments N [--first-due dd/mm/yyyy] [--step N]
//     [--unit Dia|Mês|Ano]] [--info TEXT] [--action send|save|preview|none] [--view yes|no]
//   The NF-e issuing window opened as the main window opens it (or, with --open, as the NF-e
//   browser's "&Consultar" does), filled in the order the options are listed, its action pressed;
//   then the note's row. Amounts with a decimal point.
#include <QSqlQuery>

#include <cstdio>

#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "platform/text.h"
#include "programa.h"

using namespace benchfe;

namespace {

double valor(const std::string& opcao, const std::string& texto) {
  size_t usado = 0;
  double v = 0;
  try {
    v = std::stod(texto, &usado);
  } catch (const std::exception&) {
    usado = 0;
  }
  if (texto.empty() || usado != texto.size()) throw Uso(opcao + " wants a number with a decimal point: " + texto);
  return v;
}

int inteiro(const std::string& opcao, const std::string& texto) {
  const auto v = platform::parseInt(texto);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) throw Uso(opcao + " wants a whole number: " + texto);
  return static_cast<int>(*v);
}

struct ItemPedido {
  int produto;
  double quantidade;
  std::optional<double> preco;
  double desconto = 0;
};

ItemPedido item(const std::string& texto) {
  std::vector<std::string> partes;
  size_t inicio = 0;
  for (size_t p; (p = texto.find(':', inicio)) != std::string::npos; inicio = p + 1)
    partes.push_back(texto.substr(inicio, p - inicio));
  partes.push_back(texto.substr(inicio));
  if (partes.size() < 2 || partes.size() > 4) throw Uso("--item wants PRODUTO_ID:QTD[:PRECO[:DESCONTO%]]");
  ItemPedido i{inteiro("--item", partes[0]), valor("--item", partes[1]), std::nullopt, 0};
  if (partes.size() > 2 && !partes[2].empty()) i.preco = valor("--item", partes[2]);
  if (partes.size() > 3) i.desconto = valor("--item", partes[3]);
  return i;
}

}  // namespace

int modoNfe(std::vector<std::string> args) {
  OpcoesComuns comuns = lerOpcoesComuns(args);
  std::optional<int> abrir, cliente, emitente, tiponf, finnfe, parcelas, passo;
  std::optional<std::string> ref, cfop, info, primeiro, unidade;
  std::optional<double> frete, seguro, outro;
  std::vector<int> remover;
  std::vector<ItemPedido> itens;
  std::string acao = "none", ver = "no";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) throw Uso("option without its value: " + a);
    const std::string& v = args[++i];
    if (a == "--open") abrir = inteiro(a, v);
    else if (a == "--customer") cliente = inteiro(a, v);
    else if (a == "--issuer") emitente = inteiro(a, v);
    else if (a == "--tiponf") tiponf = inteiro(a, v);
    else if (a == "--finnfe") finnfe = inteiro(a, v);
    else if (a == "--ref") ref = v;
    else if (a == "--cfop") cfop = v;
    else if (a == "--remove") remover.push_back(inteiro(a, v));
    else if (a == "--item") itens.push_back(item(v));
    else if (a == "--frete") frete = valor(a, v);
    else if (a == "--seguro") seguro = valor(a, v);
    else if (a == "--outro") outro = valor(a, v);
    else if (a == "--instalments") parcelas = inteiro(a, v);
    else if (a == "--first-due") primeiro = v;
    else if (a == "--step") passo = inteiro(a, v);
    else if (a == "--unit") unidade = v;
    else if (a == "--info") info = v;
    else if (a == "--action") acao = v;
    else if (a == "--view") ver = v;
    else throw Uso("unknown option: " + a);
  }
  if (acao != "send" && acao != "save" && acao != "preview" && acao != "none")
    throw Uso("--action wants send, save, preview or none");
  if (ver != "yes" && ver != "no") throw Uso("--view wants yes or no");
  if (tiponf && *tiponf != 0 && *tiponf != 1) throw Uso("--tiponf wants 0 or 1");
  if (finnfe && (*finnfe < 0 || *finnfe > 3)) throw Uso("--finnfe wants 0 to 3");
  std::optional<platform::Date> vencimento;
  if (primeiro) {
    vencimento = platform::parseDateBr(*primeiro);
    if (!vencimento) throw Uso("--first-due wants dd/mm/yyyy");
  }
  // "Deseja visualizar a nota ?" takes the --view answer.
  if (acao == "save") comuns.respostas.push_back(ver == "yes" ? "Sim" : "Não");

  Programa p(comuns);
  FrmCadNfeDados j(*p.fctx, p.ui);
  j.novo = abrir.value_or(0);
  j.FormActivate();
  if (emitente) {
    j.setCampo(j.nota(), "NFE_EMITENTE_ID", *emitente);
    j.RxDBLookupCombo3Change();
  }
  if (cliente) {
    j.setCampo(j.nota(), "CADASTRO_ID", *cliente);
    j.edtClienteChange();
  }
  if (tiponf) {
    j.setCampo(j.nota(), "TIPONF", *tiponf);
    j.wwDBComboBox2Exit();
  }
  if (finnfe) {
    j.setCampo(j.nota(), "FINNFE", *finnfe);
    j.wwDBComboBox5Exit();
  }
  if (cfop) j.edfCfop = *cfop;
  for (int n : remover) {
    if (n < 1 || n > static_cast<int>(j.itens().size())) throw std::runtime_error("--remove: no item " + std::to_string(n));
    p.dmNFE->memProdutos.setAtual(n - 1);
    j.Button2Click();
  }
  for (const ItemPedido& i : itens) {
    j.produtoSelecionado = i.produto;
    j.edtQuant = i.quantidade;
    double preco = 0;
    if (i.preco) {
      preco = *i.preco;
    } else {
      QSqlQuery q = p.dmDb->session().execBound("select PRECO from produto where produto_id = ?", {i.produto});
      preco = q.next() ? q.value(0).toDouble() : 0;
    }
    j.edtValorUnit = preco;
    j.edtDesconti = i.desconto;
    j.Button1Click();
  }
  if (frete) j.setCampo(j.nota(), "VALOR_FRETE", *frete);
  if (seguro) j.setCampo(j.nota(), "VALOR_SEGURO", *seguro);
  if (outro) j.setCampo(j.nota(), "VALOR_OUTRO", *outro);
  if (parcelas) {
    j.cbDuplicatas = true;
    j.edtParcelas = *parcelas;
    if (vencimento) j.EdtVencimento = *vencimento;
    if (passo) j.edtInc = *passo;
    if (unidade) j.edtTempo = *unidade;
  }
  if (ref) j.setCampo(j.nota(), "CH_NFE_REF", QString::fromStdString(*ref));
  if (info) j.setCampo(j.nota(), "IA_INFCPL", QString::fromStdString(*info));

  int rc = 0;
  try {
    if (acao == "send") j.BtnGravarEnviarClick();
    else if (acao == "save") j.BtnGravarClick();
    else if (acao == "preview") j.btnVisualizarpreimpresssaoClick();
  } catch (const std::exception& e) {
    imprimir("erro: " + linha(e.what()));
    rc = 1;
  }
  if (acao == "send" && !j.fechar) rc = 1;
  // "&Cancelar" when the window stays open.
  const int id = j.idnfe;
  j.FormDestroy();

  QSqlQuery r = p.dmDb->session().execBound(
      "select NFE_DADOS_ID, NUMERO, EMITIDA, CHAVENFE, PROTOCOLO, VALOR_NF from nfe_dados where NFE_DADOS_ID = ?", {id});
  if (r.next()) {
    const auto c = [&](int i) { return r.value(i).isNull() ? std::string() : r.value(i).toString().toStdString(); };
    imprimir("nfe NFE_DADOS_ID=" + c(0) + " NUMERO=" + c(1) + " EMITIDA=" + c(2) + " CHAVENFE=" + c(3) +
             " PROTOCOLO=" + c(4) + " VALOR_NF=" + platform::formatFixed(r.value(5).toDouble(), 2));
  }
  std::fprintf(stderr, "gravar %.1f ms\nenviar %.1f ms\n", j.msGravar, j.msEnviar);
  return rc;
}
