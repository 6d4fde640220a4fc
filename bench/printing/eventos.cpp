// bench_printing evento | inutilizacao: an event file (procEventoNFe, envEvento, retEnvEvento or a
// lone evento) or a voiding file (inutNFe or ProcInutNFe) read by the web-service side's loaders
// into the fiscal component, and written as PDF by the A4 printer, with the note (when given)
// loaded among the component's notes.

#include "printing/eventos.h"

#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/notas_carregadas.h"
#include "fiscal/printing/danfe/fonte_eventos_web_services.h"
#include "fiscal/printing/danfe/fyxo_nfe_danfe_rl.h"
#include "fiscal/webservices/events/evento_nfe.h"
#include "fiscal/webservices/events/evento_nfe_componente.h"
#include "fiscal/webservices/services/inut_nfe.h"
#include "fiscal/webservices/services/web_services.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <vector>

namespace bench {

namespace {

// Presents zero or one note to the component. NFe ignores its index and dereferences the pointer,
// so it may be called only while Count is 1, that is, once nota has been set. The note is not
// owned.
class NotaOpcional final : public fiscal::NotasCarregadas {
 public:
  int Count() const override { return nota ? 1 : 0; }
  const fiscal::nfe::NFe& NFe(int) const override { return *nota; }
  const fiscal::nfe::NFe* nota = nullptr;
};

}  // namespace

int benchEvento(const OpcoesEvento& o, const std::function<fiscal::nfe::NFe(const std::string&)>& lerNota) {
  fiscal::webservices::FabricaServicosNFe fabrica;
  fiscal::FyxoNFe componente(&fabrica);
  NotaOpcional notas;
  componente.SetNotas(&notas);
  fiscal::printing::FyxoNFeDANFeRL danfe;
  danfe.SetFyxoNFE(&componente);
  danfe.setFonteEventos(std::make_shared<fiscal::printing::FonteEventosWebServices>());
  danfe.setPathPDF(o.out);
  danfe.MostraPreview = false;

  fiscal::nfe::NFe nota;
  try {
    // The note is read into a local that outlives the print loop and only then published by
    // address. Without a note file the pointer stays null and Count stays 0.
    if (!o.nota.empty()) {
      nota = lerNota(o.nota);
      notas.nota = &nota;
    }
    bool lido = false;
    if (o.inutilizacao) {
      // The cast to a reference throws std::bad_cast if the component holds another
      // implementation; the handler below turns that into exit code 1.
      lido = dynamic_cast<fiscal::webservices::InutNFe&>(*componente.InutNFe()).LerXML(o.arquivo);
    } else {
      auto& lote = dynamic_cast<fiscal::webservices::EventoNFeComponente&>(*componente.EventoNFe()).Modelo();
      lido = lote.LerXML(o.arquivo);
    }
    if (!lido) {
      std::cerr << o.arquivo << ": " << (o.inutilizacao ? "inutilização" : "evento")
                << " não pôde ser lido do arquivo\n";
      return 1;
    }
    std::vector<double> tempos;
    // The file was read once above, so each time covers the print call alone. An exception ends
    // the whole run without a median.
    for (int i = 0; i < o.repeat; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      // The voiding print receives the note as an argument, null when none was given; the event
      // print is called without one.
      if (o.inutilizacao)
        danfe.ImprimirINUTILIZACAOPDF(notas.nota);
      else
        danfe.ImprimirEVENTOPDF();
      const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      std::cerr << o.arquivo << ": " << t << " ms -> " << danfe.ArquivoPDF() << "\n";
      tempos.push_back(t);
    }
    // With an even count the median is the mean of the two middle values: four runs give m = 2 and
    // average elements 1 and 2. The list must not be empty, which holds because main.cpp raises
    // repeat to at least 1.
    std::sort(tempos.begin(), tempos.end());
    const size_t m = tempos.size() / 2;
    std::cerr << (o.inutilizacao ? "inutilizações" : "eventos") << ": " << tempos.size() << ", mediana: "
              << (tempos.size() % 2 ? tempos[m] : (tempos[m - 1] + tempos[m]) / 2) << " ms\n";
  } catch (const std::exception& e) {
    std::cerr << o.arquivo << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace bench
