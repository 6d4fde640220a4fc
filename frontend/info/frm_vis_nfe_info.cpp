#include "frontend/info/frm_vis_nfe_info.h"

#include <iterator>
#include <utility>
#include <vector>

#include "app/janelas.h"
#include "app/niveis_acesso.h"
#include "app/functions_u.h"
#include "app/ui.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/info/frm_cad_nfe_info.h"

namespace {
const char* const kColunasEmPalavras[] = {"TIPONF", "TIPOEMISSAO", "IND_PAG", "FINNFE", "TIPOIMPRESSAO", "TIPOAMB"};
const char* const kMeiosDePagamento[] = {"Dinheiro",         "Cheque",           "Cartão Credito",     "Cartão Débito",
                                         "Credito Loja",     "Vale Alimentação", "Vale Refeição",      "Vale Presente",
                                         "Vale Combustível", "Duplicata Mercantil", "Boleto Bancário", "Sem Pagamento",
                                         "Outros"};
}  // namespace

void FrmVisNfeInfo::FormCreate() {
  // The window factory refuses the opening already; an opener that makes the window itself meets
  // the same rule here.
  niveis_acesso::exigir(ctx.usuario, janela::FrmVisNfeInfo);
  FrmVisMod::FormCreate();
  lblCaptionForm = "Informações da NF-e";
  fctx.dmNFE.listas().qryPesNfeInfoSql = ListasNfe::kQryPesNfeInfo;
  // The coded columns in the words the defaults editor shows for them (a code no list has, as it is).
  std::string palavras;
  for (const char* c : kColunasEmPalavras) {
    std::string caso = "case `" + std::string(c) + "`";
    if (std::string(c) == "IND_PAG") {
      // The means of payment a new note takes, named as the NF-e window's "Forma de Pagamento" lists it.
      for (size_t i = 0; i < std::size(kMeiosDePagamento); ++i)
        caso += " when " + std::to_string(i) + " then " + FunctionsU::Aspas(kMeiosDePagamento[i]);
    }
    for (const FrmCadNfeInfo::Opcao& o : std::string(c) == "IND_PAG" ? std::vector<FrmCadNfeInfo::Opcao>{}
                                                                     : FrmCadNfeInfo::opcoes(c))
      caso += " when " + std::to_string(o.valor) + " then " + FunctionsU::Aspas(o.texto);
    palavras += ", " + caso + " else cast(`" + c + "` as char) end as `" + c + "_TEXTO`";
  }
  comandoCampos = "select NI_LISTA.*" + palavras + " from (" + fctx.dmNFE.listas().qryPesNfeInfoSql + ") NI_LISTA";
  comandowhere.clear();
  comandoorder.clear();
  locate = "NFE_INFO_ID";
  // The grid's titles in words; the columns stay the table's.
  static const std::pair<const char*, const char*> kColunas[] = {
      {"Número", "NUMERO"},
      {"Natureza da Operação", "NATOP"},
      {"Modelo", "MODELO"},
      {"Série", "SERIE"},
      {"Tipo da NF", "TIPONF_TEXTO"},
      {"Tipo de Emissão", "TIPOEMISSAO_TEXTO"},
      {"Pagamento", "IND_PAG_TEXTO"},
      {"Finalidade", "FINNFE_TEXTO"},
      {"Emitente", "RAZAO_SOCIAL"},
      {"Alíquota ICMS", "ICMS_ALIQUOTA"},
      {"Alíquota IPI", "IPI_ALIQUOTA"},
      {"Impressão", "TIPOIMPRESSAO_TEXTO"},
      {"Ambiente", "TIPOAMB_TEXTO"}};
  for (const auto& [titulo, campo] : kColunas) colunas.push_back({titulo, campo});
  abrirLista();
}

void FrmVisNfeInfo::abrir() {
  FrmVisMod::abrir();
  WindowArgs args;
  args.set("idnfeinfo", campo("NFE_INFO_ID").toString().toStdString());
  ui.openWindow(janela::FrmCadNfeInfo, args);
  // The list is not refreshed: the row shows its old values until the list reopens.
}

void FrmVisNfeInfo::btnAliquotasUFClick() { ui.openWindow(janela::FrmVisAliquotaUF, {}); }

void FrmVisNfeInfo::FormClose(ModalResult& result) {
  FrmVisMod::FormClose(result);
  DtsModelo.clear();
}
