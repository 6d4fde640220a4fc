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
    {"00 - Tributada Integralmente", "0"}, {"10 - Tributada por ST", "1"}, {"20", "2"}, {"30", "3"},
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

std::string FrmCadProduto::msgCestInvalido(const std::string& texto) {
  return "CEST inválido: '" + texto + "' (são 7 dígitos).";
}

std::string FrmCadProduto::msgNcmInvalido(const std::string& texto) {
  return "NCM inválido: '" + texto + "' (são 8 dígitos).";
}

std::string FrmCadProduto::msgGtinInvalido(const std::string& codigo, const std::string& falha) {
  return "Código de barras inválido: " + codigo + " (" + falha + ").";
}

std::string FrmCadProduto::msgSemST(const std::string& descricao, const std::string& codigo) {
  // The advice names the code of goods whose ST was retained before, in the list the clerk sees.
  const bool csosn = codigo.rfind("CSOSN", 0) == 0;
  return "O produto " + descricao + " tem " + codigo +
         " (ICMS por substituição tributária), mas o cadastro não tem MVA nem alíquota do ICMS-ST: nenhuma venda "
         "(NFC-e ou NF-e) aceitaria este produto. Escolha outra situação tributária (" +
         (csosn ? "500" : "60") + " se o ICMS-ST já foi retido na compra).";
}

std::string FrmCadProduto::msgCredito(const std::string& descricao) {
  return "O produto " + descricao +
         " tem CSOSN 101 (permite crédito), mas o cadastro não tem a alíquota de crédito do Simples Nacional. "
         "Use CSOSN 102.";
}

std::string FrmCadProduto::msgSemCest(const std::string& descricao, const std::string& codigo) {
  return "O produto " + descricao + " tem " + codigo + " (substituição tributária): informe o CEST do produto.";
}

namespace {
// The code a list's stored ordinal stands for ("10" for CST ordinal 1, "201" for CSOSN ordinal 4);
// empty when the list has no such item.
std::string codigoDaLista(const FrmCadProduto::Itens& itens, const std::string& gravado) {
  const std::string t = platform::trim(gravado);
  for (const auto& [mostrado, ordinal] : itens)
    if (ordinal == t) return mostrado.substr(0, mostrado.find(' '));
  return {};
}
// A box's text without the dots a clerk types in the printed form ("28.038.00").
std::string semPontos(const std::string& t) {
  std::string r;
  for (char c : platform::trim(t))
    if (c != '.') r += c;
  return r;
}
bool soDigitos(const std::string& t, size_t n) { return t.size() == n && platform::onlyDigits(t) == t; }
}  // namespace

void FrmCadProduto::conferirCadastroFiscal() {
  Registro& p = qryEditProduto;
  const std::string descricao = p.vazio("DESCRICAO") ? p.texto("xProd") : p.texto("DESCRICAO");

  // The ICMS codes whose group needs data the record does not hold (MVA and ST rate, the Simples
  // credit rate): every sale road refuses them, so the record is refused here first. Stored
  // records keep them and are refused the same way when saved again.
  std::string substituicao;  // the code of goods under substitution, which needs a CEST
  if (edtCSTVisible) {
    const std::string cst = codigoDaLista(kCST, p.texto("ICMS_CST"));
    if (cst == "10" || cst == "30" || cst == "70")
      throw platform::FieldError(p.legendaDe("ICMS_CST"), msgSemST(descricao, "CST " + cst));
    if (cst == "60") substituicao = "CST 60";
  } else if (edtCSONVisible) {
    const std::string csosn = codigoDaLista(kCSOSN, p.texto("ICMS_CSON"));
    if (csosn == "201" || csosn == "202" || csosn == "203")
      throw platform::FieldError(p.legendaDe("ICMS_CSON"), msgSemST(descricao, "CSOSN " + csosn));
    if (csosn == "101") throw platform::FieldError(p.legendaDe("ICMS_CSON"), msgCredito(descricao));
    if (csosn == "500") substituicao = "CSOSN 500";
  }

  // CEST: 7 digits (the dots of its printed form dropped) or none; a substitution item must
  // carry it (the authority's 806).
  const std::string cestDigitado = platform::trim(p.texto("CEST"));
  const std::string cest = semPontos(cestDigitado);
  if (!cest.empty() && !soDigitos(cest, 7))
    throw platform::FieldError(p.legendaDe("CEST"), msgCestInvalido(cestDigitado));
  if (cest.empty() && !substituicao.empty())
    throw platform::FieldError(p.legendaDe("CEST"), msgSemCest(descricao, substituicao));
  if (cest != p.texto("CEST")) p.set("CEST", cest);

  // NCM: the 8 digits of the classification (the dots of its printed form dropped).
  const std::string ncmDigitado = platform::trim(p.texto("NCM"));
  const std::string ncm = semPontos(ncmDigitado);
  if (!ncm.empty() && !soDigitos(ncm, 8))
    throw platform::FieldError(p.legendaDe("NCM"), msgNcmInvalido(ncmDigitado));
  if (ncm != p.texto("NCM")) p.set("NCM", ncm);

  // The bar code, checked by the authority's rules' own check (its 611/612 and 882/884), so the
  // editor never saves one a sale would be refused for. The unit's code (cEANTrib) is the same one.
  for (const char* coluna : {"cEAN", "cEANTrib"}) {
    const std::string gtin = platform::trim(p.texto(coluna));
    if (gtin.empty() || gtin == "SEM GTIN") continue;
    if (!ctx.conferirGTIN) throw std::logic_error("Validação de código de barras não disponível.");
    if (const std::string falha = ctx.conferirGTIN(gtin); !falha.empty())
      throw platform::FieldError(p.legendaDe(coluna), msgGtinInvalido(gtin, falha));
  }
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
  if (p.texto("cEANTrib") != p.texto("cEAN")) p.set("cEANTrib", p.texto("cEAN"));
  conferirCadastroFiscal();
  if (p.vazio("DESCRICAO") && !p.vazio("xProd")) p.set("DESCRICAO", p.texto("xProd"));
  else if (!p.vazio("DESCRICAO") && p.vazio("xProd")) p.set("xProd", p.texto("DESCRICAO"));
  if (!p.vazio("vUnCom")) p.set("vUnCom", p.texto("vProd"));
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
