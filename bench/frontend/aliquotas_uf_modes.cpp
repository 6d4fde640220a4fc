// aliquotas-uf [--list] [--set UF=INTERNA[:FCP]]... [--salvar|--cancelar]
//   The states' rates list as the per-issuer defaults list's button opens it; "Alterar" on each
//   state's row, the rates typed into the editor's boxes as the operator types them, "Salvar" or
//   "Cancelar"; then the table, one state a line.
#include <chrono>
#include <cstdio>
#include <optional>

#include "app/consulta_grade.h"
#include "app/janelas.h"
#include "frontend/dados/aliquota_interestadual.h"
#include "frontend/info/frm_cad_aliquota_uf.h"
#include "frontend/info/frm_vis_aliquota_uf.h"
#include "frontend/info/frm_vis_nfe_info.h"
#include "platform/text.h"
#include "platform/typed_field.h"
#include "programa.h"

using namespace benchfe;

namespace {

using Relogio = std::chrono::steady_clock;

// One --set: the state and the texts typed into its boxes (the FCP box left as shown when absent).
struct Digitacao {
  std::string uf;
  std::string interna;
  std::optional<std::string> fcp;
};

Digitacao lerDigitacao(const std::string& v) {
  const size_t igual = v.find('=');
  if (igual == std::string::npos) throw Uso("--set wants UF=INTERNA[:FCP]");
  Digitacao d;
  d.uf = platform::upper(v.substr(0, igual));
  if (!frontend::ufValida(d.uf)) throw Uso("not a state: " + v.substr(0, igual));
  const std::string valores = v.substr(igual + 1);
  const size_t doisPontos = valores.find(':');
  d.interna = valores.substr(0, doisPontos);
  if (doisPontos != std::string::npos) d.fcp = valores.substr(doisPontos + 1);
  return d;
}

}  // namespace

int modoAliquotasUF(std::vector<std::string> args) {
  const OpcoesComuns comuns = lerOpcoesComuns(args);
  bool listar = false, salvar = false, cancelar = false;
  std::vector<Digitacao> digitacoes;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--list") listar = true;
    else if (a == "--salvar") salvar = true;
    else if (a == "--cancelar") cancelar = true;
    else if (a == "--set" && i + 1 < args.size()) digitacoes.push_back(lerDigitacao(args[++i]));
    else throw Uso("unknown option: " + a);
  }
  if (!digitacoes.empty() && salvar == cancelar) throw Uso("--set wants one of --salvar and --cancelar");
  if (digitacoes.empty() && (salvar || cancelar)) throw Uso("--salvar and --cancelar go with --set");
  if (digitacoes.empty() && !listar)
    throw Uso("aliquotas-uf [--list] [--set UF=INTERNA[:FCP]]... [--salvar|--cancelar]");

  const auto t0 = Relogio::now();
  Programa p(comuns);
  // The run's changes land together: a refused value leaves every row as it was.
  std::optional<platform::db::Transaction> transacao;
  transacao.emplace(p.dmDb->session());
  int rc = 0;
  size_t atual = 0;  // the --set the editor is open for
  p.ui.abrir = [&](const std::string& janela, const WindowArgs& a) -> WindowResult {
    if (janela == janela::FrmVisAliquotaUF) {
      FrmVisAliquotaUF lista(*p.fctx, p.ui);
      lista.FormCreate();
      for (atual = 0; atual < digitacoes.size() && rc == 0; ++atual) {
        lista.linhaAtual =
            consulta_grade::localizar(lista.DtsModelo, "UF", QString::fromStdString(digitacoes[atual].uf));
        if (lista.linhaAtual < 0) {
          imprimir("erro: " + linhaDoOperador("Registro não encontrado: UF " + digitacoes[atual].uf));
          rc = 1;
          break;
        }
        lista.abrir();
      }
      lista.btnSairClick();
      lista.fecharSePedido();
      return {};
    }
    if (janela != janela::FrmCadAliquotaUF) throw std::runtime_error("janela não disponível neste programa: " + janela);
    const Digitacao& d = digitacoes.at(atual);
    FrmCadAliquotaUF ed(*p.fctx, p.ui);
    ed.FormCreate();
    ed.uf = a.text("uf");
    ModalResult fim = ModalResult::None;
    try {
      ed.FormShow();
      ed.edtInterna = d.interna;
      if (d.fcp) ed.edtFcp = *d.fcp;
      if (salvar) ed.BtnGravarClick();
      else ed.BtnCancelarClick();
      fim = ed.fecharSePedido();
    } catch (const platform::FieldError& e) {
      // The window shows the refusal in a message box and keeps the box's text; the operator
      // leaves it with "Cancelar".
      static_cast<Ui&>(p.ui).error(e.what());
      rc = 1;
    } catch (const std::exception& e) {
      imprimir("erro: " + linhaDoOperador(e.what()));
      rc = 1;
    }
    if (fim == ModalResult::None) {
      ed.BtnCancelarClick();
      fim = ed.fecharSePedido();
    }
    return WindowResult{fim == ModalResult::Ok, {}};
  };
  FrmVisNfeInfo defaults(*p.fctx, p.ui);
  defaults.FormCreate();
  defaults.btnAliquotasUFClick();
  defaults.btnSairClick();
  defaults.fecharSePedido();
  if (rc == 0) transacao->commit();
  transacao.reset();

  for (const frontend::AliquotaUF& l : frontend::aliquotasPorUF(*p.dmDb))
    imprimir(l.uf + "\t" + platform::formatFloat("#,##0.00", l.interna) + "\t" +
             platform::formatFloat("#,##0.00", l.fcp));
  std::fprintf(stderr, "aliquotas-uf: %.1f ms\n",
               std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
  return rc;
}
