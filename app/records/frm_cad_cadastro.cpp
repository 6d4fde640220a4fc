#include "app/records/frm_cad_cadastro.h"

#include <stdexcept>

#include "app/dm_db.h"
#include "app/functions_u.h"
#include "app/janelas.h"
#include "app/records/consulta_cep.h"
#include "app/ui.h"
#include "platform/text.h"
#include "platform/typed_field.h"

FrmCadCadastro::FrmCadCadastro(AppContext& contexto, Ui& operador)
    : FrmCadMod(contexto), ui(operador), qryEditCadastro(contexto.dmDb, "cadastro", "CADASTRO_ID") {}

DmCadastro& FrmCadCadastro::dm() {
  if (!ctx.dmCadastro) throw std::logic_error("dmCadastro não foi criado");
  return *ctx.dmCadastro;
}

void FrmCadCadastro::FormCreate() {
  FrmCadMod::FormCreate();
  lblCaptionForm = "  Cadastro de Clientes / Fornecedores";
}

void FrmCadCadastro::FormActivate() {
  pagina = 0;
  qryLookCidade = dm().qryLookCidade();
  if (idcadastro <= 0) {
    checaDuplicado = true;
    idcadastro = ctx.dmDb.GetAutoIncremento("cadastro");
    qryEditCadastro.novo(idcadastro);
    qryEditCadastro.set("TIPO_PESSOA", std::to_string(tipoCadastro));
    qryEditCadastro.set("ATIVO", "S");
    qryEditCadastro.set("SOCPF", "N");
  } else {
    checaDuplicado = false;
    // A row that has disappeared leaves the editor empty.
    qryEditCadastro.abrir(idcadastro);
  }
  aplicarRotulos();
  changed();
}

void FrmCadCadastro::TIPO_PESSOAChange(int tipo) {
  qryEditCadastro.set("TIPO_PESSOA", std::to_string(tipo));
  aplicarRotulos();
  changed();
}

void FrmCadCadastro::aplicarRotulos() {
  int tipo = static_cast<int>(platform::parseInt(qryEditCadastro.texto("TIPO_PESSOA")).value_or(tipoCadastro));
  if (tipo == 1)
    rotulos = {"CNPJ", "numero Conta", "Insc. Municipal", "Fundação", "Web site", kLegendaIE,
               "Ramo de Atividade", "Nome Fantasia", 1};
  else
    rotulos = {"CPF", "Sexo", "RG", "Anivesário", "Estado Civil", "Titulo Eleitor", "Profissão", "Apelido",
               tipo == 2 ? 2 : 0};
}

void FrmCadCadastro::CPF_CNPJExit() {
  if (!checaDuplicado || !qryEditCadastro.aberto()) return;
  const std::string documento = qryEditCadastro.texto("CPF_CNPJ");
  if (documento.empty() || !dm().ConsultaCPFCNPJcadastrado(documento)) return;
  auto achado = dm().qryConsultaCPFCNPJ(documento);
  if (!achado) return;
  if (!ui.confirm("O CPF/CNPJ : " + achado->CPF_CNPJ + " Encontra-se Cadastrado: \r" + "NOME : " + achado->NOME +
                  "\r" + "Deseja Continuar?")) {
    qryEditCadastro.descartar();
    bSaveOnClose = false;
    modalResult = ModalResult::Cancel;
  }
}

void FrmCadCadastro::CEPExit() {
  const std::string cep = qryEditCadastro.texto("CEP");
  // Passing through an empty box asks nothing of the service.
  if (platform::onlyDigits(cep).empty()) return;
  if (!ctx.consultaCEP) throw std::runtime_error("Consulta de CEP não disponível.");
  // The service answers first; only then the editor takes its fields, so a failure leaves what
  // was typed.
  std::vector<EnderecoCEP> enderecos;
  try {
    enderecos = ctx.consultaCEP->BuscarPorCEP(cep);
  } catch (const std::exception& e) {
    // The answer comes after the operator has left the box: say which box it is about.
    throw std::runtime_error(std::string("CEP: ") + e.what());
  }
  for (const EnderecoCEP& e : enderecos) {
    qryEditCadastro.set("CEP", e.CEP);
    qryEditCadastro.set("LOGRADOURO", e.Logradouro);
    qryEditCadastro.set("COMPLEMENTO", e.Complemento);
    EdtCidade = e.Municipio;
    EdtUf = e.UF;
    qryEditCadastro.set("BAIRRO", e.Bairro);
    qryEditCadastro.set("ENDERECO", e.Tipo_Logradouro + " " + e.Logradouro + ", " + e.Complemento);
    edtCodCidade = e.IBGE_Municipio;
  }
  localizarCidade();
  changed();
}

void FrmCadCadastro::localizarCidade() {
  // The place abroad is one row per country: the code alone does not say which.
  if (edtCodCidade == kCodigoExterior) return;
  for (const auto& c : qryLookCidade) {
    if (c.COD_IBGE_CIDADE == edtCodCidade && !edtCodCidade.empty()) {
      qryEditCadastro.set("CIDADE_ID", std::to_string(c.CIDADE_ID));
      edtPais = c.PAIS;
      edtCodPais = c.COD_PAIS;
      return;
    }
  }
}

void FrmCadCadastro::escolherCidade(const DmCadastro::Cidade& c) {
  qryEditCadastro.set("CIDADE_ID", std::to_string(c.CIDADE_ID));
  EdtCidade = c.NOME_CIDADE;
  EdtUf = c.UF_SIGLA;
  edtCodCidade = c.COD_IBGE_CIDADE;
  edtPais = c.PAIS;
  edtCodPais = c.COD_PAIS;
  changed();
}

std::vector<DmCadastro::Cidade> FrmCadCadastro::paises() const {
  std::vector<DmCadastro::Cidade> r;
  for (const auto& c : qryLookCidade)
    if (c.COD_IBGE_CIDADE == kCodigoExterior) r.push_back(c);
  return r;
}

void FrmCadCadastro::PaisChange(long long cidadeId) {
  for (const auto& c : qryLookCidade)
    if (c.CIDADE_ID == cidadeId && c.COD_IBGE_CIDADE == kCodigoExterior) return escolherCidade(c);
}

std::optional<DmCadastro::Cidade> FrmCadCadastro::paisPorNome(const std::string& texto) const {
  const std::string t = platform::upper(platform::trim(texto));
  if (t.empty()) return std::nullopt;
  for (const auto& c : paises())
    if (platform::upper(c.PAIS) == t || c.COD_PAIS == t) return c;
  return std::nullopt;
}

void FrmCadCadastro::btnCidadeClick() {
  WindowResult r = ui.openWindow(janela::FrmVisCidade);
  if (!r.accepted) return;
  const long long id = r.fields.integer("cidade_id");
  for (const auto& c : qryLookCidade)
    if (c.CIDADE_ID == id) return escolherCidade(c);
  // A city the list of this editor does not hold (added meanwhile): as the picker shows it.
  escolherCidade({id, r.fields.text("cidade"), r.fields.text("codigo"), r.fields.text("uf"), r.fields.text("cod_pais"),
                  r.fields.text("pais"), {}});
}

void FrmCadCadastro::ValidarCPFClick() {
  if (FunctionsU::CheckCPF(qryEditCadastro.texto("CPF_CNPJ"), ui)) ui.message("CPF Válido");
}

void FrmCadCadastro::CIDADE_IDChange(long long cidadeId) {
  for (const auto& c : qryLookCidade)
    if (c.CIDADE_ID == cidadeId) return escolherCidade(c);
  qryEditCadastro.set("CIDADE_ID", std::to_string(cidadeId));
}

void FrmCadCadastro::conferirInscricaoEstadual() const {
  const Registro& r = qryEditCadastro;
  // The NF-e declares the registration of a company only (a natural person and a foreign one are
  // no taxpayers there), checked for the state of the person's city.
  if (platform::parseInt(r.texto("TIPO_PESSOA")).value_or(tipoCadastro) != 1) return;
  const std::string ie = platform::trim(r.texto("INSCEST"));
  if (ie.empty() || platform::upper(ie) == "ISENTO") return;
  const auto cidade = platform::parseInt(r.texto("CIDADE_ID"));
  std::string uf;
  for (const auto& c : qryLookCidade)
    if (cidade && c.CIDADE_ID == *cidade) uf = c.UF_SIGLA;
  if (uf.empty()) throw platform::FieldError(kLegendaMunicipio, kMsgIESemMunicipio);
  if (!ctx.validarIE) throw std::logic_error("Validação de inscrição estadual não disponível.");
  std::string erro = ctx.validarIE(ie, uf);
  if (erro.empty()) return;
  // The validator starts with what the message says already ("Insc.Estadual inválida para RJ "):
  // the clerk reads its reason once.
  const std::string jaDito = "Insc.Estadual inválida para " + uf + " ";
  if (erro.rfind(jaDito, 0) == 0 && erro.size() > jaDito.size()) erro.erase(0, jaDito.size());
  throw platform::FieldError(kLegendaIE, "Inscrição estadual inválida para " + uf + ": " + erro);
}

void FrmCadCadastro::conferirCidadeDoEstrangeiro() const {
  const Registro& r = qryEditCadastro;
  if (platform::parseInt(r.texto("TIPO_PESSOA")).value_or(tipoCadastro) != 2) return;
  const auto cidade = platform::parseInt(r.texto("CIDADE_ID"));
  for (const auto& c : qryLookCidade)
    if (cidade && c.CIDADE_ID == *cidade && c.COD_IBGE_CIDADE == kCodigoExterior) return;
  throw platform::FieldError(kLegendaMunicipio, kMsgEstrangeiroSemExterior);
}

void FrmCadCadastro::BtnGravarClick() {
  if (qryEditCadastro.aberto()) {
    conferirInscricaoEstadual();
    conferirCidadeDoEstrangeiro();
    if (qryEditCadastro.vazio("CPF_CNPJ")) qryEditCadastro.set("CPF_CNPJ", "00000000000");
    // A save undone by the database (another station's lock, a refusal) leaves the editor as it
    // was, still to be written; a lock is waited for and the save tried once more.
    const Registro antes = qryEditCadastro;
    try {
      ctx.dmDb.gravarEmTransacao([&] { qryEditCadastro.gravar(); }, [&] { qryEditCadastro = antes; });
    } catch (...) {
      qryEditCadastro = antes;
      throw;
    }
    idcadastro = qryEditCadastro.id();
  }
  FrmCadMod::BtnGravarClick();
}

void FrmCadCadastro::BtnCancelarClick() {
  FrmCadMod::BtnCancelarClick();
  qryEditCadastro.descartar();
}

void FrmCadCadastro::FormClose(ModalResult& result) {
  FrmCadMod::FormClose(result);
  qryLookCidade.clear();
}
