#include "frontend/importacao/notas_a_recuperar.h"

#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "app/dm_db.h"
#include "fiscal/component/fyxo_nfe.h"
#include "fiscal/component/nota_fiscal.h"
#include "fiscal/component/notas_fiscais.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/arquivo_xml.h"
#include "frontend/fiscal_context.h"
#include "frontend/importacao/arquivo_estacao.h"
#include "frontend/importacao/documento_autorizado.h"
#include "frontend/importacao/registro_nota_emitida.h"
#include "platform/text.h"

namespace frontend::notas_a_recuperar {

namespace fs = std::filesystem;

std::vector<NotaARecuperar> listar(DmDb& db) {
  std::map<std::string, NotaARecuperar> porChave;
  const auto anotar = [&](const std::string& chave, const std::string& origem) {
    if (chave.size() != 44 || chave.substr(20, 2) != "65") return;
    NotaARecuperar& n = porChave[chave];
    if (n.chave.empty()) {
      n.chave = chave;
      n.modelo = 65;
      n.serie = std::stoi(chave.substr(22, 3));
      n.numero = std::stoll(chave.substr(25, 9));
      n.origem = origem;
    } else if (origem == "sefaz") {
      n.origem = origem;
    }
  };
  QSqlQuery l = db.session().execBound(
      "select distinct l.CAMPOCHAR from arquivolog l where l.ACAO = ? and not exists "
      "(select 1 from nfe_dados d where d.CHAVENFE = l.CAMPOCHAR)",
      {QString::fromUtf8(kAcaoNumeroOcupado)});
  while (l.next()) anotar(platform::trim(l.value(0).toString().toStdString()), "sefaz");
  QSqlQuery x = db.session().query(
      "select x.CHAVE from nfe_xml x where x.TIPO = 'autorizada' and x.NFE_DADOS_ID is null and not exists "
      "(select 1 from nfe_dados d where d.CHAVENFE = x.CHAVE)");
  while (x.next()) {
    const std::string chave = x.value(0).toString().toStdString();
    anotar(chave, "arquivo");
    if (porChave.count(chave)) porChave[chave].documento = true;
  }
  std::vector<NotaARecuperar> r;
  for (auto& [chave, n] : porChave) {
    if (!n.documento) n.documento = !arquivo::registros(db, chave, arquivo::Tipo::Autorizada).empty();
    r.push_back(n);
  }
  std::sort(r.begin(), r.end(), [](const NotaARecuperar& a, const NotaARecuperar& b) {
    return std::tie(a.serie, a.numero) < std::tie(b.serie, b.numero);
  });
  return r;
}

std::string aviso(const std::vector<NotaARecuperar>& notas) {
  if (notas.empty()) return {};
  const NotaARecuperar& a = notas.front();
  const std::string qual = "NFC-e nº " + std::to_string(a.numero) + ", série " + std::to_string(a.serie);
  const std::string quantas = notas.size() == 1 ? "1 nota que não está no banco de dados (" + qual + ")"
                                                : std::to_string(notas.size()) +
                                                      " notas que não estão no banco de dados (a primeira: " + qual +
                                                      ")";
  return "A SEFAZ tem " + quantas + ". Abra NFC-e → Notas a recuperar.";
}

Recuperacao recuperar(FiscalContext& fctx, const std::string& chave, const std::optional<fs::path>& arquivo) {
  DmDb& db = fctx.app.dmDb;
  Recuperacao r;
  std::string xml;
  if (arquivo) {
    std::ifstream in(*arquivo, std::ios::binary);
    if (!in) {
      r.motivo = "Não foi possível ler o arquivo " + arquivo->string() + ".";
      return r;
    }
    xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    std::optional<std::string> guardado;
    try {
      guardado = arquivo::lerAutorizada(db, chave);
    } catch (const arquivo::ArquivoCorrompido& e) {
      r.motivo = e.what();
      return r;
    }
    if (!guardado) {
      r.motivo = "O banco de dados não guarda o XML da nota " + chave + ": escolha o arquivo da nota.";
      return r;
    }
    xml = std::move(*guardado);
  }
  const auto conferencia = arquivo_estacao::conferenciaDaEstacao(fctx);
  const documento_autorizado::Resultado v =
      documento_autorizado::conferir(db, conferencia, xml, conferencia.autoridade.get());
  if (v.veredito != documento_autorizado::Veredito::Aceito) {
    r.motivo = v.motivo;
    return r;
  }
  if (v.documento.tipo != arquivo::Tipo::Autorizada || v.documento.chave != chave) {
    r.motivo = "O arquivo escolhido é da nota " + (v.documento.chave.empty() ? std::string("?") : v.documento.chave) +
               ", não da nota " + chave + ". Nada foi registrado.";
    return r;
  }
  ComponenteDaJanela janela = fctx.componentes.criar(JanelaFiscal::VisNFCe);
  if (!janela.componente) {
    r.motivo = janela.erro;
    return r;
  }
  fiscal::FyxoNFe& nfe = janela.componente->NFe();
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromString(v.documento.xml);
  if (nfe.NotasFiscais().Count() == 0) {
    r.motivo = "O XML da nota " + chave + " não pôde ser lido.";
    return r;
  }
  const fiscal::nfe::NFe& nota = nfe.NotasFiscais().Items(0).NFe();
  if (const std::string motivo = motivoParaNaoRegistrarNFCe(nota); !motivo.empty()) {
    r.motivo = motivo;
    return r;
  }
  std::optional<int> id;
  try {
    id = registrarNFCeAutorizada(db, nota, QString::fromStdString(fctx.app.usuario.sUserID).toInt(),
                                 v.documento.xml);
  } catch (const DocumentoAutorizadoDiferente& e) {
    r.motivo = e.what();
    return r;
  }
  if (!id) {
    r.motivo = RegistroNotaEmitida::kMsgJaExiste;
    return r;
  }
  r.recuperada = true;
  r.nfeDadosId = *id;
  r.numero = nota.Ide.nNF;
  return r;
}

}  // namespace frontend::notas_a_recuperar
