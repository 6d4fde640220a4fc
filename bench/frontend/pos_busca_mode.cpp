// bench_frontend pos-busca (--descricao TEXT | --codigo TEXT): the point of sale opened as `pos`
// opens it and TEXT typed into its description (or code) box a character at a time, as the keyboard
// types it (each key asks for the products the text so far starts). Prints the products the
// drop-down list then shows, in its order, and the time from the last key to the list shown. No sale
// is rung.
#include <QString>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/dados/dm_nfe.h"
#include "frontend/pdv/frm_cad_nfce_dados.h"
#include "platform/text.h"
#include "programa.h"

using namespace benchfe;

int modoPosBusca(std::vector<std::string> args) {
  OpcoesComuns comuns = lerOpcoesComuns(args);
  std::string texto;
  bool codigo = false;
  int caixas = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a != "--descricao" && a != "--codigo") throw Uso("unknown option: " + a);
    if (i + 1 >= args.size()) throw Uso("option without its value: " + a);
    codigo = a == "--codigo";
    texto = args[++i];
    ++caixas;
  }
  if (caixas != 1) throw Uso("one of --descricao TEXT or --codigo TEXT");
  if (texto.empty()) throw Uso("TEXT is empty");

  Programa p(comuns);
  FrmCadNFCeDados j(*p.fctx, p.ui);
  j.modoNovo = true;
  j.emit_nfce_id = 1;
  j.FormCreate();
  j.FormActivate();

  // Each key adds a character (not a byte) to the box, and the box asks for its text so far.
  const QString digitado = QString::fromStdString(texto);
  using Relogio = std::chrono::steady_clock;
  double ultima = 0;
  j.campopesq = codigo ? 0 : 1;
  for (qsizetype n = 1; n <= digitado.size(); ++n) {
    if (n < digitado.size() && digitado.at(n - 1).isHighSurrogate()) continue;
    const std::string ateAqui = digitado.left(n).toStdString();
    const auto t0 = Relogio::now();
    if (codigo)
      j.buscarPorCodigo(ateAqui);
    else
      j.buscarPorDescricao(ateAqui);
    ultima = std::chrono::duration<double, std::milli>(Relogio::now() - t0).count();
  }
  for (const DmNFE::ProdutoPdv& produto : j.achados)
    imprimir("produto " + std::to_string(produto.produto_id) + "\t" + linha(produto.DESCRICAO));
  imprimir("busca: " + platform::formatFixed(ultima, 1) + " ms, " + std::to_string(j.achados.size()) + " produtos");
  j.descartarVenda();
  return 0;
}
