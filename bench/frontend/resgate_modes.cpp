// resgatar FILE [--user LOGIN]
//   The NFC-e browser's "Resgatar xml" window with FILE chosen in its dialog: the row recorded,
//   `resgate NFE_DADOS_ID=… CHAVENFE=… NUMERO=… PROTOCOLO=…` (nothing when no row was recorded), then the
//   issuer's last NFC-e number, `nfe_info NUMERO=…`. Exit status 0 only when the note stands
//   authorised in the database (recorded now or before), 1 otherwise. The window asks the
//   authority of the settings (--ini, --ca) about the note's key before recording it.
// redirect FILE --total V [nfe options]
//   The NF-e window opened as the NF-e browser's "Direcionar" opens it; its redirect window with
//   "Valor da Nota" V (a decimal point) and FILE chosen; `origem NFE_DADOS_ID=…` (0 when nothing
//   was recorded); then the window completed as the nfe mode completes it (default action none)
//   and its `nfe …` line.
#include <QSqlQuery>

#include <chrono>
#include <cstdio>

#include "app/janelas.h"
#include "frontend/importacao/frm_cad_import_xml_db.h"
#include "frontend/importacao/frm_redirecionar_nfe.h"
#include "frontend/nfe/frm_cad_nfe_dados.h"
#include "nfe_modes.h"
#include "programa.h"

using namespace benchfe;

namespace {

using Relogio = std::chrono::steady_clock;

double ms(Relogio::time_point desde) {
  return std::chrono::duration<double, std::milli>(Relogio::now() - desde).count();
}

std::string texto(const QVariant& v) { return v.isNull() ? std::string() : v.toString().toStdString(); }

}  // namespace

int modoResgatar(std::vector<std::string> args) {
  OpcoesComuns comuns = lerOpcoesComuns(args);
  if (args.size() != 1 || args[0].rfind("--", 0) == 0) throw Uso("wants one FILE");
  comuns.respostas.push_front(args[0]);
  Programa p(comuns);

  // Opened as the NFC-e browser's popup opens it, through the program's window factory and its
  // access levels: a user who may not rescue is refused there, or by the window's own handler.
  int rc = 0;
  double gasto = 0;
  int idnfe = 0;
  std::string chavenfe;
  p.ui.abrir = [&](const std::string& janela, const WindowArgs&) -> WindowResult {
    if (janela != janela::FrmCadImportXmlDB) throw std::runtime_error("janela não disponível neste programa: " + janela);
    FrmCadImportXmlDB j(*p.fctx, p.ui);
    j.FormCreate();
    const auto inicio = Relogio::now();
    try {
      j.butnAbrirXMLClick();
    } catch (const std::exception& e) {
      imprimir("erro: " + linhaDoOperador(e.what()));
      rc = 1;
    }
    gasto = ms(inicio);
    idnfe = j.idnfe;
    chavenfe = j.chavenfe;
    return {};
  };
  p.ui.openWindow(janela::FrmCadImportXmlDB, {});
  if (idnfe > 0) {
    QSqlQuery r = p.dmDb->session().execBound(
        "select NFE_DADOS_ID, CHAVENFE, NUMERO, PROTOCOLO from nfe_dados where NFE_DADOS_ID = ?", {idnfe});
    if (r.next())
      imprimir("resgate NFE_DADOS_ID=" + texto(r.value(0)) + " CHAVENFE=" + texto(r.value(1)) +
               " NUMERO=" + texto(r.value(2)) + " PROTOCOLO=" + texto(r.value(3)));
  }
  QSqlQuery n = p.dmDb->session().query("select NUMERO from nfe_info where NFE_EMITENTE_ID = 1 and MODELO = 65");
  imprimir("nfe_info NUMERO=" + (n.next() ? texto(n.value(0)) : std::string()));
  std::fprintf(stderr, "resgatar %.1f ms\n", gasto);
  // The run ends well only when the file's note stands authorised in the database: recorded now,
  // or found recorded already.
  if (rc == 0) {
    QSqlQuery s = p.dmDb->session().execBound(
        "select count(*) from nfe_dados where CHAVENFE = ? and EMITIDA = 'S' and CHAVENFE <> ''",
        {QString::fromStdString(chavenfe)});
    if (!s.next() || s.value(0).toInt() == 0) rc = 1;
  }
  return rc;
}

int modoRedirect(std::vector<std::string> args) {
  OpcoesComuns comuns = lerOpcoesComuns(args);
  std::optional<std::string> arquivo;
  std::optional<platform::Currency> total;
  std::vector<std::string> resto;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--total") {
      if (i + 1 >= args.size()) throw Uso("option without its value: --total");
      total = platform::Currency::fromDouble(valorOpcao("--total", args[++i]));
    } else if (args[i].rfind("--", 0) == 0) {
      resto.push_back(args[i]);
      if (i + 1 < args.size()) resto.push_back(args[++i]);
    } else if (!arquivo) {
      arquivo = args[i];
    } else {
      throw Uso("wants one FILE: " + args[i]);
    }
  }
  if (!arquivo) throw Uso("wants FILE");
  if (!total) throw Uso("wants --total V");
  // The redirect window's file dialog is the run's first question.
  comuns.respostas.push_front(*arquivo);
  const PedidoNfe pedido = lerPedidoNfe(resto, comuns);
  if (pedido.abrir) throw Uso("--open does not go with redirect");

  Programa p(comuns);
  int origem = 0;
  double msRedirect = 0;
  p.ui.abrir = [&](const std::string& janela, const WindowArgs&) -> WindowResult {
    if (janela != janela::FrmRedirecionarNfe) throw std::runtime_error("janela não disponível neste programa: " + janela);
    FrmRedirecionarNfe r(*p.ctx, p.ui);
    r.edtTotalNota = *total;
    const auto inicio = Relogio::now();
    try {
      r.butnAbrirXMLClick();
    } catch (const std::exception& e) {
      // The window shows the error and still closes with OK.
      imprimir("erro: " + linhaDoOperador(e.what()));
    }
    msRedirect = ms(inicio);
    origem = r.idnfeimport;
    return {r.modalResult == ModalResult::Ok, {{"idnfeimport", std::to_string(r.idnfeimport)}}};
  };
  FrmCadNfeDados j(*p.fctx, p.ui);
  j.novo = -1;
  j.FormActivate();
  imprimir("origem NFE_DADOS_ID=" + std::to_string(origem));
  std::fprintf(stderr, "redirect %.1f ms\n", msRedirect);
  return completarNfe(p, j, pedido);
}
