#include "frontend/vis/vis_notas.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "app/app_context.h"
#include "app/frm_vis_mod.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/vocabulary/conversao.h"
#include "fiscal/webservices/services/web_services.h"
#include "frontend/config/pastas_fiscais.h"
#include "frontend/relatorios/frm_rel_nfe.h"
#include "platform/atomic_file_writer.h"
#include "platform/clock.h"
#include "platform/conversion_error.h"
#include "platform/report/font_table.h"
#include "platform/text.h"

namespace frontend::vis {

const char* const kComandoCampos =
    "select nfe.DATA_EMI, nfe.NATOP, nfe.CHAVENFE, nfe.EMITIDA, nfe.IND_PAG, nfe.NUMERO, nfe.TIPOIMPRESSAO, "
    "nfe.VALOR_NF, nfe.VALOR_PRODUTOS, cad.NOME as nomecadastro, cad.CPF_CNPJ, nfe.NFE_DADOS_ID, nfe.MODELO, "
    "nfe.SERIE, emi.CPF_CNPJ as CPF_CNPJ_1 "
    "from nfe_dados nfe "
    "left join cadastro cad on (cad.CADASTRO_ID = nfe.CADASTRO_ID) "
    "left join emitente emi on (emi.NFE_EMITENTE_ID = nfe.NFE_EMITENTE_ID) "
    "left join tipopag tp on (nfe.IND_PAG = tp.TIPOPAG_ID)";
const char* const kComandoOrder = "order by nfe.DATA_EMI desc, nfe.NUMERO desc";

std::string condicaoTipo(int tipoImpressao) { return "where nfe.TIPOIMPRESSAO = " + std::to_string(tipoImpressao); }

std::string gravarResposta(const std::string& resposta) {
  std::string texto = resposta;
  size_t inicio = texto.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  if (texto.compare(inicio, 5, "<?xml") != 0) texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + texto;
  const std::filesystem::path arquivo = pastas::tempXml();
  std::filesystem::create_directories(arquivo.parent_path());
  platform::AtomicFileWriter w(arquivo);
  w.write(texto);
  w.commit();
  return texto;
}

int64_t inteiroDigitado(const std::string& texto) {
  const auto n = platform::parseInt(texto);
  if (!n) throw platform::ConversionError("'" + texto + "' não é um valor inteiro válido");
  return *n;
}

bool eventoRegistrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

fiscal::webservices::WebServices& servicos(fiscal::FyxoNFe& nfe) {
  auto* ws = dynamic_cast<fiscal::webservices::WebServices*>(nfe.WebServices());
  if (!ws) throw std::runtime_error("Serviços da NF-e não disponíveis neste componente");
  return *ws;
}

namespace {
std::string dataHora(const platform::DateTime& d) {
  return d.isNull() ? std::string() : platform::formatDateTime("dd/mm/yyyy hh:nn:ss", d);
}
}  // namespace

std::vector<std::string> linhasStatusServico(const fiscal::webservices::NFeStatusServico& s) {
  return {"",
          "Status Serviço",
          "tpAmb: " + fiscal::TpAmbToStr(s.tpAmb),
          "verAplic: " + s.verAplic,
          "cStat: " + std::to_string(s.cStat),
          "xMotivo: " + s.xMotivo,
          "cUF: " + std::to_string(s.cUF),
          "dhRecbto: " + dataHora(s.dhRecbto),
          "tMed: " + std::to_string(s.TMed),
          "dhRetorno: " + dataHora(s.dhRetorno),
          "xObs: " + s.xObs};
}

std::string textoMemo(const std::vector<std::string>& linhas) {
  std::string t;
  for (const std::string& l : linhas) t += l + "\r\n";
  return t;
}

void prepararLista(FrmVisMod& lista, int tipoImpressao, platform::Date& dataini, platform::Date& datafim) {
  const platform::Date hoje = lista.ctx.clock.today();
  dataini = platform::Date(hoje.year, hoje.month, 1);
  datafim = platform::Date(hoje.year, hoje.month, platform::daysInMonth(hoje.year, hoje.month));
  lista.locate = "NFE_DADOS_ID";
  lista.locat = 0;
  lista.comandoCampos = kComandoCampos;
  lista.comandowhere = condicaoTipo(tipoImpressao);
  lista.comandoorder = kComandoOrder;
  lista.valoresWhere.clear();
}

void imprimirLista(FrmVisMod& lista) {
  AppContext& ctx = lista.ctx;
  if (!ctx.previewRelatorio) throw std::runtime_error("Visualização não disponível");
  std::unique_ptr<platform::report::FontTable> propria;
  if (!ctx.fontesRelatorio) propria = std::make_unique<platform::report::FontTable>();
  FrmRelNfe rel(FrmRelNfe::linhasDe(lista.DtsModelo));
  rel.lbltextRelatorio = "Relatório de NF-e";
  rel.lblPeriodo.clear();
  rel.visualizar(*ctx.previewRelatorio, ctx.fontesRelatorio ? *ctx.fontesRelatorio : *propria, ctx.clock, {});
}

}  // namespace frontend::vis
