// numero --emit ID --kind nfe|nfce
//   GetNumNota or GetNumNotaCon of the issuer.
// nfe-info [--list] [--id NFE_INFO_ID [--set COLUMN=VALUE]... (--salvar|--cancelar)]
//   The per-issuer defaults list as the people list opens it; "Alterar" on the row, the editor's
//   controls set, "Salvar" or "Cancelar"; the row printed after.
#include <QSqlRecord>

#include <chrono>
#include <cstdio>

#include "app/consulta_grade.h"
#include "app/janelas.h"
#include "frontend/info/frm_cad_nfe_info.h"
#include "frontend/info/frm_vis_nfe_info.h"
#include "platform/text.h"
#include "programa.h"

using namespace benchfe;

namespace {

using Relogio = std::chrono::steady_clock;

// Timings go to stderr, so stdout carries the mode's result lines alone.
void tempo(const char* modo, Relogio::time_point t0) {
  std::fprintf(stderr, "%s: %.1f ms\n", modo, std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
}

// Joins the fields as NAME=value with tabs between them. A NULL prints as nothing after the equals
// sign, just as an empty text does, and linha() keeps a value with line breaks from splitting the
// record.
std::string textoLinha(const QSqlRecord& r) {
  std::string s;
  for (int c = 0; c < r.count(); ++c) {
    if (c) s += '\t';
    s += r.fieldName(c).toStdString() + "=" + (r.value(c).isNull() ? "" : linha(r.value(c).toString().toStdString()));
  }
  return s;
}

}  // namespace

int modoNumero(std::vector<std::string> args) {
  const OpcoesComuns comuns = lerOpcoesComuns(args);
  std::optional<long long> emitente;
  std::string tipo;
  // Reads the arguments in pairs, so a last word without a value is not looked at here. With
  // `--emit 1 --kind` the loop handles one pair, and the count of 3 fails the check below.
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--emit") emitente = platform::parseInt(args[i + 1]);
    else if (args[i] == "--kind") tipo = args[i + 1];
    else throw Uso("unknown option: " + args[i]);
  }
  // Four words may still be one option given twice; then emitente or tipo stays unset and is
  // refused here. The range test has to come before the cast to int.
  if (args.size() != 4 || !emitente || *emitente < INT32_MIN || *emitente > INT32_MAX || (tipo != "nfe" && tipo != "nfce"))
    throw Uso("numero --emit ID --kind nfe|nfce");
  // The clock starts before Programa is built, so the time includes connecting and logging in.
  const auto t0 = Relogio::now();
  Programa p(comuns);
  const int id = static_cast<int>(*emitente);
  imprimir(std::to_string(tipo == "nfe" ? p.dmNFE->numeracao().GetNumNota(id) : p.dmNFE->numeracao().GetNumNotaCon(id)));
  tempo("numero", t0);
  return 0;
}

int modoNfeInfo(std::vector<std::string> args) {
  const OpcoesComuns comuns = lerOpcoesComuns(args);
  bool listar = false, salvar = false, cancelar = false;
  std::optional<long long> id;
  std::vector<std::pair<std::string, std::string>> valores;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--list") listar = true;
    else if (a == "--salvar") salvar = true;
    else if (a == "--cancelar") cancelar = true;
    else if (a == "--id" && i + 1 < args.size()) {
      id = platform::parseInt(args[++i]);
      if (!id) throw Uso("--id wants a number");
    } else if (a == "--set" && i + 1 < args.size()) {
      const std::string& v = args[++i];
      const size_t igual = v.find('=');
      if (igual == std::string::npos) throw Uso("--set wants COLUMN=VALUE");
      // Cuts at the first equals sign, so the value may hold more of them: `abc=x=y` gives column
      // ABC and value `x=y`. Only the name is put in upper case.
      const std::string coluna = platform::upper(v.substr(0, igual));
      const auto& colunas = FrmCadNfeInfo::colunas();
      if (std::find(colunas.begin(), colunas.end(), coluna) == colunas.end())
        throw Uso("not a column of the editor: " + coluna);
      valores.emplace_back(coluna, v.substr(igual + 1));
    } else {
      throw Uso("unknown option: " + a);
    }
  }
  // Equality catches both wrong cases at once: neither flag given, or both.
  if (id && salvar == cancelar) throw Uso("--id wants one of --salvar and --cancelar");
  if (!id && (salvar || cancelar || !valores.empty())) throw Uso("--salvar, --cancelar and --set go with --id");
  if (!id && !listar) throw Uso("nfe-info [--list] [--id NFE_INFO_ID [--set COLUMN=VALUE]... (--salvar|--cancelar)]");

  const auto t0 = Relogio::now();
  Programa p(comuns);
  int rc = 0;
  // Plays the operator in the editor. It must be set before lista.abrir(), because
  // UiLinha::openWindow throws when it has no handler.
  p.ui.abrir = [&](const std::string& janela, const WindowArgs& a) -> WindowResult {
    if (janela != janela::FrmCadNfeInfo) throw std::runtime_error("janela não disponível neste programa: " + janela);
    FrmCadNfeInfo ed(*p.fctx, p.ui);
    ed.FormCreate();
    ed.idnfeinfo = static_cast<int>(a.integer("idnfeinfo"));
    ModalResult fim = ModalResult::None;
    try {
      ed.FormShow();
      // Applied after FormShow and in command-line order, so of two --set for one column the later
      // is applied last.
      for (const auto& [coluna, valor] : valores) ed.setValor(coluna, valor);
      if (salvar) ed.BtnGravarClick();
      else ed.BtnCancelarClick();
      fim = ed.fecharSePedido();
    } catch (const std::exception& e) {
      // An error in the editor becomes an output line and status 1; the run goes on and still
      // prints the row.
      imprimir("erro: " + linhaDoOperador(e.what()));
      rc = 1;
      fim = ed.fechar();
    }
    return WindowResult{fim == ModalResult::Ok, {}};
  };
  FrmVisNfeInfo lista(*p.fctx, p.ui);
  lista.FormCreate();
  // Printed before any edit, so --list together with --id shows the rows as they were.
  if (listar)
    for (int r = 0; r < lista.DtsModelo.rowCount(); ++r) imprimir(textoLinha(lista.DtsModelo.record(r)));
  if (id) {
    // Searches the rows the list has loaded, not the table.
    lista.linhaAtual = consulta_grade::localizar(lista.DtsModelo, "NFE_INFO_ID", QVariant(static_cast<qlonglong>(*id)));
    if (lista.linhaAtual < 0) {
      imprimir("erro: " + linhaDoOperador("Registro não encontrado: NFE_INFO_ID " + std::to_string(*id)));
      tempo("nfe-info", t0);
      return 1;
    }
    lista.abrir();
    // Reads the row again from the database, so what is printed is what is stored, after a cancel
    // or an error too.
    QSqlQuery q = p.dmDb->session().execBound("select * from NFE_INFO where NFE_INFO_ID = ?", {QVariant(static_cast<qlonglong>(*id))});
    if (q.next()) imprimir(textoLinha(q.record()));
  }
  lista.fechar();
  tempo("nfe-info", t0);
  return rc;
}
