// nfe [--open ID] [--customer ID] [--issuer ID] [--tiponf 0|1] [--finnfe 0|1|2|3] [--consumidor-final sim|nao]
//     [--exterior exportacao|balcao] [--embarque UF:LOCAL] [--ref KEY [--itens-da-nota]]
//     [--cfop CFOP] [--remove N]... [--item PRODUTO_ID:QTD[:PRECO[:DESCONTO%]]]...
//     [--digitar-item PRODUTO_ID:QUANT[:VR_UNIT[:DESC]]]... [--impostos LISTA=TEXTO]...
//     [--digitar CAPTION=TEXT]... [--frete V]
//     [--seguro V] [--outro V] [--instalments N [--first-due dd/mm/yyyy] [--step N]
//     [--unit Dia|Mês|Ano]] [--info TEXT] [--sugerir-info] [--action send|save|preview|none] [--view yes|no]
//   The NF-e issuing window opened as the main window opens it (or, with --open, as the NF-e
//   browser's "&Consultar" does), filled in the order the options are listed, its action pressed;
//   then the note's row. Amounts with a decimal point. After each item added, what "Impostos" shows
//   for it: "impostos: N CST=… Origem=… PIS=… COFINS=…" (CSOSN= in place of CST= for an issuer of
//   the Simples Nacional). --impostos chooses, on the last item added, the entry of the list LISTA
//   (CST, CSOSN, Origem, PIS, COFINS) shown as TEXTO, or whose code is TEXTO, as a click does.
#include <QSqlQuery>

#include <chrono>
#include <cstdio>

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/printing/danfe/fyxo_dfe_danfe_report.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "frontend/vis/frm_vis_nfe.h"
#include "platform/text.h"
#include "nfe_modes.h"
#include "programa.h"

using namespace benchfe;

namespace {

// An item option's fields: two to four texts separated by ':'.
std::vector<std::string> campos(const std::string& opcao, const std::string& texto, const char* formato) {
  std::vector<std::string> partes;
  size_t inicio = 0;
  for (size_t p; (p = texto.find(':', inicio)) != std::string::npos; inicio = p + 1)
    partes.push_back(texto.substr(inicio, p - inicio));
  partes.push_back(texto.substr(inicio));
  if (partes.size() < 2 || partes.size() > 4) throw Uso(opcao + " wants " + formato);
  return partes;
}

ItemPedido item(const std::string& texto) {
  const auto partes = campos("--item", texto, "PRODUTO_ID:QTD[:PRECO[:DESCONTO%]]");
  ItemPedido i;
  i.produto = inteiroOpcao("--item", partes[0]);
  i.quantidade = valorOpcao("--item", partes[1]);
  if (partes.size() > 2 && !partes[2].empty()) i.preco = valorOpcao("--item", partes[2]);
  if (partes.size() > 3) i.desconto = valorOpcao("--item", partes[3]);
  return i;
}

// --digitar-item PRODUTO_ID:QUANT[:VR_UNIT[:DESC]]: the texts as the operator types them (pt-BR).
ItemPedido itemDigitado(const std::string& texto) {
  const auto partes = campos("--digitar-item", texto, "PRODUTO_ID:QUANT[:VR_UNIT[:DESC]]");
  ItemPedido i;
  i.produto = inteiroOpcao("--digitar-item", partes[0]);
  i.digitado = true;
  i.textoQuant = partes[1];
  if (partes.size() > 2) i.textoPreco = partes[2];
  if (partes.size() > 3) i.textoDesconto = partes[3];
  return i;
}

// --impostos LISTA=TEXTO: a list the page has and one of its entries.
std::pair<frontend::impostos::Lista, int> escolhaImpostos(const std::string& v) {
  const size_t igual = v.find('=');
  if (igual == std::string::npos) throw Uso("--impostos wants LISTA=TEXTO");
  const auto lista = frontend::impostos::porNome(v.substr(0, igual));
  if (!lista) throw Uso("--impostos: \"Impostos\" has no list " + v.substr(0, igual) + " (CST, CSOSN, Origem, PIS, COFINS)");
  const std::string texto = v.substr(igual + 1);
  const int i = frontend::impostos::indice(*lista, texto);
  if (i < 0) throw Uso("--impostos: the list " + v.substr(0, igual) + " has no item '" + texto + "'");
  return {*lista, i};
}

// What "Impostos" shows for the current item.
void imprimirImpostos(const FrmCadNfeDados& j, size_t n) {
  using frontend::impostos::Lista;
  std::string linha = "impostos: " + std::to_string(n);
  for (Lista l : {j.porCSOSN() ? Lista::CSOSN : Lista::CST, Lista::Origem, Lista::PIS, Lista::COFINS})
    linha += std::string(" ") + frontend::impostos::nome(l) + "=" + j.mostradoNaLista(l).texto;
  imprimir(linha);
}

}  // namespace

namespace benchfe {

PedidoNfe lerPedidoNfe(std::vector<std::string>& args, OpcoesComuns& comuns) {
  PedidoNfe p;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--sugerir-info") {
      p.sugerirInfo = true;
      continue;
    }
    if (a == "--itens-da-nota") {
      p.itensDaNota = true;
      continue;
    }
    if (i + 1 >= args.size()) throw Uso("option without its value: " + a);
    const std::string& v = args[++i];
    if (a == "--open") p.abrir = inteiroOpcao(a, v);
    else if (a == "--customer") p.cliente = inteiroOpcao(a, v);
    else if (a == "--issuer") p.emitente = inteiroOpcao(a, v);
    else if (a == "--tiponf") p.tiponf = inteiroOpcao(a, v);
    else if (a == "--finnfe") p.finnfe = inteiroOpcao(a, v);
    else if (a == "--consumidor-final") {
      if (v != "sim" && v != "nao") throw Uso("--consumidor-final wants sim or nao");
      p.consumidorFinal = v == "sim";
    }
    else if (a == "--exterior") {
      if (v != "exportacao" && v != "balcao") throw Uso("--exterior wants exportacao or balcao");
      p.balcao = v == "balcao";
    }
    else if (a == "--embarque") {
      const size_t dois = v.find(':');
      if (dois == std::string::npos) throw Uso("--embarque wants UF:LOCAL");
      p.embarque = std::make_pair(v.substr(0, dois), v.substr(dois + 1));
    }
    else if (a == "--ref") p.ref = v;
    else if (a == "--cfop") p.cfop = v;
    else if (a == "--remove") p.remover.push_back(inteiroOpcao(a, v));
    else if (a == "--item") p.itens.push_back(item(v));
    else if (a == "--digitar-item") p.itens.push_back(itemDigitado(v));
    else if (a == "--digitar") {
      const size_t igual = v.find('=');
      if (igual == std::string::npos || igual == 0) throw Uso("--digitar wants CAPTION=TEXT");
      p.digitar.emplace_back(v.substr(0, igual), v.substr(igual + 1));
    }
    else if (a == "--impostos") p.impostos.push_back(escolhaImpostos(v));
    else if (a == "--frete") p.frete = valorOpcao(a, v);
    else if (a == "--seguro") p.seguro = valorOpcao(a, v);
    else if (a == "--outro") p.outro = valorOpcao(a, v);
    else if (a == "--instalments") p.parcelas = inteiroOpcao(a, v);
    else if (a == "--first-due") p.primeiro = v;
    else if (a == "--step") p.passo = inteiroOpcao(a, v);
    else if (a == "--unit") p.unidade = v;
    else if (a == "--info") p.info = v;
    else if (a == "--action") p.acao = v;
    else if (a == "--view") p.ver = v;
    else throw Uso("unknown option: " + a);
  }
  if (p.acao != "send" && p.acao != "save" && p.acao != "preview" && p.acao != "none")
    throw Uso("--action wants send, save, preview or none");
  if (p.ver != "yes" && p.ver != "no") throw Uso("--view wants yes or no");
  if (p.tiponf && *p.tiponf != 0 && *p.tiponf != 1) throw Uso("--tiponf wants 0 or 1");
  if (p.finnfe && (*p.finnfe < 0 || *p.finnfe > 3)) throw Uso("--finnfe wants 0 to 3");
  if (p.primeiro) {
    p.vencimento = platform::parseDateBr(*p.primeiro);
    if (!p.vencimento) throw Uso("--first-due wants dd/mm/yyyy");
  }
  // "Deseja visualizar a nota ?" takes the --view answer.
  if (p.acao == "save") comuns.respostas.push_back(p.ver == "yes" ? "Sim" : "Não");
  return p;
}

int completarNfe(Programa& p, FrmCadNfeDados& j, const PedidoNfe& pedido) {
  if (pedido.emitente) {
    j.setCampo(j.nota(), "NFE_EMITENTE_ID", *pedido.emitente);
    j.aoMudarEmitente();
  }
  if (pedido.cliente) {
    j.setCampo(j.nota(), "CADASTRO_ID", *pedido.cliente);
    j.aoMudarDestinatario();
  }
  if (pedido.tiponf) {
    j.setCampo(j.nota(), "TIPONF", *pedido.tiponf);
    j.aoSairDirecao();
  }
  if (pedido.finnfe) {
    j.setCampo(j.nota(), "FINNFE", *pedido.finnfe);
    j.aoSairFinalidade();
  }
  if (pedido.consumidorFinal) j.aoMudarConsumidorFinal(*pedido.consumidorFinal);
  // The "Exportação" page: the kind of sale abroad, then its boxes as typed.
  if (pedido.balcao)
    j.aoMudarExterior(*pedido.balcao ? frontend::Exterior::Balcao : frontend::Exterior::Exportacao);
  if (pedido.embarque) {
    j.setCampo(j.nota(), "EXPORTA_UF_SAIDA", QString::fromStdString(pedido.embarque->first));
    j.setCampo(j.nota(), "EXPORTA_LOCEXPORTA", QString::fromStdString(pedido.embarque->second));
  }
  if (pedido.cfop) j.digitarCfop(*pedido.cfop);
  // The referenced key before the goods: a return's items take the values of the note it names.
  if (pedido.ref) j.setCampo(j.nota(), "CH_NFE_REF", QString::fromStdString(*pedido.ref));
  // An item the window refuses stops the run before its action: nothing is saved.
  bool recusado = false;
  if (pedido.itensDaNota) {
    // The key's box left: every item left on the note it names proposed (a refused key told).
    j.aoSairChaveReferenciada();
    recusado = j.campoRecusado == FrmCadNfeDados::kLegendaChaveReferenciada;
  }
  for (int n : pedido.remover) {
    if (n < 1 || n > static_cast<int>(j.itens().size())) throw std::runtime_error("--remove: no item " + std::to_string(n));
    p.dmNFE->memProdutos.setAtual(n - 1);
    j.excluirItem();
  }
  for (const ItemPedido& i : pedido.itens) {
    if (recusado) break;
    // The product chosen in "Produto": what "Vr. Unit" shows then, before anything is typed.
    j.escolherProduto(i.produto);
    const std::string vrUnit = platform::formatFloat("R$ ,0.000;-R$ ,0.000", j.edtValorUnit);
    imprimir("vr-unit: " + vrUnit);
    const size_t antes = j.itens().size();
    if (i.digitado) {
      const std::string preco = i.textoPreco ? *i.textoPreco : vrUnit;
      j.inserirDigitado(i.textoQuant, preco, i.textoDesconto);
    } else {
      j.edtQuant = i.quantidade;
      if (i.preco) j.edtValorUnit = *i.preco;
      j.edtDesconti = i.desconto;
      j.inserirItem();
    }
    if (j.itens().size() == antes) {
      recusado = true;
      break;
    }
    imprimirImpostos(j, j.itens().size());
  }
  if (pedido.frete) j.setCampo(j.nota(), "VALOR_FRETE", *pedido.frete);
  if (pedido.seguro) j.setCampo(j.nota(), "VALOR_SEGURO", *pedido.seguro);
  if (pedido.outro) j.setCampo(j.nota(), "VALOR_OUTRO", *pedido.outro);
  if (pedido.parcelas) {
    j.aoMarcarDuplicatas(true);
    j.edtParcelas = *pedido.parcelas;
    if (pedido.vencimento) j.EdtVencimento = *pedido.vencimento;
    if (pedido.passo) j.edtInc = *pedido.passo;
    if (pedido.unidade) j.edtTempo = *pedido.unidade;
  }
  if (pedido.info) j.setCampo(j.nota(), "IA_INFCPL", QString::fromStdString(*pedido.info));

  // The choices on "Impostos", on the last item added, as the operator clicks them.
  for (const auto& [lista, indice] : pedido.impostos) {
    if (recusado) break;
    if (j.itens().empty())
      throw Uso(std::string("--impostos ") + frontend::impostos::nome(lista) + ": no item added");
    p.dmNFE->memProdutos.setAtual(static_cast<int>(j.itens().size()) - 1);
    j.aoMudarPagina(1);
    j.escolherNaLista(lista, indice);
  }

  for (const auto& [legenda, texto] : pedido.digitar) {
    // The item's rate boxes are typed on the last item added and left (their exit handler runs);
    // a refused text stops the run before the action, as a refused item does.
    if (FrmCadNfeDados::aliquotaDoItem(legenda)) {
      if (recusado) continue;
      if (j.itens().empty()) throw Uso("--digitar " + legenda + ": no item added");
      p.dmNFE->memProdutos.setAtual(static_cast<int>(j.itens().size()) - 1);
      recusado = !j.digitarAliquota(legenda, texto);
      continue;
    }
    try {
      j.digitar(legenda, texto);
    } catch (const std::invalid_argument& e) {
      throw Uso(std::string("--digitar: ") + e.what());
    }
  }

  // A double click on "Informação Complementar": the suggested text, in its message box.
  if (pedido.sugerirInfo && !recusado) j.mostrarInfoComplementar();

  int rc = recusado ? 1 : 0;
  try {
    if (recusado) {
    } else if (pedido.acao == "send") j.gravarEEnviar();
    else if (pedido.acao == "save") j.BtnGravarClick();
    else if (pedido.acao == "preview") {
      j.visualizarNota();
      // The DANFE of an issued note is its authorised document's: the protocol it printed.
      fiscal::NotasFiscais& notas = j.componente().NFe().NotasFiscais();
      if (j.somenteLeitura() && notas.Count() > 0 && !notas.Items(0).NFe().procNFe.nProt.empty())
        imprimir("danfe PROTOCOLO=" + notas.Items(0).NFe().procNFe.nProt);
    }
  } catch (const std::exception& e) {
    imprimir("erro: " + linhaDoOperador(e.what()));
    rc = 1;
  }
  // A save the window refused (a box, a CFOP, the recipient) wrote nothing.
  // A save that found the stored key authorised by the authority recorded it: the note ends authorised.
  if (pedido.acao == "save" && !j.gravou && !j.fechar) rc = 1;
  // "&Cancelar" when the window stays open.
  const int id = j.idnfe;
  j.FormDestroy();
  const std::string emitida = imprimirLinhaNfe(p, id);
  // A send ends well when the note ends authorised (also when its file could not be written, or
  // when it already was): the row says so.
  if (pedido.acao == "send") rc = emitida == "S" ? 0 : 1;
  // A note the authority issued only shows itself: a save, a send or a change asked of it was refused.
  if (j.somenteLeitura() && (pedido.acao == "send" || pedido.acao == "save" || !pedido.itens.empty() ||
                             !pedido.remover.empty() || !pedido.digitar.empty()))
    rc = 1;
  std::fprintf(stderr, "gravar %.1f ms\nenviar %.1f ms\n", j.msGravar, j.msEnviar);
  return rc;
}

std::string imprimirLinhaNfe(Programa& p, int id) {
  QSqlQuery r = p.dmDb->session().execBound(
      "select NFE_DADOS_ID, NUMERO, EMITIDA, CHAVENFE, PROTOCOLO, VALOR_NF from nfe_dados where NFE_DADOS_ID = ?", {id});
  if (r.next()) {
    const auto c = [&](int i) { return r.value(i).isNull() ? std::string() : r.value(i).toString().toStdString(); };
    imprimir("nfe NFE_DADOS_ID=" + c(0) + " NUMERO=" + c(1) + " EMITIDA=" + c(2) + " CHAVENFE=" + c(3) +
             " PROTOCOLO=" + c(4) + " VALOR_NF=" + platform::formatFixed(r.value(5).toDouble(), 2));
    return c(2);
  }
  return {};
}

}  // namespace benchfe

int modoNfe(std::vector<std::string> args) {
  OpcoesComuns comuns = lerOpcoesComuns(args);
  const PedidoNfe pedido = lerPedidoNfe(args, comuns);
  Programa p(comuns);
  if (pedido.abrir) {
    // The browser's "&Consultar": a row holding a key (not issued: 'S', 'C', 'I') has it asked about
    // first; a note the authority holds is recorded instead of opening, and an unknown outcome opens
    // nothing. An issued note opens only to be seen.
    QSqlQuery r = p.dmDb->session().execBound(
        "select coalesce(CHAVENFE, ''), coalesce(EMITIDA, '') from nfe_dados where NFE_DADOS_ID = ?", {*pedido.abrir});
    const auto emitida = [&] { return r.value(1).toString(); };
    if (r.next() && emitida() != "S" && emitida() != "C" && emitida() != "I") {
      const auto t0 = std::chrono::steady_clock::now();
      FrmVisNFe lista(*p.fctx, p.ui);
      lista.FormCreate();
      const auto desfecho =
          lista.consultarAntesDeAbrir(*pedido.abrir, platform::trim(r.value(0).toString().toStdString()));
      std::fprintf(stderr, "consultar %.1f ms\n",
                   std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      if (desfecho) return imprimirLinhaNfe(p, *pedido.abrir) == "S" ? 0 : 1;
    }
  }
  FrmCadNfeDados j(*p.fctx, p.ui);
  // Nobody looks at the screen: a DANFE the settings preview goes to the --preview-pdf file, or
  // else straight to its printer (the default printer, which CORVANEX_PRINTERS may map to a file).
  j.novo = pedido.abrir.value_or(0);
  j.FormActivate();
  return completarNfe(p, j, pedido);
}
