// Times the people and products windows' controllers against the program's own database, connected
// as the program connects (the CORVANEX_DB_* variables, or the private server under the root
// folder). No window opens.
//
//   bench_records products --count N [--search TEXT]...
//     makes sure the database holds N active products with stock rows (adding the missing ones in
//     bulk), then times the product search's opening and each search ("Parecido" on "Nome
//     Resumido") until its first page is held; the rows of each result are counted afterwards.
//   bench_records products --conferir [--user LOGIN]
//     the product list's "Conferir cadastros fiscais" as the user LOGIN (default admin) runs it: one
//     line "conferir <PRODUTO_ID> <DESCRICAO>: <fault>" per active product whose tax record the
//     editor's "Salvar" would refuse, then "conferidos <N> produtos, <M> a corrigir"; for a user
//     of another level "message: <refusal>" with exit status 1.
//   bench_records product-edit [--user LOGIN] [--id PRODUTO_ID] [--set COLUMN=TEXT]... [--list COLUMN=SHOWN TEXT]...
//   bench_records person-edit [--id CADASTRO_ID] --tipo 0|1|2 [--set COLUMN=TEXT]... [--ibge CODE] [--pais NAME|CODE]
//     save one product or person through its editor's controller, as the lists' "Novo" (or
//     "Alterar" with --id) opens it; print "produto ID" / "cadastro ID", or "message: TEXT" with
//     exit status 1 and nothing written.
//   bench_records people < names
//     saves one new person per line through the person editor (the name, no document, the city of
//     IBGE code 3550308), then runs the person search ("Ativos", Nome, "Identico") for the same
//     line; prints the new id, a TAB and the ids found.
#include <QSqlQuery>

#include <algorithm>
#include <utility>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/cadastro_fiscal.h"
#include "app/consulta_grade.h"
#include "app/dm_db.h"
#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/origem_lancamento.h"
#include "app/records/dm_cadastro.h"
#include "app/records/dm_produto.h"
#include "app/records/frm_cad_cadastro.h"
#include "app/records/frm_cad_produto.h"
#include "app/records/frm_pes_cadastro.h"
#include "app/records/frm_pes_produto.h"
#include "app/ui.h"
#include "app/window_factory.h"
#include "bench/records/modes.h"
#include "bench/records/sessao_bench.h"
#include "fiscal/vocabulary/fyxo_validador.h"
#include "platform/clock.h"
#include "platform/db/db_session.h"
#include "platform/text.h"

namespace {

using Relogio = std::chrono::steady_clock;
double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// No operator: messages go to the error stream, questions are answered No.
class UiSilenciosa : public UiSemOperador {
 public:
  void message(const std::string& text, Icon, const std::string&) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool confirm(const std::string& text, const std::string&) override {
    std::fprintf(stderr, "%s (Não)\n", text.c_str());
    return false;
  }
};

int uso() {
  std::fprintf(stderr,
               "uso: bench_records products --count N [--search TEXT]...\n"
               "     bench_records products --conferir [--user LOGIN]\n"
               "     bench_records people < nomes\n"
               "     bench_records product-edit [--user LOGIN] [--id PRODUTO_ID] [--set COLUNA=TEXTO]... [--list COLUNA=TEXTO]...\n"
               "     bench_records person-edit [--id CADASTRO_ID] --tipo 0|1|2 [--set COLUNA=TEXTO]... [--ibge CODIGO] [--pais NOME|CODIGO]\n");
  return 2;
}

}  // namespace

namespace {

// An EAN-13 of the shop's country prefix for product `id`, with its check digit.
std::string gtinDoProduto(long long id) {
  char corpo[13];
  std::snprintf(corpo, sizeof corpo, "789%09lld", id % 1000000000LL);
  int soma = 0;
  for (int i = 0; i < 12; ++i) soma += (corpo[i] - '0') * (i % 2 ? 3 : 1);
  return std::string(corpo) + static_cast<char>('0' + (10 - soma % 10) % 10);
}

}  // namespace

// Adds active products with stock rows until there are `n`, a thousand rows per statement, each
// one the till sells as it is (see the taxes below).
void garantirProdutos(DmDb& db, long long n) {
  // Several runs may start together against one server: one makes the products, the others wait
  // for it and find them made.
  db.session().query("select get_lock('bench_records_produtos', 60)");
  struct Liberar {
    DmDb& db;
    ~Liberar() {
      try {
        db.session().query("select release_lock('bench_records_produtos')");
      } catch (...) {
      }
    }
  } liberar{db};
  const long long existentes = std::stoll(db.getCampoTabela(
      "select count(*) from produto p join estoque e on (e.PRODUTO_ID = p.produto_id) where p.produto_id > 5 and "
      "p.ativo = 'S'"));
  if (existentes >= n) return;
  static const char* const nomes[] = {"PARAFUSO", "PORCA", "ARRUELA", "CABO", "TOMADA", "LAMPADA", "CANO",
                                      "JOELHO", "TINTA", "PINCEL", "LIXA", "MARTELO", "SERROTE", "TRENA",
                                      "FITA", "COLA", "PREGO", "BROCA", "CHAVE", "ALICATE"};
  static const char* const tipos[] = {"INOX", "ZINCADO", "PVC", "COBRE", "ACO", "LATAO", "BRANCO", "PRETO"};
  long long base = std::stoll(db.getCampoTabela("select coalesce(max(produto_id), 5) from produto"));
  // The taxes the product editor stores for a record the till sells under the issuer's regime at
  // this moment: national goods; a CSOSN (102) under the Simples Nacional, CST 00 at 18 % under the
  // normal regime; PIS and COFINS 01 at their usual rates. The lists store their item's position.
  const bool simples =
      platform::parseInt(db.getCampoTabela("select CRT from emitente where nfe_emitente_id = 1")).value_or(1) == 1;
  const std::string tributos = simples ? "'0','2',null,null,null" : "'0',null,'0','3','18'";
  const long long faltam = n - existentes;
  auto t = db.transacao();
  for (long long feitos = 0; feitos < faltam;) {
    std::string produtos =
        "insert into produto (produto_id, nItem, cProd, cEAN, cEANTrib, xProd, NCM, uCom, uTrib, indTot, xPed, "
        "DESCRICAO, PRECO, VALORCUSTO, tributado, grupo, ativo, ICMS_orig, ICMS_CSON, ICMS_CST, ICMS_modBC, "
        "ICMS_pICMS, PIS_CST, PIS_pPIS, COFINSNT_CST, COFINS_pCOFINS) values ";
    std::string movimentos =
        "insert into movimento_estoque (PRODUTO_ID, DATA, QUANTIDADE, ORIGEM, ORIGEM_ID, VALORCUSTO, VALORVENDA) "
        "values ";
    const long long lote = std::min<long long>(1000, faltam - feitos);
    for (long long i = 0; i < lote; ++i) {
      const long long id = base + 1;
      ++base;
      const std::string sid = std::to_string(id);
      const std::string nome = std::string(nomes[id % 20]) + " " + tipos[(id / 20) % 8] + " " + std::to_string(id % 997);
      const std::string preco = std::to_string(1 + id % 500) + "." + std::to_string(id % 100);
      if (i) {
        produtos += ',';
        movimentos += ',';
      }
      const std::string gtin = gtinDoProduto(id);
      produtos += "(" + sid + ",'0','" + sid.substr(0, 5) + "','" + gtin + "','" + gtin + "','" + nome + " " +
                  std::to_string(id) + "','" + std::to_string(73181500 + id % 100) + "','UN','UN','1','" +
                  sid.substr(0, 9) + "','" + nome.substr(0, 25) + "'," + preco + ",1,'N','Geral','S'," + tributos +
                  ",'01','1,65','01','7,6')";
      movimentos += "(" + sid + ",curdate()," + std::to_string(id % 50) + ",'" + textoDaOrigem(OrigemLancamento::ProdutoNota) + "','0',1," + preco + ")";
    }
    db.session().exec(produtos);
    db.session().exec(movimentos);
    feitos += lote;
  }
  t.commit();
}

namespace {

int produtos(AppContext& ctx, Ui& ui, const std::vector<std::string>& args) {
  long long n = -1;
  std::vector<std::string> buscas;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--count" && i + 1 < args.size()) n = std::atoll(args[++i].c_str());
    else if (args[i] == "--search" && i + 1 < args.size()) buscas.push_back(args[++i]);
    else return uso();
  }
  if (n < 0) return uso();
  garantirProdutos(ctx.dmDb, n);

  FrmPesProduto p(ctx, ui);
  p.FormCreate();
  auto t0 = Relogio::now();
  p.FormShow();
  const double abrir = ms(Relogio::now() - t0);
  std::printf("open: %.1f ms\n", abrir);
  std::vector<double> tempos;
  for (const std::string& texto : buscas) {
    p.CmbTPesq = FrmPesMod::kParecido;
    p.comboPesIndex = 0;  // "Nome Resumido"
    t0 = Relogio::now();
    p.EdtTextoChange(texto);
    tempos.push_back(ms(Relogio::now() - t0));
    const long long linhas = p.contarLinhas();
    std::printf("search \"%s\": %.1f ms, %lld rows\n", texto.c_str(), tempos.back(), linhas);
  }
  double mediana = 0;
  if (!tempos.empty()) {
    std::vector<double> s = tempos;
    std::sort(s.begin(), s.end());
    mediana = s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
  std::printf("products: %lld products, open %.1f ms, search median %.1f ms\n", n, abrir, mediana);
  return 0;
}

int pessoas(AppContext& ctx, Ui& ui) {
  std::string linha;
  int rc = 0;
  while (std::getline(std::cin, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    std::string novo;
    try {
      FrmCadCadastro e(ctx, ui);
      e.idcadastro = 0;
      e.tipoCadastro = 0;
      e.FormCreate();
      e.FormActivate();
      e.qryEditCadastro.set("NOME", linha);
      e.CPF_CNPJExit();
      for (const auto& c : e.qryLookCidade)
        if (c.COD_IBGE_CIDADE == "3550308") e.CIDADE_IDChange(c.CIDADE_ID);
      e.BtnGravarClick();
      novo = std::to_string(e.idcadastro);
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "%s\n", ex.what());
      rc = 1;
    }
    std::vector<long long> ids;
    try {
      FrmPesCadastro p(ctx, ui);
      p.FormCreate();
      p.FormShow();
      p.estado = FrmPesCadastro::kAtivos;
      p.comboPesIndex = 0;  // Nome
      p.CmbTPesq = FrmPesMod::kIdentico;
      p.EdtTexto = linha;
      p.pesquisar();
      for (int i = 0; i < p.qryModelo.rowCount(); ++i)
        ids.push_back(consulta_grade::valor(p.qryModelo, i, "CADASTRO_ID").toLongLong());
    } catch (const std::exception& ex) {
      std::fprintf(stderr, "%s\n", ex.what());
      rc = 1;
    }
    std::sort(ids.begin(), ids.end());
    std::string achados;
    for (long long id : ids) achados += (achados.empty() ? "" : ",") + std::to_string(id);
    std::printf("%s\t%s\n", novo.c_str(), achados.c_str());
    std::fflush(stdout);
  }
  return rc;
}

// What an editor showed the operator, kept for the one-line answer of the edit modes.
class UiGravadora : public UiSilenciosa {
 public:
  void message(const std::string& text, Icon, const std::string&) override {
    if (mensagem.empty()) mensagem = text;
  }
  std::string mensagem;
};

// "COLUMN=TEXT" split at its first '='; false without one.
bool coluna(const std::string& arg, std::pair<std::string, std::string>& par) {
  const size_t igual = arg.find('=');
  if (igual == std::string::npos || igual == 0) return false;
  par = {arg.substr(0, igual), arg.substr(igual + 1)};
  return true;
}

int resposta(const std::string& mensagem) {
  std::printf("message: %s\n", mensagem.c_str());
  return 1;
}

// The value a list box of the product editor stores for the item whose shown text is `mostrado`
// (the PIS, COFINS and IPI lists store what they show).
std::string valorDaLista(const std::string& coluna, const std::string& mostrado) {
  const std::string valor = FrmCadProduto::valorDaLista(coluna, mostrado);
  return valor.empty() ? mostrado : valor;
}

int editarProduto(AppContext& ctx, const WindowFactory& janelas, const std::vector<std::string>& args) {
  long long id = 0;
  std::vector<std::pair<std::string, std::string>> caixas, listas;
  for (size_t i = 0; i < args.size(); ++i) {
    std::pair<std::string, std::string> par;
    if (args[i] == "--id" && i + 1 < args.size()) id = std::atoll(args[++i].c_str());
    else if (args[i] == "--user" && i + 1 < args.size()) ++i;  // read by the session
    else if (args[i] == "--set" && i + 1 < args.size() && coluna(args[++i], par)) caixas.push_back(par);
    else if (args[i] == "--list" && i + 1 < args.size() && coluna(args[++i], par)) listas.push_back(par);
    else return uso();
  }
  // The list's "Novo" or "Alterar" opens the editor through the program's window factory, whose
  // rule (the user's access levels) may refuse it.
  if (const auto recusa = janelas.recusa(janela::FrmCadProduto, {{"idproduto", std::to_string(id)}}))
    return resposta(*recusa);
  UiGravadora ui;
  FrmCadProduto e(ctx, ui);
  e.idproduto = id;
  e.FormCreate();
  try {
    e.FormActivate();
  } catch (const std::exception& ex) {
    return resposta(ex.what());
  }
  if (!e.qryEditProduto.aberto()) return resposta("Produto " + std::to_string(id) + " não encontrado");
  // A price or tax box the user may not change is read-only in the window; the value is put into
  // the record anyway, as a window that let it through would, so the editor's save refuses it.
  const auto forcar = [&](const std::string& c, const std::string& valor) {
    if (!e.precoTributacaoSomenteLeitura || !niveis_acesso::campoDePrecoOuTributacao(c)) return false;
    e.qryEditProduto.set(c, valor);
    return true;
  };
  // The issuer's regime, read as the editor opened, decides which boxes take text.
  for (const auto& [c, texto] : caixas)
    if (!e.digitar(c, texto) && !forcar(c, texto))
      return resposta("A caixa " + c + " não está disponível no cadastro de produtos");
  for (const auto& [c, texto] : listas)
    if (!e.escolher(c, texto) && !forcar(c, valorDaLista(c, texto)))
      return resposta("A lista " + c + " não tem o item '" + texto + "'");
  try {
    e.BtnGravarClick();
  } catch (const std::exception& ex) {
    return resposta(ex.what());
  }
  if (!ui.mensagem.empty()) return resposta(ui.mensagem);
  std::printf("produto %lld\n", e.idproduto);
  return 0;
}

int editarPessoa(AppContext& ctx, const std::vector<std::string>& args) {
  long long id = 0;
  int tipo = -1;
  std::string ibge, pais;
  std::vector<std::pair<std::string, std::string>> caixas;
  for (size_t i = 0; i < args.size(); ++i) {
    std::pair<std::string, std::string> par;
    if (args[i] == "--id" && i + 1 < args.size()) id = std::atoll(args[++i].c_str());
    else if (args[i] == "--tipo" && i + 1 < args.size()) tipo = std::atoi(args[++i].c_str());
    else if (args[i] == "--ibge" && i + 1 < args.size()) ibge = args[++i];
    else if (args[i] == "--pais" && i + 1 < args.size()) pais = args[++i];
    else if (args[i] == "--set" && i + 1 < args.size() && coluna(args[++i], par)) caixas.push_back(par);
    else return uso();
  }
  if (tipo < 0 || tipo > 2) return uso();
  UiGravadora ui;
  FrmCadCadastro e(ctx, ui);
  e.idcadastro = id;
  e.tipoCadastro = tipo;
  e.FormCreate();
  e.FormActivate();
  if (!e.qryEditCadastro.aberto()) return resposta("Cadastro " + std::to_string(id) + " não encontrado");
  e.TIPO_PESSOAChange(tipo);
  for (const auto& [c, texto] : caixas) e.qryEditCadastro.set(c, texto);
  e.CPF_CNPJExit();
  if (e.fecharSePedido() == ModalResult::Cancel) return resposta(ui.mensagem.empty() ? "Cancelado" : ui.mensagem);
  // The code of the place abroad names no country: a foreign person's is chosen in "País".
  if (!ibge.empty() && ibge != FrmCadCadastro::kCodigoExterior) {
    bool achou = false;
    for (const auto& c : e.qryLookCidade)
      if (c.COD_IBGE_CIDADE == ibge) {
        e.CIDADE_IDChange(c.CIDADE_ID);
        achou = true;
        break;
      }
    if (!achou) return resposta("Cidade de código IBGE " + ibge + " não encontrada");
  }
  if (!pais.empty()) {
    const auto c = e.paisPorNome(pais);
    if (!c) return resposta("A lista País não tem o país '" + pais + "'");
    e.PaisChange(c->CIDADE_ID);
  }
  try {
    e.BtnGravarClick();
  } catch (const std::exception& ex) {
    return resposta(ex.what());
  }
  if (!ui.mensagem.empty()) return resposta(ui.mensagem);
  std::printf("cadastro %lld\n", e.idcadastro);
  return 0;
}

// Connects as the program does and runs `modo` with the windows' data modules in place.
int comModulos(const std::function<int(AppContext&, Ui&)>& modo) {
  SessaoBench sessao;
  // Nobody logged in: the editors run as they did before a login.
  sessao.usuario = {};
  UiSilenciosa ui;
  return modo(sessao.ctx, ui);
}

}  // namespace

namespace {
int conferirCadastros(const std::vector<std::string>& args);
}  // namespace

int modoProducts(const std::vector<std::string>& args) {
  if (std::find(args.begin(), args.end(), "--conferir") != args.end()) return conferirCadastros(args);
  return comModulos([&](AppContext& ctx, Ui& ui) { return produtos(ctx, ui, args); });
}

namespace {

// The session of the user --user names (default the administrator), as the login opens it, with
// that user's window rule; a login that opens nothing ends the run (bench/common/login_bench.h).
std::unique_ptr<SessaoBench> sessaoDoUsuario(const std::vector<std::string>& args) {
  std::string login = "admin";
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--user") login = args[i + 1];
  auto sessao = std::make_unique<SessaoBench>(login);
  sessao->janelas.definirRegra(niveis_acesso::regraDasJanelas(sessao->usuario));
  return sessao;
}

// The product list's "Conferir cadastros fiscais" as the user runs it.
int conferirCadastros(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--conferir") continue;
    if (args[i] == "--user" && i + 1 < args.size()) ++i;
    else return uso();
  }
  const auto sessao = sessaoDoUsuario(args);
  if (!sessao) return 1;
  if (const auto recusa =
          niveis_acesso::recusa(niveis_acesso::acao::ConferirCadastrosFiscais, sessao->usuario.sPermiID))
    return resposta(*recusa);
  const auto c = cadastro_fiscal::conferirCadastros(sessao->ctx.dmDb, sessao->ctx.conferirGTIN);
  for (const auto& p : c.aCorrigir)
    std::printf("conferir %lld %s: %s\n", p.produto_id, p.DESCRICAO.c_str(), p.falha.texto.c_str());
  std::printf("conferidos %lld produtos, %zu a corrigir\n", c.conferidos, c.aCorrigir.size());
  return 0;
}

}  // namespace

int modoProductEdit(const std::vector<std::string>& args) {
  const auto sessao = sessaoDoUsuario(args);
  if (!sessao) return 1;
  return editarProduto(sessao->ctx, sessao->janelas, args);
}

int modoPersonEdit(const std::vector<std::string>& args) {
  return comModulos([&](AppContext& ctx, Ui&) { return editarPessoa(ctx, args); });
}

int modoPeople(const std::vector<std::string>& args) {
  if (!args.empty()) return uso();
  return comModulos([](AppContext& ctx, Ui& ui) { return pessoas(ctx, ui); });
}
