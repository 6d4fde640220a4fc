/*
 * Gathers a period's fiscal registers and writes them to a SINTEGRA text file. FormCreate() must
 * run first, since it loads the issuer's data and proposes the current month. gerarArquivo() then
 * checks the input, asks for the file name, fills the registers in FyxoSintegra, writes the file
 * and shows what was left out. The registers 50, 54, 61 and 61R draw on one cached summary,
 * resumo_, read from the database on first use and dropped at the end of the run.
 */
#include "frontend/relatorios/frm_sintegra.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/dm_db.h"
#include "app/ui.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/pastas_fiscais.h"
#include "platform/clock.h"
#include "platform/text.h"

// The order matters: the code written to the file is the item's position plus one, as it also is
// for kNaturezas.
const std::array<const char*, 3> FrmSintegra::kConvenios = {"1 - Convênio 57/95 Versão 31/99 Alt. 30/02",
                                                            "2 - Convênio 57/95 Versão 69/02 Alt. 142/02  ",
                                                            "3 - Convênio 57/95 Alt. 76/03"};
const std::array<const char*, 3> FrmSintegra::kNaturezas = {
    "1 - Interestaduais - Somente operações sujeitas ao regime de Substituição Tributária",
    "2 - Interestaduais - Operações com ou sem Substituição Tributária", "3 - Totalidade das operações do informante"};
// Here the code is the item's first character, because position and code part ways at the third
// item, which is 5.
const std::array<const char*, 3> FrmSintegra::kFinalidades = {"1 - Normal", "2 - Retificação Total de Arquivo",
                                                              "5 - Desfazimento de Arquivo"};
// The positions matter: item 1 selects vv524 in gerarArquivo().
const std::array<const char*, 2> FrmSintegra::kVersoes = {"5.2.3", "5.2.4"};

namespace {

// Both a null value and a column the record lacks give an empty text.
std::string texto(const QSqlRecord& r, const char* campo) {
  const QVariant v = r.value(campo);
  return v.isNull() ? std::string() : v.toString().toStdString();
}

}  // namespace

FrmSintegra::FrmSintegra(DmNFE& dmNFE, Ui& ui, const platform::Clock& clock) : dmNFE_(dmNFE), ui_(ui), clock_(clock) {}

void FrmSintegra::FormCreate() {
  // The fiscal printer's registers cannot be ticked: the shop has none.
  CheckListBox1.clear();
  for (const char* t : {"Gerar 50", "Gerar 51", "Gerar 53", "Gerar 54", "Gerar 60M", "Gerar 60A", "Gerar 60D",
                        "Gerar 70", "Gerar 61", "Gerar 61R"}) {
    const std::string s = t;
    // These four start ticked, and they are the ones gerarArquivo() turns into registers.
    const bool padrao = s == "Gerar 50" || s == "Gerar 54" || s == "Gerar 61" || s == "Gerar 61R";
    const bool impressoraFiscal = s == "Gerar 60M" || s == "Gerar 60A" || s == "Gerar 60D";
    CheckListBox1.push_back({s, padrao, !impressoraFiscal});
  }
  FyxoSintegra.VersaoValidador = sintegra::vv523;
  lerEmitente();
  // For display: the registers are filled from cnpj_ and ie_, not from these two fields.
  Edit2 = cnpj_;
  Edit3 = ie_;
  const platform::Date hoje = clock_.today();
  MaskEdit1 = platform::formatDate(platform::Date(hoje.year, hoje.month, 1));
  MaskEdit2 = platform::formatDate(platform::Date(hoje.year, hoje.month, platform::daysInMonth(hoje.year, hoje.month)));
}

// Takes the issuer with the lowest id when there are several. With no issuer the fields keep their
// current values and no error is raised.
void FrmSintegra::lerEmitente() {
  QSqlQuery q = dmNFE_.dmDb().session().execBound("select * from EMITENTE order by NFE_EMITENTE_ID", {});
  if (!q.next()) return;
  const QSqlRecord r = q.record();
  emitente_ = r.value("NFE_EMITENTE_ID").toInt();
  cnpj_ = texto(r, "CPF_CNPJ");
  ie_ = texto(r, "INSC_EST");
  razao_ = texto(r, "RAZAO_SOCIAL");
  cidade_ = texto(r, "CIDADE");
  uf_ = texto(r, "UF");
  telefone_ = texto(r, "TELEFONE");
  logradouro_ = texto(r, "LOGRADOURO");
  numero_ = texto(r, "NUMERO");
  bairro_ = texto(r, "BAIRRO");
  cep_ = texto(r, "CEP");
}

// Takes the register without its prefix, such as "61R" for "Gerar 61R". Returns false, changing
// nothing, for an unknown register or one that cannot be ticked.
bool FrmSintegra::marcar(const std::string& registro, bool marcado) {
  for (auto& item : CheckListBox1)
    if (item.texto == "Gerar " + registro && item.habilitado) {
      item.marcado = marcado;
      return true;
    }
  return false;
}

// Unlike marcar(), this wants the item's whole text. A disabled item counts as unticked whatever
// its mark says.
bool FrmSintegra::marcadoItem(const std::string& texto) const {
  for (const auto& item : CheckListBox1)
    if (item.texto == texto) return item.marcado && item.habilitado;
  return false;
}

// Each refused input shows its message, puts the field to correct in `foco` and returns before a
// file is asked for. The window stays open, because modalResult is not touched until a name has
// been chosen.
void FrmSintegra::gerarArquivo() {
  if (Edit1.empty()) {
    ui_.message("Informe o nome do responsável", Ui::Icon::Information, "Informação");
    foco = "Edit1";
    return;
  }
  // Both dates are parsed before either is compared, since an unreadable one gives no value to
  // compare.
  const auto fim = platform::parseDateBr(MaskEdit2);
  const auto ini = platform::parseDateBr(MaskEdit1);
  if (!fim || !ini) {
    ui_.message("Intervalo de datas inválido.", Ui::Icon::Error, "Erro");
    foco = "MaskEdit1";
    return;
  }
  // Equal dates pass, so a single day is a valid period.
  if (*fim < *ini) {
    ui_.message("Data Final não pode ser menor que a inicial", Ui::Icon::Error, "Erro");
    foco = "MaskEdit2";
    return;
  }
  // The initial date is the one compared with today: the proposed month passes on every day.
  if (*ini > clock_.today()) {
    ui_.message("Data Final não pode ser maior que a data atual", Ui::Icon::Error, "Erro");
    foco = "MaskEdit2";
    return;
  }
  inicial_ = *ini;
  final_ = *fim;
  // A summary left over would belong to another period, so the first resumo() of this run has to
  // read again.
  resumo_.reset();

  const bool vcl = ComboBox4 == 0;
  const std::string sugerido = vcl ? (frontend::pastas::pastaDoPrograma() / "ArquivoSintegraVCL").string()
                                   : frontend::pastas::pastaDoPrograma().string() + "/";
  auto escolhido = ui_.pickSaveFile("Salvar Arquivo", "Arquivos Texto (*.txt)", sugerido);
  // A cancelled dialog changes nothing more, and the operator can try again.
  if (!escolhido || escolhido->empty()) return;
  std::filesystem::path arquivo(*escolhido);
  // Added only when there is no extension at all: "maio" becomes "maio.txt", while "maio.dat"
  // stays as typed.
  if (!arquivo.has_extension()) arquivo += ".txt";

  // After a confirmed dialog the window closes, whether the file was written or not.
  modalResult = ModalResult::Ok;
  // The period is read inside this block, on the first call of resumo(), so a database error ends
  // in the same message as a failed write.
  try {
    if (vcl) {
      FyxoSintegra.FileName = arquivo.string();
      // Any choice other than item 1 falls back to vv523.
      FyxoSintegra.VersaoValidador = ComboBox5 == 1 ? sintegra::vv524 : sintegra::vv523;
      // Registers 10 and 11 are filled on every run, whatever is ticked, as they describe the
      // issuer and the period.
      GerarRegistro10();
      GerarRegistro11();
      // In the list's order; "Gerar 51", "Gerar 53" and "Gerar 70" add nothing.
      if (marcadoItem("Gerar 50")) GerarRegistro50();
      if (marcadoItem("Gerar 54")) GerarRegistro54();
      if (marcadoItem("Gerar 61")) GerarRegistro61();
      if (marcadoItem("Gerar 61R")) GerarRegistro61R();
      FyxoSintegra.GeraArquivo();
      // Must come before the reset below, because the warnings are read from resumo_. It follows
      // the writing, so a failed write shows the error without them.
      mostrarAvisos();
    }
    resumo_.reset();
    ui_.message("Geração concluída", Ui::Icon::Information, "Informação");
  } catch (const std::exception& e) {
    resumo_.reset();
    // A failure part-way leaves registers already added; without this a new attempt would add them
    // a second time.
    FyxoSintegra.LimparRegistros();
    ui_.message(std::string("Erro ao gerar arquivo do sintegra!") + "\r" + "Erro: " + e.what(), Ui::Icon::Error,
                "Erro");
  }
}

void FrmSintegra::mostrarVersao() {
  if (ComboBox4 == 0) ui_.message(FyxoSintegra.GetVersao());
}

void FrmSintegra::GerarRegistro10() {
  auto& r = FyxoSintegra.Registro10;
  r.CNPJ = cnpj_;
  r.Inscricao = ie_;
  r.RazaoSocial = razao_;
  r.Cidade = cidade_;
  r.Estado = uf_;
  r.Telefone = telefone_;
  r.DataInicial = platform::DateTime(inicial_);
  r.DataFinal = platform::DateTime(final_);
  // The first item, index 0, gives "1".
  r.CodigoConvenio = std::to_string(ComboBox1 + 1);
  r.NaturezaInformacoes = std::to_string(ComboBox2 + 1);
  // Index 2 gives "5". An index outside the list makes at() throw, which gerarArquivo() reports as
  // an error.
  r.FinalidadeArquivo = std::string(1, kFinalidades.at(static_cast<size_t>(ComboBox3))[0]);
}

void FrmSintegra::GerarRegistro11() {
  auto& r = FyxoSintegra.Registro11;
  r.Endereco = logradouro_;
  r.Numero = numero_;
  r.Complemento.clear();
  r.Bairro = bairro_;
  r.Cep = cep_;
  // The contact is the person the operator named, reached at the issuer's telephone.
  r.Responsavel = Edit1;
  r.Telefone = telefone_;
}

// Reads the period once and keeps it, so registers 50, 54, 61 and 61R agree with each other and
// cost one reading. If the reading throws, resumo_ stays empty. The reference is good until
// resumo_ is reset.
const sintegra::ResumoPeriodo& FrmSintegra::resumo() {
  if (!resumo_) {
    BusyCursor ampulheta(ui_);
    resumo_ = sintegra::lerPeriodo(dmNFE_, {emitente_, inicial_, final_, frontend::pastas::Docs()});
  }
  return *resumo_;
}

void FrmSintegra::mostrarAvisos() {
  // Empty when none of the four registers was ticked: nothing was read, so there is nothing to
  // warn about.
  if (!resumo_) return;
  if (!resumo_->avisosEntradas.empty()) {
    std::string texto = "Notas de fornecedor não informadas no arquivo:";
    for (const auto& l : resumo_->avisosEntradas) texto += "\n" + l;
    ui_.message(texto, Ui::Icon::Warning, "Aviso");
  }
  if (!resumo_->avisos.empty()) {
    const auto& avisos = resumo_->avisos;
    std::string texto = "Documentos sem o XML no banco de dados nem na pasta Docs:";
    // This list is cut at kMaximoAvisos lines to keep the message readable; with three more than
    // that, the closing line counts 3. The other two lists are shown whole.
    for (size_t i = 0; i < avisos.size() && i < kMaximoAvisos; ++i) texto += "\n" + avisos[i];
    if (avisos.size() > kMaximoAvisos)
      texto += "\n... e mais " + std::to_string(avisos.size() - kMaximoAvisos) + " documentos sem o arquivo XML.";
    ui_.message(texto, Ui::Icon::Warning, "Aviso");
  }
  // Every note left out is named: the accountant corrects it or declares it by hand.
  if (!resumo_->foraDoArquivo.empty()) {
    std::string texto = "Notas deixadas fora do arquivo:";
    for (const auto& l : resumo_->foraDoArquivo) texto += "\n" + l;
    ui_.message(texto, Ui::Icon::Warning, "Aviso");
  }
}

namespace {

template <class Lista, class Registro>
void adicionar(Lista& lista, const std::vector<Registro>& registros) {
  // Each register is copied into an object of its own, so the lists stay valid after resumo_ is
  // dropped.
  for (const Registro& r : registros) lista.Add(std::make_shared<Registro>(r));
}

void adicionar75(sintegra::Registros75& lista, const std::map<std::string, sintegra::Registro75>& produtos) {
  // The map gives one register per key, in ascending order of the key.
  for (const auto& [codigo, r] : produtos) lista.Add(std::make_shared<sintegra::Registro75>(r));
}

}  // namespace

void FrmSintegra::GerarRegistro50() { adicionar(FyxoSintegra.Registros50, resumo().registros50); }

void FrmSintegra::GerarRegistro54() {
  adicionar(FyxoSintegra.Registros54, resumo().registros54);
  // The products of these items go along as registers 75, so ticking 54 is enough to bring them.
  adicionar75(FyxoSintegra.Registros75, resumo().produtos54);
}

void FrmSintegra::GerarRegistro61() { adicionar(FyxoSintegra.Registros61, resumo().registros61); }

void FrmSintegra::GerarRegistro61R() {
  adicionar(FyxoSintegra.Registros61R, resumo().registros61R);
  // Adds to the same Registros75 list as GerarRegistro54(), after its products when both are
  // ticked.
  adicionar75(FyxoSintegra.Registros75, resumo().produtos61R);
}
