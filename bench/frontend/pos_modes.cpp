// pos [--sales N] ([--item PRODUTO_ID:QTD[:PRECO[:DESCONTO]]]... | --items M) [--cpf DOC | --cliente ID]
//     [--tipopag ID] [--split TIPOPAG_ID:VALOR,... [--cancel-split [--resposta Sim|Não]]] [--no-stock]
//     [--print-anyway yes|no] [--escpos FILE] [--atraso-rede MS]
//   The point of sale opened as the main window opens it, N sales rung up one after another as an
//   operator does, each finished with "F9 - Concluir Venda"; after each its row and the F9 time,
//   then the median and 95th percentile. Amounts with a decimal point; a quantity is typed with
//   the decimals given. An item the window refuses stops the run before F9 (exit 1).
//   --cancel-split closes the split with "Cancelar" instead of "Continuar": the question it asks
//   is answered by --resposta ("Não", its default, when none), and a split kept goes on with
//   "Continuar". Before each F9 the till's payment text is printed as "pagamento: TEXT".
//   --atraso-rede MS puts a relay between the till and its server (rede_lenta.h) that waits MS
//   milliseconds at each round trip; before the `vendas:` line the round trips of the sales (from
//   each first item to the sale's end) are printed as "idas e voltas: N (X,X por venda)".
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "app/internet_check.h"
#include "app/janelas.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_fiscais.h"
#include "fiscal/printing/posprinter/fyxo_nfe_danfe_escpos.h"
#include "fiscal/printing/posprinter/fyxo_pos_printer.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/pastas_fiscais.h"
#include "frontend/pdv/frm_cad_nfe_pagamento.h"
#include "frontend/pdv/frm_cad_nfce_dados.h"
#include "platform/text.h"
#include "programa.h"
#include "rede_lenta.h"

using namespace benchfe;

namespace {

std::vector<std::string> partes(const std::string& texto, char separador) {
  std::vector<std::string> r;
  size_t inicio = 0;
  for (size_t p; (p = texto.find(separador, inicio)) != std::string::npos; inicio = p + 1)
    r.push_back(texto.substr(inicio, p - inicio));
  r.push_back(texto.substr(inicio));
  return r;
}

struct Item {
  int produto = 0;
  std::string quantidade = "1";  // as the quantity box is typed: the decimals as given
  std::optional<double> preco;
  std::optional<double> desconto;
};

// A quantity of --item as the operator types it into the box: its digits as given, the decimal
// point as the box's comma.
std::string quantidadeDigitada(const std::string& texto) {
  valorOpcao("--item", texto);
  std::string r = texto;
  for (char& c : r)
    if (c == '.') c = ',';
  return r;
}

Item lerItem(const std::string& texto) {
  const auto p = partes(texto, ':');
  if (p.size() < 2 || p.size() > 4) throw Uso("--item wants PRODUTO_ID:QTD[:PRECO[:DESCONTO]]");
  Item i{inteiroOpcao("--item", p[0]), quantidadeDigitada(p[1]), std::nullopt, std::nullopt};
  if (p.size() > 2 && !p[2].empty()) i.preco = valorOpcao("--item", p[2]);
  if (p.size() > 3 && !p[3].empty()) i.desconto = valorOpcao("--item", p[3]);
  return i;
}

struct Pagamento {
  int tipo;
  double valor;
};

std::vector<Pagamento> lerSplit(const std::string& texto) {
  std::vector<Pagamento> r;
  for (const std::string& p : partes(texto, ',')) {
    const auto tv = partes(p, ':');
    if (tv.size() != 2) throw Uso("--split wants TIPOPAG_ID:VALOR,...");
    r.push_back({inteiroOpcao("--split", tv[0]), valorOpcao("--split", tv[1])});
  }
  return r;
}

// Amounts as the boxes of the window take them.
std::string caixa(double v, const char* mascara = "0.00") { return platform::formatFloat(mascara, v); }

// Item i of M (from 1): the i-th active product with a price, quantity 1 + (i mod 3), at its price.
std::vector<Item> itensDoCadastro(DmDb& db, int m) {
  QSqlQuery q = db.session().execBound(
      "select PRODUTO_ID from produto where ATIVO = 'S' and PRECO > 0 order by PRODUTO_ID limit ?", {m});
  std::vector<Item> r;
  while (q.next()) {
    const int i = static_cast<int>(r.size()) + 1;
    r.push_back({q.value(0).toInt(), std::to_string(1 + i % 3), std::nullopt, std::nullopt});
  }
  if (static_cast<int>(r.size()) < m)
    throw std::runtime_error("--items " + std::to_string(m) + ": only " + std::to_string(r.size()) +
                             " active products with a price");
  return r;
}

// The same note's receipt as the reference ESC/POS printer prints it, 48 columns, appended.
void escreverEscPos(const std::string& arquivo, const std::string& chave) {
  fiscal::FyxoNFe nfe;
  nfe.Configuracoes().Geral().setModeloDF(fiscal::moNFCe);
  nfe.NotasFiscais().LoadFromFile((frontend::pastas::Docs() / (chave + "-nfe.xml")).string());
  fiscal::printing::FyxoPosPrinter pos;
  pos.SetModelo(fiscal::printing::ppEscPosEpson);
  pos.ColunasFonteNormal() = 48;
  std::string bytes;
  pos.SetPorta("/dev/null");
  pos.OnEnviarStringDevice = [&bytes](const std::string& b, bool& tratado) {
    bytes += b;
    tratado = true;
  };
  fiscal::printing::FyxoNFeDANFeESCPOS recibo;
  recibo.SetPosPrinter(&pos);
  recibo.SetFyxoNFE(&nfe);
  pos.Ativar();
  recibo.ImprimirDANFE(&nfe.NotasFiscais().Items(0).NFe());
  std::ofstream f(arquivo, std::ios::binary | std::ios::app);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("--escpos: não foi possível gravar " + arquivo);
}

std::string ms(double v) { return platform::formatFixed(v, 1); }

}  // namespace

int modoPos(std::vector<std::string> args) {
  OpcoesComuns comuns = lerOpcoesComuns(args);
  int vendas = 1;
  std::optional<int> itensM, cliente, tipopag;
  std::optional<std::string> cpf, escpos;
  std::vector<Item> itens;
  std::vector<Pagamento> split;
  bool estoque = true;
  bool cancelarSplit = false;
  std::string mesmoAssim = "no";
  std::optional<double> atrasoRede;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--no-stock") {
      estoque = false;
      continue;
    }
    if (a == "--cancel-split") {
      cancelarSplit = true;
      continue;
    }
    if (i + 1 >= args.size()) throw Uso("option without its value: " + a);
    const std::string& v = args[++i];
    if (a == "--sales") vendas = inteiroOpcao(a, v);
    else if (a == "--item") itens.push_back(lerItem(v));
    else if (a == "--items") itensM = inteiroOpcao(a, v);
    else if (a == "--cpf") cpf = v;
    else if (a == "--cliente") cliente = inteiroOpcao(a, v);
    else if (a == "--tipopag") tipopag = inteiroOpcao(a, v);
    else if (a == "--split") split = lerSplit(v);
    else if (a == "--print-anyway") mesmoAssim = v;
    else if (a == "--escpos") escpos = v;
    else if (a == "--atraso-rede") atrasoRede = atrasoDeRede(v);
    else throw Uso("unknown option: " + a);
  }
  if (vendas < 1) throw Uso("--sales wants 1 or more");
  if (itensM && !itens.empty()) throw Uso("--item and --items exclude each other");
  if (itensM && *itensM < 1) throw Uso("--items wants 1 or more");
  if (cpf && cliente) throw Uso("--cpf and --cliente exclude each other");
  if (mesmoAssim != "yes" && mesmoAssim != "no") throw Uso("--print-anyway wants yes or no");
  if (cancelarSplit && split.empty()) throw Uso("--cancel-split wants --split");
  // "Descartar os pagamentos lançados nesta venda?" comes before F9's questions: its answer is the
  // first --resposta, the question's default "Não" when none was given.
  if (cancelarSplit && comuns.respostas.empty()) comuns.respostas.push_back("Não");
  // "Deseja imprimir a nota mesmo assim?" is asked at most once: the window closes after it.
  comuns.respostas.push_back(mesmoAssim == "yes" ? "Sim" : "Não");

  // The relay lives longer than the program's connection through it.
  std::unique_ptr<RedeLenta> rede;
  if (atrasoRede) {
    rede = std::make_unique<RedeLenta>(platform::db::ConnectionSettings::fromEnvironment(), *atrasoRede);
    comuns.conexao = rede->conexao();
  }
  long long idasEVoltas = 0;
  const auto idasAgora = [&] { return rede ? rede->idasEVoltas() : 0LL; };

  Programa p(comuns);
  // F9 checks the connection as the program's main window does: a GET of CORVANEX_CHECK_URL (or
  // the public page) within a second.
  p.ctx->CheckConect = [url = internet_check::url()] { return internet_check::httpGetOk(url, 1000); };
  if (itensM) itens = itensDoCadastro(*p.dmDb, *itensM);

  // The windows the point of sale opens: the item dialog gives the discount, the person search the
  // customer, the split its payments through the payment dialog.
  std::optional<double> descontoPendente;
  std::vector<Pagamento> pagamentosPendentes;
  p.ui.abrir = [&](const std::string& janela, const WindowArgs& a) -> WindowResult {
    if (janela == janela::FrmCadVendaTemp) {
      WindowArgs r = a;
      r.set("edtDesconto", caixa(descontoPendente.value_or(0)));
      return {true, r};
    }
    if (janela == janela::FrmPesCadastro) {
      QSqlQuery q = p.dmDb->session().execBound("select CADASTRO_ID, CPF_CNPJ, NOME from cadastro where CADASTRO_ID = ?",
                                                {cliente.value_or(0)});
      if (!q.next()) throw std::runtime_error("--cliente: no person " + std::to_string(cliente.value_or(0)));
      return {true,
              {{"CADASTRO_ID", q.value(0).toString().toStdString()},
               {"CPF_CNPJ", q.value(1).toString().toStdString()},
               {"NOME", q.value(2).toString().toStdString()}}};
    }
    if (janela == janela::FrmCadFormaPagamento) {
      if (pagamentosPendentes.empty()) return {};
      const Pagamento pg = pagamentosPendentes.front();
      pagamentosPendentes.erase(pagamentosPendentes.begin());
      return {true, {{"edtValor", caixa(pg.valor)}, {"edtTipopag", std::to_string(pg.tipo)}}};
    }
    if (janela == janela::FrmCadNfePagamento) {
      FrmCadNfePagamento c(*p.ctx, *p.dmNFE, p.ui);
      c.FormCreate();
      c.iddanota = static_cast<int>(a.integer("iddanota"));
      c.Lookidtipopag = static_cast<int>(a.integer("Lookidtipopag"));
      c.edtNumNota = a.text("edtNumNota");
      c.EdtTotal = platform::Currency::parse(a.text("EdtTotal")).value_or(platform::Currency());
      c.FormActivate();
      pagamentosPendentes = split;
      for (size_t n = 0; n < split.size(); ++n) c.adicionarPagamento();
      ModalResult fim = ModalResult::None;
      if (cancelarSplit) {
        c.BtnCancelarClick();  // "Cancelar": asks before the payments go
        fim = c.fecharSePedido();
      }
      if (fim == ModalResult::None) {
        c.BtnGravarClick();  // "Continuar"
        fim = c.fecharSePedido();
      }
      if (fim == ModalResult::None) fim = c.fechar(ModalResult::Cancel);
      return {fim == ModalResult::Ok, {}};
    }
    throw std::runtime_error("janela não disponível neste programa: " + janela);
  };

  FrmCadNFCeDados j(*p.fctx, p.ui);
  j.modoNovo = true;
  j.emit_nfce_id = 1;
  // A station that cannot sign: the till's message printed, no sale typed.
  if (!j.FormCreate()) return 1;
  j.FormActivate();

  std::vector<double> tempos;
  int rc = 0;
  for (int venda = 0; venda < vendas && rc == 0; ++venda) {
    // An item the window refuses (its message already printed) stops the run before F9: nothing
    // of the sale is recorded.
    const auto recusado = [&] {
      j.descartarVenda();
      rc = 1;
    };
    const long long idasAntes = idasAgora();
    for (const Item& it : itens) {
      const size_t antes = j.dmNFE().memProdutos.linhas().size();
      try {
        j.campopesq = 1;
        j.escolherPorDescricao(it.produto);
        j.edtQuantidade = it.quantidade;
        if (it.preco) {
          j.edtvalorunit = caixa(*it.preco);
          j.adicionarItem();  // Enter in the unit-price box
        } else {
          j.confirmarProduto();
        }
        if (j.dmNFE().memProdutos.linhas().size() == antes) {
          recusado();
          break;
        }
        if (it.desconto) {
          descontoPendente = it.desconto;
          j.alterarItem();  // "Alterar" on the item just added
          descontoPendente.reset();
          // A change the window refuses leaves the item without its discount.
          const ItemNota& alterado = j.dmNFE().memProdutos.corrente();
          if (std::fabs(j.venda().descontoUnitario(alterado.nfe_produto_nota_id) -
                        platform::roundHalfAway(*it.desconto, 2)) > 1e-9) {
            recusado();
            break;
          }
        }
      } catch (const std::exception& e) {
        imprimir("erro: " + linhaDoOperador(e.what()));
        recusado();
        break;
      }
    }
    if (rc != 0) break;
    if (cpf) {
      j.edtCpf = *cpf;
      j.identificarCliente();
    } else if (cliente) {
      j.pesquisarCliente();
    }
    if (tipopag) j.escolherTipoPagamento(*tipopag);
    if (!split.empty()) j.abrirFormasDePagamento();
    j.cbIncrementoEstoque = estoque;
    imprimir("pagamento: " + linha(j.textoPagamento()));

    const auto inicio = std::chrono::steady_clock::now();
    bool gravou = false;
    try {
      gravou = j.concluirVenda();
    } catch (const std::exception& e) {
      imprimir("erro: " + linhaDoOperador(e.what()));
      rc = 1;
    }
    const double f9 = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    idasEVoltas += idasAgora() - idasAntes;
    // The till's result line, as the cashier reads it after F9.
    if (!j.lblResultado.empty()) imprimir("resultado: " + linha(j.lblResultado));
    if (!gravou && rc == 0) {
      // The printer check or the authority's rules stopped the sale (its message printed): the
      // program closes the window, dropping it.
      j.descartarVenda();
      rc = 1;
    }
    // The sale's id is the one the database gave it at F9.
    QSqlQuery r = p.dmDb->session().execBound(
        "select NFE_DADOS_ID, NUMERO, EMITIDA, CHAVENFE, PROTOCOLO, VALOR_NF from nfe_dados where NFE_DADOS_ID = ?",
        {j.idGravado});
    if (r.next()) {
      tempos.push_back(f9);
      const auto c = [&](int i) { return r.value(i).isNull() ? std::string() : r.value(i).toString().toStdString(); };
      imprimir("venda NFE_DADOS_ID=" + c(0) + " NUMERO=" + c(1) + " EMITIDA=" + c(2) + " CHAVENFE=" + c(3) +
               " PROTOCOLO=" + c(4) + " VALOR_NF=" + platform::formatFixed(r.value(5).toDouble(), 2) + " f9=" + ms(f9));
      std::fprintf(stderr, "venda %s: gravar %.1f ms, gerar %.1f ms, enviar %.1f ms, imprimir %.1f ms, assinar %.1f ms\n",
                   c(0).c_str(), j.tempos.gravar, j.tempos.gerar, j.tempos.enviar, j.tempos.imprimir,
                   j.tempos.assinar);
      if (escpos && c(2) == "S") escreverEscPos(*escpos, c(3));
      // A sale ends well only with its note authorised (also when its file could not be written).
      if (c(2) != "S") rc = 1;
    }
    if (j.modalResult != ModalResult::None) rc = 1;
  }

  std::vector<double> ordenados = tempos;
  std::sort(ordenados.begin(), ordenados.end());
  double mediana = 0, p95 = 0;
  if (!ordenados.empty()) {
    const size_t n = ordenados.size();
    mediana = n % 2 ? ordenados[n / 2] : (ordenados[n / 2 - 1] + ordenados[n / 2]) / 2;
    // Nearest rank.
    p95 = ordenados[static_cast<size_t>(std::ceil(0.95 * static_cast<double>(n))) - 1];
  }
  if (rede)
    imprimir("idas e voltas: " + std::to_string(idasEVoltas) + " (" +
             platform::formatFixed(tempos.empty() ? 0.0 : static_cast<double>(idasEVoltas) / static_cast<double>(tempos.size()), 1, ',') +
             " por venda)");
  imprimir("vendas: " + std::to_string(tempos.size()) + ", F9 mediana " + ms(mediana) + ", p95 " + ms(p95));
  return rc;
}
