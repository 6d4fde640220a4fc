#include "app/records/frm_cad_produto.h"

#include <stdexcept>

#include "app/cadastro_fiscal.h"
#include "app/codigos_fiscais.h"
#include "app/dm_db.h"
#include "app/niveis_acesso.h"
#include "app/records/dm_produto.h"
#include "app/ui.h"
#include "app/origem_lancamento.h"
#include "platform/text.h"
#include "platform/typed_field.h"

namespace {
// A list of the table: the offered entries, each shown by its caption and stored as its ordinal.
template <std::size_t N>
FrmCadProduto::Itens itensDaTabela(const std::array<codigos_fiscais::Codigo, N>& tabela) {
  FrmCadProduto::Itens itens;
  for (const codigos_fiscais::Codigo& c : tabela)
    if (c.oferecido) itens.emplace_back(std::string(c.legenda), std::to_string(c.ordinal));
  return itens;
}
// The PIS and COFINS lists show and store the code itself.
std::vector<std::string> codigosDaTabela(const std::array<codigos_fiscais::Codigo, 10>& tabela) {
  std::vector<std::string> codigos;
  for (const codigos_fiscais::Codigo& c : tabela)
    if (c.oferecido) codigos.emplace_back(c.codigo);
  return codigos;
}
}  // namespace

const FrmCadProduto::Itens FrmCadProduto::kCSOSN = itensDaTabela(codigos_fiscais::kCSOSN);
const FrmCadProduto::Itens FrmCadProduto::kCST = itensDaTabela(codigos_fiscais::kCST);
const FrmCadProduto::Itens FrmCadProduto::kOrigem = itensDaTabela(codigos_fiscais::kOrigem);
const FrmCadProduto::Itens FrmCadProduto::kModBC = {
    {"Margem Valor Agregado", "0"}, {"Pauta (Valor)", "1"}, {"Preço Tabelado Max. (vr)", "2"}, {"Valor da operação", "3"}};
const std::vector<std::string> FrmCadProduto::kPIS_CST = codigosDaTabela(codigos_fiscais::kContribuicao);
const std::vector<std::string> FrmCadProduto::kCOFINS_CST = codigosDaTabela(codigos_fiscais::kContribuicao);
const std::vector<std::string> FrmCadProduto::kIPI_CST = {"00", "01", "02", "03", "04", "05", "49",
                                                           "50", "51", "52", "53", "54", "55", "99"};

FrmCadProduto::FrmCadProduto(AppContext& contexto, Ui& operador)
    : FrmCadMod(contexto), ui(operador), qryEditProduto(contexto.dmDb, "produto", "produto_id") {}

namespace {
bool mesmaColuna(const std::string& a, const char* b) { return platform::upper(a) == platform::upper(b); }
}  // namespace

bool FrmCadProduto::somenteLeitura(const std::string& coluna) const {
  return precoTributacaoSomenteLeitura && niveis_acesso::campoDePrecoOuTributacao(coluna);
}

std::string FrmCadProduto::valorDaLista(const std::string& coluna, const std::string& mostrado) {
  const Itens* itens = mesmaColuna(coluna, "ICMS_CSON")    ? &kCSOSN
                       : mesmaColuna(coluna, "ICMS_CST")   ? &kCST
                       : mesmaColuna(coluna, "ICMS_orig")  ? &kOrigem
                       : mesmaColuna(coluna, "ICMS_modBC") ? &kModBC
                                                           : nullptr;
  if (!itens) return {};
  for (const auto& [texto, valor] : *itens)
    if (texto == mostrado) return valor;
  // The situations are also named by their bare code ("60"), when the list offers it.
  const codigos_fiscais::Codigo* c = nullptr;
  if (mesmaColuna(coluna, "ICMS_CSON")) c = codigos_fiscais::porLegendaOuCodigo(codigos_fiscais::kCSOSN, mostrado);
  if (mesmaColuna(coluna, "ICMS_CST")) c = codigos_fiscais::porLegendaOuCodigo(codigos_fiscais::kCST, mostrado);
  return c && c->oferecido ? std::to_string(c->ordinal) : std::string();
}

bool FrmCadProduto::escolher(const std::string& coluna, const std::string& mostrado) {
  if (!qryEditProduto.aberto() || somenteLeitura(coluna)) return false;
  const Itens* itens = nullptr;
  if (mesmaColuna(coluna, "ICMS_CSON")) itens = edtCSONVisible ? &kCSOSN : nullptr;
  else if (mesmaColuna(coluna, "ICMS_CST")) itens = edtCSTVisible ? &kCST : nullptr;
  else if (mesmaColuna(coluna, "ICMS_orig")) itens = &kOrigem;
  else if (mesmaColuna(coluna, "ICMS_modBC")) itens = edtModBCEnabled ? &kModBC : nullptr;
  if (itens) {
    const std::string valor = valorDaLista(coluna, mostrado);
    if (valor.empty()) return false;
    qryEditProduto.set(coluna, valor);
    changed();
    return true;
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
  // The deferral of CST 51 follows the ICMS rate: a box of the normal regime.
  if ((mesmaColuna(coluna, "ICMS_pICMS") || mesmaColuna(coluna, "ICMS_pDif")) && !edtAliquotaEnabled) return false;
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

std::string FrmCadProduto::msgCestInvalido(const std::string& texto) { return cadastro_fiscal::msgCestInvalido(texto); }

std::string FrmCadProduto::msgNcmInvalido(const std::string& texto) {
  return "NCM inválido: '" + texto + "' (são 8 dígitos).";
}

std::string FrmCadProduto::msgGtinInvalido(const std::string& codigo, const std::string& falha) {
  return cadastro_fiscal::msgGtinInvalido(codigo, falha);
}

std::string FrmCadProduto::msgSemST(const std::string& descricao, const std::string& codigo) {
  return cadastro_fiscal::msgSemST(descricao, codigo);
}

std::string FrmCadProduto::msgCredito(const std::string& descricao) { return cadastro_fiscal::msgCredito(descricao); }

std::string FrmCadProduto::msgSemCest(const std::string& descricao, const std::string& codigo) {
  return cadastro_fiscal::msgSemCest(descricao, codigo);
}

void FrmCadProduto::conferirCadastroFiscal() {
  Registro& p = qryEditProduto;
  cadastro_fiscal::CadastroFiscal cadastro;
  for (const auto& [coluna, destino] :
       std::initializer_list<std::pair<const char*, std::string cadastro_fiscal::CadastroFiscal::*>>{
           {"DESCRICAO", &cadastro_fiscal::CadastroFiscal::DESCRICAO},
           {"xProd", &cadastro_fiscal::CadastroFiscal::xProd},
           {"uCom", &cadastro_fiscal::CadastroFiscal::uCom},
           {"uTrib", &cadastro_fiscal::CadastroFiscal::uTrib},
           {"PRECO", &cadastro_fiscal::CadastroFiscal::PRECO},
           {"ICMS_CSON", &cadastro_fiscal::CadastroFiscal::ICMS_CSON},
           {"ICMS_CST", &cadastro_fiscal::CadastroFiscal::ICMS_CST},
           {"ICMS_orig", &cadastro_fiscal::CadastroFiscal::ICMS_orig},
           {"ICMS_modBC", &cadastro_fiscal::CadastroFiscal::ICMS_modBC},
           {"ICMS_pICMS", &cadastro_fiscal::CadastroFiscal::ICMS_pICMS},
           {"ICMS_pRedBC", &cadastro_fiscal::CadastroFiscal::ICMS_pRedBC},
           {"ICMS_pDif", &cadastro_fiscal::CadastroFiscal::ICMS_pDif},
           {"PIS_CST", &cadastro_fiscal::CadastroFiscal::PIS_CST},
           {"PIS_pPIS", &cadastro_fiscal::CadastroFiscal::PIS_pPIS},
           {"COFINSNT_CST", &cadastro_fiscal::CadastroFiscal::COFINSNT_CST},
           {"COFINS_pCOFINS", &cadastro_fiscal::CadastroFiscal::COFINS_pCOFINS},
           {"IPI_pIPI", &cadastro_fiscal::CadastroFiscal::IPI_pIPI},
           {"NCM", &cadastro_fiscal::CadastroFiscal::NCM},
           {"CEST", &cadastro_fiscal::CadastroFiscal::CEST},
           {"cEAN", &cadastro_fiscal::CadastroFiscal::cEAN},
           {"cEANTrib", &cadastro_fiscal::CadastroFiscal::cEANTrib}})
    cadastro.*destino = p.texto(coluna);
  // The list the window shows decides the regime's codes: a record opened without an issuer of
  // known regime shows neither list, and the CST is asked.
  const auto conferencia =
      cadastro_fiscal::cadastroVendavel(cadastro, crt, cadastro_fiscal::Momento::salvar, ctx.conferirGTIN);
  if (const auto& f = conferencia.falha) throw platform::FieldError(p.legendaDe(f->coluna), f->texto);

  // Each code and rate as the rule read it. A box the user may not change keeps what the row holds.
  const cadastro_fiscal::Tributos& t = conferencia.tributos;
  std::vector<std::pair<const char*, std::string>> lidos = {
      {"NCM", t.NCM}, {"CEST", t.CEST}, {"cEAN", t.cEAN}, {"cEANTrib", t.cEANTrib},
      {"PIS_pPIS", t.textoPPIS}, {"COFINS_pCOFINS", t.textoPCOFINS}, {"IPI_pIPI", t.textoPIPI}};
  if (crt != 1) {
    lidos.emplace_back("ICMS_pICMS", t.textoPICMS);
    lidos.emplace_back("ICMS_pRedBC", t.textoPRedBC);
    lidos.emplace_back("ICMS_pDif", t.textoPDif);
  }
  for (const auto& [coluna, texto] : lidos)
    if (texto != p.texto(coluna) && !somenteLeitura(coluna)) p.set(coluna, texto);
}

void FrmCadProduto::conferirAntesDeGravar() {
  // A stored CST the layout has no group for (45, 80, 81) is refused by the rule with the rest.
  conferirCadastroFiscal();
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
  // The GTINs are the partial level's: below it they stay as the row holds them.
  if (!precoTributacaoSomenteLeitura && p.texto("cEANTrib") != p.texto("cEAN")) p.set("cEANTrib", p.texto("cEAN"));
  if (p.vazio("DESCRICAO") && !p.vazio("xProd")) p.set("DESCRICAO", p.texto("xProd"));
  else if (!p.vazio("DESCRICAO") && p.vazio("xProd")) p.set("xProd", p.texto("DESCRICAO"));
  conferirCadastroFiscal();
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
          ctx.dmProduto->LancaEstoque(OrigemLancamento::ProdutoNota, p.id(), notaid, 0, custo, preco);
        },
        [&] { p = antes; });
  } catch (...) {
    p = antes;
    throw;
  }
  idproduto = p.id();
}

void FrmCadProduto::BtnGravarClick() {
  if (nadaAlterado()) {
    // A record the rules refuse is told so even when it was not changed here.
    conferirAntesDeGravar();
    ui.message(kMsgNadaAlterado);
    return;
  }
  // The save comes first: a save that fails keeps the editor open with what was typed.
  Gravar();
  FrmCadMod::BtnGravarClick();
}

bool FrmCadProduto::nadaAlterado() const {
  if (!qryEditProduto.aberto() || qryEditProduto.inserindo()) return false;
  for (const std::string& c : qryEditProduto.alteradas()) {
    // What the editor itself showed differently (the ICMS rate blanked under the simple regime) is
    // no change of the user's.
    const auto mostrado = precoTributacaoMostrado_.find(c);
    if (mostrado == precoTributacaoMostrado_.end() || mostrado->second != qryEditProduto.texto(c)) return false;
  }
  return true;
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
