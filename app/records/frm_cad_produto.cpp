#include "app/records/frm_cad_produto.h"

#include <stdexcept>

#include "app/dm_db.h"
#include "app/niveis_acesso.h"
#include "app/records/dm_produto.h"
#include "app/ui.h"
#include "platform/text.h"
#include "platform/typed_field.h"

const FrmCadProduto::Itens FrmCadProduto::kCSOSN = {
    {"Vazio", "0"}, {"101", "1"}, {"102", "2"}, {"103", "3"}, {"201", "4"}, {"202", "5"},
    {"203", "6"},   {"300", "7"}, {"400", "8"}, {"500", "9"}, {"900", "10"}};
// Each item stores its layout member's ordinal (CST 90 is the 14th member, 13): a record saved
// before keeps its meaning. CST 45 (6) and 80 (11) are not offered: layout 4.00 has no ICMS group for
// them (see kCSTForaDoLeiaute).
const FrmCadProduto::Itens FrmCadProduto::kCST = {
    {"00 - Tributada Integralmente", "0"}, {"10 - Tributada po ST", "1"}, {"20", "2"}, {"30", "3"},
    {"40", "4"}, {"41", "5"}, {"50", "7"}, {"51 - Diferimento", "8"}, {"60", "9"},
    {"70", "10"}, {"90", "13"}};
const FrmCadProduto::Itens FrmCadProduto::kOrigem = {
    {"Nacional", "0"},
    {"Importação Direta", "1"},
    {"Importação Adq Brasil", "2"},
    {"Nacional importação > 40%", "3"},
    {"Nacional processo basico", "4"},
    {"Nacional importação <= 40%", "5"},
    {"Importação Direta sem similar", "6"},
    {"Importação Adq Brasil sem similar", "7"},
    {"Nacional importação > 70%", "8"}};
const FrmCadProduto::Itens FrmCadProduto::kCSTForaDoLeiaute = {{"45", "6"}, {"80", "11"}};
const FrmCadProduto::Itens FrmCadProduto::kModBC = {
    {"Margem Valor Agregado", "0"}, {"Pauta (Valor)", "1"}, {"Preço Tabelado Max. (vr)", "2"}, {"Valor da operação", "3"}};
const std::vector<std::string> FrmCadProduto::kPIS_CST = {"01", "06", "08", "09", "99"};
const std::vector<std::string> FrmCadProduto::kCOFINS_CST = {"01", "06", "08", "09", "99"};
const std::vector<std::string> FrmCadProduto::kIPI_CST = {"00", "01", "02", "03", "04", "05", "49",
                                                           "50", "51", "52", "53", "54", "55", "99"};

FrmCadProduto::FrmCadProduto(AppContext& ctx, Ui& ui)
    : FrmCadMod(ctx), ui(ui), qryEditProduto(ctx.dmDb, "produto", "produto_id") {}

namespace {
bool mesmaColuna(const std::string& a, const char* b) { return platform::upper(a) == platform::upper(b); }
}  // namespace

bool FrmCadProduto::somenteLeitura(const std::string& coluna) const {
  return precoTributacaoSomenteLeitura && niveis_acesso::campoDePrecoOuTributacao(coluna);
}

bool FrmCadProduto::escolher(const std::string& coluna, const std::string& mostrado) {
  if (!qryEditProduto.aberto() || somenteLeitura(coluna)) return false;
  const Itens* itens = nullptr;
  if (mesmaColuna(coluna, "ICMS_CSON")) itens = edtCSONVisible ? &kCSOSN : nullptr;
  else if (mesmaColuna(coluna, "ICMS_CST")) itens = edtCSTVisible ? &kCST : nullptr;
  else if (mesmaColuna(coluna, "ICMS_orig")) itens = &kOrigem;
  else if (mesmaColuna(coluna, "ICMS_modBC")) itens = edtModBCEnabled ? &kModBC : nullptr;
  if (itens) {
    for (const auto& [texto, valor] : *itens)
      if (texto == mostrado) {
        qryEditProduto.set(coluna, valor);
        changed();
        return true;
      }
    return false;
  }
  // The lists whose shown text is the stored one.
  for (const auto& [nome, lista] : {std::pair{"PIS_CST", &kPIS_CST}, std::pair{"COFINSNT_CST", &kCOFINS_CST},
                                    std::pair{"IPITrib_CST", &kIPI_CST}})
    if (mesmaColuna(coluna, nome)) {
      for (const std::string& v : *lista)
        if (v == mostrado) {
          qryEditProduto.set(coluna, v);
          changed();
          return true;
        }
    }
  return false;
}

bool FrmCadProduto::digitar(const std::string& coluna, const std::string& texto) {
  if (!qryEditProduto.aberto() || somenteLeitura(coluna)) return false;
  if (mesmaColuna(coluna, "ICMS_pICMS") && !edtAliquotaEnabled) return false;
  for (const char* lista : {"ICMS_CSON", "ICMS_CST", "ICMS_orig", "ICMS_modBC", "PIS_CST", "COFINSNT_CST",
                            "IPITrib_CST"})
    if (mesmaColuna(coluna, lista)) return false;
  qryEditProduto.set(coluna, texto);
  changed();
  return true;
}

void FrmCadProduto::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = "  Cadastro de Produtos";
}

void FrmCadProduto::FormActivate() {
  crt = static_cast<int>(
      platform::parseInt(ctx.dmDb.getCampoTabela("select CRT from emitente where nfe_emitente_id = 1")).value_or(0));
  if (ctx.dmProduto) qryLookGrupo = ctx.dmProduto->qryLookGrupo();
  edtCSONVisible = edtCSTVisible = false;
  precoTributacaoSomenteLeitura =
      niveis_acesso::recusa(niveis_acesso::acao::PrecoTributacaoProduto, ctx.usuario.sPermiID).has_value();
  precoTributacaoMostrado_.clear();
  precoTributacaoLido_.clear();
  if (idproduto <= 0) {
    // Whoever opened the editor on a new product, the user must be allowed to create one.
    niveis_acesso::exigir(ctx.usuario, niveis_acesso::acao::NovoProduto);
    novoProduto();
  } else if (qryEditProduto.abrir(idproduto)) {
    btnsaveGoVisible = false;
  } else {
    btnsaveGoVisible = false;
  }
  if (qryEditProduto.aberto())
    for (const std::string& c : qryEditProduto.colunas())
      if (niveis_acesso::campoDePrecoOuTributacao(c)) precoTributacaoLido_[c] = qryEditProduto.texto(c);
  if (crt == 1) {
    edtCSONVisible = true;
    if (qryEditProduto.aberto()) {
      qryEditProduto.set("ICMS_pICMS", "");
      qryEditProduto.set("ICMS_modBC", "");
    }
    edtAliquotaEnabled = edtModBCEnabled = false;
  } else if (crt == 2 || crt == 3) {
    edtCSTVisible = true;
    edtAliquotaEnabled = edtModBCEnabled = true;
  }
  if (precoTributacaoSomenteLeitura) edtAliquotaEnabled = edtModBCEnabled = false;
  for (const auto& [c, _] : precoTributacaoLido_) precoTributacaoMostrado_[c] = qryEditProduto.texto(c);
  changed();
}

void FrmCadProduto::novoProduto() {
  idproduto = ctx.dmDb.GetAutoIncremento("produto");
  qryEditProduto.novo(idproduto);
  const std::string id = std::to_string(idproduto);
  for (const auto& [campo, valor] : std::initializer_list<std::pair<const char*, std::string>>{
           {"nItem", "0"}, {"cProd", id}, {"tributado", "N"}, {"uCom", "UN"}, {"uTrib", "UN"},
           {"indTot", "1"}, {"xPed", id}, {"grupo", "Geral"}})
    qryEditProduto.set(campo, valor);
  qryEditProduto.seguirChave("cProd");
  qryEditProduto.seguirChave("xPed");
}

void FrmCadProduto::Gravar() {
  if (!qryEditProduto.aberto()) return;
  Registro& p = qryEditProduto;
  if (p.inserindo()) niveis_acesso::exigir(ctx.usuario, niveis_acesso::acao::NovoProduto);
  if (precoTributacaoSomenteLeitura) {
    for (const auto& [c, mostrado] : precoTributacaoMostrado_)
      if (p.texto(c) != mostrado) niveis_acesso::exigir(ctx.usuario, niveis_acesso::acao::PrecoTributacaoProduto);
    // What the editor itself showed differently (the ICMS rate blanked under the simple regime)
    // is not the user's change either: those columns stay as the row holds them.
    for (const auto& [c, lido] : precoTributacaoLido_) p.restaurar(c, lido);
  }
  // A record saved when the list still offered CST 45 or 80 shows no CST chosen: the operator
  // chooses one before anything is written.
  if (edtCSTVisible)
    for (const auto& [codigo, ordinal] : kCSTForaDoLeiaute)
      if (platform::trim(p.texto("ICMS_CST")) == ordinal)
        throw platform::FieldError(p.legendaDe("ICMS_CST"), "Escolha a situação tributária: CST " + codigo +
                                                                " não existe no leiaute 4.00.");
  if (p.vazio("DESCRICAO") && !p.vazio("xProd")) p.set("DESCRICAO", p.texto("xProd"));
  else if (!p.vazio("DESCRICAO") && p.vazio("xProd")) p.set("xProd", p.texto("DESCRICAO"));
  if (!p.vazio("vUnCom")) p.set("vUnCom", p.texto("vProd"));
  if (p.texto("cEANTrib") != p.texto("cEAN")) p.set("cEANTrib", p.texto("cEAN"));
  if (!ctx.dmProduto) throw std::logic_error("dmProduto não foi criado");
  // Values that do not parse stop the save here, before anything is written.
  const double custo = p.numero("VALORCUSTO");
  const double preco = p.numero("PRECO");
  // A save undone by the database leaves the editor as it was before it, still to be written.
  const Registro antes = p;
  try {
    // Another station's lock is waited for and the save tried once more from the editor as it was.
    ctx.dmDb.gravarEmTransacao(
        [&] {
          p.gravar();
          ctx.dmProduto->LancaEstoque("PRODUTO_NOTA", p.id(), notaid, 0, custo, preco);
        },
        [&] { p = antes; });
  } catch (...) {
    p = antes;
    throw;
  }
  idproduto = p.id();
}

void FrmCadProduto::BtnGravarClick() {
  // The save comes first: a save that fails keeps the editor open with what was typed.
  Gravar();
  FrmCadMod::BtnGravarClick();
}

void FrmCadProduto::btnsaveGoClick() {
  // It goes on to a new product: refused before the save for a user who may not create one.
  niveis_acesso::exigir(ctx.usuario, niveis_acesso::acao::NovoProduto);
  Gravar();
  novoProduto();
  changed();
}

void FrmCadProduto::BtnCancelarClick() {
  FrmCadMod::BtnCancelarClick();
  qryEditProduto.descartar();
}
