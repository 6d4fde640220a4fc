// import [--tick all|none|N,N...] [--resumido N=TEXT]... [--preco N=VALOR]... [--cadastrar yes|no]
//        [--financeiro yes|no] [--cancelar] FILE...
//   For each FILE the supplier import window opened as the main window opens it, "Abrir arquivo"
//   with FILE, the grid's items ticked (counted from 1 in the grid's order), short names and
//   prices edited, the two boxes set (default: as the window leaves them), then "Salvar" (or
//   "Cancelar"); one line per file with what was posted and the times of loading and saving.
//   A file whose doubts the operator declines (the question takes the next --resposta; none: "Não")
//   prints its line with ITENS=0 FORNECEDOR=nenhum PRODUTOS=0 MOVIMENTOS=0 FINANCEIRO=0.
// import-bench --items N [--notes R] [--out DIR]
//   Writes R supplier notes of N items (the writer benchmark's realistic note as another company's
//   sale to the shop, three instalments, numbers 1 to R) and imports each as `import --financeiro
//   yes` does; a note of an earlier run is taken out of the import tables first, so every run loads
//   and stores it whole. The question about a note's doubts is answered "Sim": its notes carry no
//   signature.
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "app/origem_lancamento.h"
#include "app/escolhas_operador.h"
#include "fiscal/nfe/nfe_w.h"
#include "frontend/importacao/dm_import_nfe.h"
#include "frontend/importacao/duvidas_importacao.h"
#include "frontend/importacao/frm_cad_import_nota.h"
#include "nota_exemplo.h"
#include "platform/text.h"
#include "programa.h"

using namespace benchfe;
namespace fs = std::filesystem;

namespace {

using Relogio = std::chrono::steady_clock;
double ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// The operator of the command line, who picks FILE in the open dialog.
class UiArquivo : public Ui, public UiEscolhas {
 public:
  // `aceitarDuvidas`: the questions about the note's doubts and the save's items answered "Sim"
  // (the benchmark's own notes carry no signature and cheap items); otherwise each takes the next
  // --resposta like every question.
  UiArquivo(UiLinha& base, std::string arquivo, bool aceitarDuvidas = false)
      : base_(base), arquivo_(std::move(arquivo)), aceitarDuvidas_(aceitarDuvidas) {}
  void message(const std::string& t, Icon i, const std::string& c) override { base_.message(t, i, c); }
  bool confirm(const std::string& t, const std::string& c) override { return base_.confirm(t, c); }
  bool confirmDefaultNo(const std::string& t, const std::string& c) override {
    if (aceitarDuvidas_) {
      imprimir("pergunta: " + linha(t) + " -> Sim");
      return true;
    }
    return base_.confirm(t, c);
  }
  std::optional<std::string> inputText(const std::string& c, const std::string& p, const std::string& v) override {
    return base_.inputBox(c, p, v);
  }
  std::optional<std::string> inputBox(const std::string& c, const std::string& p, const std::string& v) override {
    return base_.inputBox(c, p, v);
  }
  std::optional<std::string> pickOpenFile(const std::string& caption, const std::string&, const std::string&) override {
    imprimir("arquivo: " + linha(caption) + " -> " + arquivo_);
    return arquivo_;
  }
  std::optional<std::string> pickSaveFile(const std::string& c, const std::string& f, const std::string& n) override {
    return base_.pickSaveFile(c, f, n);
  }
  std::optional<std::string> pickFolder(const std::string& c, const std::string& f) override {
    return base_.pickFolder(c, f);
  }
  WindowResult openWindow(const std::string& w, const WindowArgs& a) override { return base_.openWindow(w, a); }

 private:
  UiLinha& base_;
  std::string arquivo_;
  bool aceitarDuvidas_ = false;
};

struct OpcoesImport {
  std::string tick = "all";
  std::map<int, std::string> resumidos;
  std::map<int, double> precos;
  std::optional<bool> cadastrar, financeiro;
  bool cancelar = false;
  bool aceitarDuvidas = false;  // import-bench: its own unsigned notes
};

bool simNao(const std::string& opcao, const std::string& v) {
  if (v == "yes") return true;
  if (v == "no") return false;
  throw Uso(opcao + " wants yes or no: " + v);
}

int numeroItem(const std::string& opcao, const std::string& v) {
  const auto n = platform::parseInt(v);
  if (!n || *n < 1 || *n > 1000000) throw Uso(opcao + " wants item numbers counted from 1: " + v);
  return static_cast<int>(*n);
}

std::pair<int, std::string> parIgual(const std::string& opcao, const std::string& v) {
  const size_t p = v.find('=');
  if (p == std::string::npos) throw Uso(opcao + " wants N=VALUE: " + v);
  return {numeroItem(opcao, v.substr(0, p)), v.substr(p + 1)};
}

long long contar(DmDb& db, const std::string& sql) {
  QSqlQuery q = db.session().query(sql);
  return q.next() ? q.value(0).toLongLong() : 0;
}

struct Medida {
  double carregar = 0, salvar = 0;
};

// One file through the window; prints its line.
Medida importar(Programa& p, DmImportNFe& dm, const std::string& arquivo, const OpcoesImport& o) {
  UiArquivo ui(p.ui, arquivo, o.aceitarDuvidas);
  DmDb& db = *p.dmDb;
  const long long produtos = contar(db, "select count(*) from produto");
  const long long movimentos = contar(db, "select count(*) from movimento_estoque where ORIGEM = '" + std::string(textoDaOrigem(OrigemLancamento::ImportacaoNfe)) + "'");
  const long long financeiro = contar(db, "select count(*) from financeiro where ORIGEM = '" + std::string(textoDaOrigem(OrigemLancamento::NotaFornecedor)) + "'");

  FrmCadImportNota c(*p.ctx, dm, ui);
  c.FormCreate();
  Medida m;
  const auto t0 = Relogio::now();
  c.butnAbrirXMLClick();
  m.carregar = ms(Relogio::now() - t0);

  const int n = static_cast<int>(c.produtos.size());
  if (o.tick == "all" || o.tick == "none") {
    for (int i = 0; i < n; ++i) c.marcar(i, o.tick == "all");
  } else {
    for (int i = 0; i < n; ++i) c.marcar(i, false);
    size_t inicio = 0;
    while (inicio <= o.tick.size()) {
      size_t fim = o.tick.find(',', inicio);
      if (fim == std::string::npos) fim = o.tick.size();
      const int k = numeroItem("--tick", o.tick.substr(inicio, fim - inicio));
      if (k <= n) c.marcar(k - 1, true);
      inicio = fim + 1;
    }
  }
  for (const auto& [k, texto] : o.resumidos)
    if (k <= n) c.setResumido(k - 1, texto);
  for (const auto& [k, preco] : o.precos)
    if (k <= n) c.setValorVenda(k - 1, preco);
  if (o.cadastrar && c.cbCadastroVisible) c.cbCadastroChecked = *o.cadastrar;
  if (o.financeiro) c.cbDuplicataChecked = *o.financeiro;
  const bool conhecido = !c.idcadastro.empty();

  const auto t1 = Relogio::now();
  if (o.cancelar) c.BtnCancelarClick();
  else c.BtnGravarClick();
  m.salvar = o.cancelar ? 0 : ms(Relogio::now() - t1);

  const std::string fornecedor = conhecido ? c.idcadastro : c.idcadastro.empty() ? "nenhum" : "novo";
  imprimir("importacao ARQUIVO=" + arquivo + " CHAVE=" + c.chavenfe + " ITENS=" + std::to_string(n) +
           " FORNECEDOR=" + fornecedor + " PRODUTOS=" + std::to_string(contar(db, "select count(*) from produto") - produtos) +
           " MOVIMENTOS=" +
           std::to_string(contar(db, "select count(*) from movimento_estoque where ORIGEM = '" + std::string(textoDaOrigem(OrigemLancamento::ImportacaoNfe)) + "'") - movimentos) +
           " FINANCEIRO=" + std::to_string(contar(db, "select count(*) from financeiro where ORIGEM = '" + std::string(textoDaOrigem(OrigemLancamento::NotaFornecedor)) + "'") - financeiro) +
           " carregar=" + fmt(m.carregar) + " salvar=" + fmt(m.salvar));
  return m;
}

double mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int modoImport(std::vector<std::string> args) {
  OpcoesComuns comuns = lerOpcoesComuns(args);
  OpcoesImport o;
  std::vector<std::string> arquivos;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--cancelar") {
      o.cancelar = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) {
      arquivos.push_back(a);
      continue;
    }
    if (i + 1 >= args.size()) throw Uso("option without its value: " + a);
    const std::string& v = args[++i];
    if (a == "--tick") o.tick = v;
    else if (a == "--resumido") o.resumidos[parIgual(a, v).first] = parIgual(a, v).second;
    else if (a == "--preco") {
      const auto [k, texto] = parIgual(a, v);
      const auto preco = platform::parseFloatBr(platform::replaceAll(texto, ".", ","));
      if (!preco) throw Uso("--preco wants N=VALUE with a number: " + v);
      o.precos[k] = *preco;
    } else if (a == "--cadastrar") o.cadastrar = simNao(a, v);
    else if (a == "--financeiro") o.financeiro = simNao(a, v);
    else throw Uso("unknown option: " + a);
  }
  if (arquivos.empty()) throw Uso("import wants at least one FILE");
  Programa p(comuns);
  DmImportNFe dm(*p.dmDb);
  int falhas = 0;
  for (const std::string& arquivo : arquivos) {
    try {
      importar(p, dm, arquivo, o);
    } catch (const std::exception& e) {
      imprimir("importacao ARQUIVO=" + arquivo + " erro: " + linhaDoOperador(e.what()));
      ++falhas;
    }
  }
  return falhas ? 1 : 0;
}

int modoImportBench(std::vector<std::string> args) {
  OpcoesComuns comuns = lerOpcoesComuns(args);
  int itens = 0, notas = 1;
  std::string saida;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (i + 1 >= args.size()) throw Uso("option without its value: " + a);
    const std::string& v = args[++i];
    if (a == "--items") itens = numeroItem(a, v);
    else if (a == "--notes") notas = numeroItem(a, v);
    else if (a == "--out") saida = v;
    else throw Uso("unknown option: " + a);
  }
  if (itens < 1 || itens > 990) throw Uso("import-bench wants --items from 1 to 990");
  std::error_code ec;
  const fs::path pasta = saida.empty() ? fs::temp_directory_path() / ("bench_import_" + std::to_string(::getpid())) : fs::path(saida);
  fs::create_directories(pasta, ec);

  Programa p(comuns);
  DmImportNFe dm(*p.dmDb);
  OpcoesImport o;
  o.financeiro = true;
  o.aceitarDuvidas = true;
  std::vector<double> carregar, salvar, total;
  for (int n = 1; n <= notas; ++n) {
    fiscal::nfe::NFe nota;
    bench::MontarNotaExemplo(nota, n, itens);
    // Another company's sale to the shop.
    nota.Emit.CNPJCPF = "61585865000151";
    nota.Emit.xNome = "FORNECEDOR DE BENCHMARK LTDA";
    nota.Emit.xFant = "FORNECEDOR BENCH";
    fiscal::nfe::NFeW w(nota);
    w.GerarXml();
    const fs::path arquivo = pasta / ("fornecedor-" + std::to_string(n) + "-nfe.xml");
    {
      std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
      f << w.XML();
      if (!f) throw std::runtime_error("Não foi possível gravar " + arquivo.string());
    }
    const std::string chave = platform::onlyDigits(nota.infNFe.ID);
    // Only a note an earlier run left is taken out: a first run needs no right to delete (a
    // person's account at a station has none on these tables).
    if (p.dmDb->getCampoTabela("select count(*) from import_nfe_dados where infNFe_Id = '" + chave + "'") != "0") {
      for (const char* t : {"import_nfe_dados where infNFe_Id", "import_nfe_det where chNFe", "import_nfe_dup where chNfe"})
        p.dmDb->executarSql(std::string("delete from ") + t + " = ?", {QString::fromStdString(chave)});
      p.dmDb->executarSql("delete from financeiro where ORIGEM = ? and locate(?, DETALHES) > 0",
                          {QString(textoDaOrigem(OrigemLancamento::NotaFornecedor)),
                           QVariant(QByteArray::fromStdString(chave))});
    }
    const Medida m = importar(p, dm, arquivo.string(), o);
    imprimir("nota " + std::to_string(n) + " itens " + std::to_string(itens) + " carregar " + fmt(m.carregar) +
             " salvar " + fmt(m.salvar));
    carregar.push_back(m.carregar);
    salvar.push_back(m.salvar);
    total.push_back(m.carregar + m.salvar);
  }
  imprimir("mediana carregar " + fmt(mediana(carregar)) + " salvar " + fmt(mediana(salvar)) + " total " +
           fmt(mediana(total)) + " ms");
  if (saida.empty()) fs::remove_all(pasta, ec);
  return 0;
}
