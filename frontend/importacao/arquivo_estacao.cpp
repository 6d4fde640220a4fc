/*
 * Takes fiscal XML files found in a station's folders into the database archive, and fills in
 * authorised XML that recorded notes still lack. importarArquivo judges one file and returns an
 * outcome; importarPastas collects files, runs them through it and counts the outcomes. The login
 * step aoEntrar runs that import, then offers repararNota for the notes lacking an authorised XML,
 * then gives notice of notes to recover. Two files under the program's root carry state between
 * runs: a marker, whose time and database identity limit the next walk, and a list of files still
 * to be checked with the authority.
 */
#include "frontend/importacao/arquivo_estacao.h"

#include <QDate>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <fstream>
#include <set>

#include "app/dm_db.h"
#include "app/niveis_acesso.h"
#include "app/ui.h"
#include "fiscal/vocabulary/texto_documento.h"
#include "frontend/config/componente_fiscal.h"
#include "frontend/config/configuracao_fiscal.h"
#include "frontend/config/envio_nota.h"
#include "frontend/config/fabrica_componente_fiscal.h"
#include "frontend/dados/dm_nfe.h"
#include "frontend/dados/pastas_fiscais.h"
#include "frontend/dados/situacao_nota.h"
#include "frontend/fiscal_context.h"
#include "frontend/importacao/notas_a_recuperar.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace frontend::arquivo_estacao {

namespace fs = std::filesystem;
using arquivo::Tipo;

namespace {

// Compares from the end backwards, ignoring case, so "X-NFE.XML" ends with "-nfe.xml".
bool terminaCom(const std::string& nome, const std::string& sufixo) {
  // Needed before std::equal, which reads as many characters of nome as sufixo has, whatever the
  // length of nome.
  if (nome.size() < sufixo.size()) return false;
  // std::tolower is undefined for negative values, and the bytes of accented names can be negative
  // as plain char; hence the casts.
  return std::equal(sufixo.rbegin(), sufixo.rend(), nome.rbegin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

// Only the issuers' base part is filled; autoridade keeps its default, so files judged with this
// result are judged without asking the authority. conferenciaDaEstacao adds it.
Conferencia conferenciaDoBanco(DmDb& db, const std::string& arquivoCA) {
  Conferencia c;
  static_cast<documento_autorizado::Emitentes&>(c) = documento_autorizado::emitentesDoBanco(db, arquivoCA);
  return c;
}

// A choice by name alone, made before a file is opened; the content is judged in importarArquivo.
// The event and voiding suffixes need their own tests, because in them "NFe.xml" does not follow a
// hyphen.
bool arquivoImportavel(const fs::path& arquivo) {
  const std::string nome = arquivo.filename().string();
  return terminaCom(nome, "-nfe.xml") || terminaCom(nome, "-procEventoNFe.xml") ||
         terminaCom(nome, "-procInutNFe.xml");
}

// Checks run from cheap to costly: size, reading, the verdict of conferir, the matching row, and
// last the write to the archive. Refusals come back as an outcome with a reason; exceptions from
// the database are not caught here and reach the caller.
ResultadoArquivo importarArquivo(DmDb& db, const Conferencia& c, const fs::path& caminho) {
  ResultadoArquivo r;
  r.arquivo = caminho;
  // Returns a copy of r as filled so far: refusals before conferir carry only the path, later ones
  // the key and type too.
  const auto recusar = [&r](std::string motivo) {
    r.desfecho = Desfecho::Recusado;
    r.motivo = std::move(motivo);
    return r;
  };

  // The size first: a file past the archive's cap is never read into memory.
  std::error_code ec;
  const auto tamanho = fs::file_size(caminho, ec);
  if (ec) return recusar("não foi possível ler o arquivo: " + ec.message());
  if (tamanho == 0) return recusar("arquivo vazio");
  if (tamanho > arquivo::kTamanhoMaximo) return recusar("arquivo maior que o limite de 16 MB");
  // Sized up front to the length just measured, so a file that shrank in between fails the full
  // read below instead of being judged cut short.
  std::string xml(static_cast<size_t>(tamanho), '\0');
  {
    std::ifstream in(caminho, std::ios::binary);
    if (!in.read(xml.data(), static_cast<std::streamsize>(xml.size())) ||
        static_cast<size_t>(in.gcount()) != xml.size())
      return recusar("não foi possível ler o arquivo");
  }

  // The authority pointer may be null, as it is for a Conferencia made by conferenciaDoBanco
  // alone.
  const documento_autorizado::Resultado v = documento_autorizado::conferir(db, c, xml, c.autoridade.get());
  const arquivo::Documento& conferido = v.documento;
  r.chave = conferido.chave;
  r.tipo = conferido.tipo;
  if (v.veredito == documento_autorizado::Veredito::Recusado) return recusar(v.motivo);
  // Not a refusal: the file stays undecided and guardarDocumentosDaEstacao lists it for another
  // try.
  if (v.veredito == documento_autorizado::Veredito::AConferir) {
    r.desfecho = Desfecho::AConferir;
    r.motivo = v.motivo;
    return r;
  }
  // A copy, because the row's id is still to be written into it and conferido is a const view of
  // the verdict.
  arquivo::Documento d = conferido;
  if (d.tipo == Tipo::Inutilizacao) {
    // Matched by issuer, model, series and range: a row of the range holds the voiding.
    QSqlQuery q = db.session().execBound(
        "select count(*) from nfe_dados d join emitente e on e.NFE_EMITENTE_ID = d.NFE_EMITENTE_ID "
        "where replace(replace(replace(e.CPF_CNPJ, '.', ''), '/', ''), '-', '') = ? and d.MODELO = ? and "
        "d.SERIE = ? and d.NUMERO between ? and ?",
        {QString::fromStdString(d.chave.substr(4, 14)), v.modelo, v.serie, v.nNFIni, v.nNFFin});
    // One row in the range is enough, and its id is not taken: a voiding covers a range, not a
    // single note. The issuer is read from the voiding's key, 14 digits from position 4, after two
    // digits of state and two of year.
    if (!q.next() || q.value(0).toLongLong() == 0) {
      r.desfecho = Desfecho::SemRegistro;
      r.motivo = "nenhuma nota do banco na faixa inutilizada";
      return r;
    }
  }

  // Notes and events are matched by the access key. If several rows share it, the lowest id wins,
  // so repeated runs tie the document to the same row.
  if (d.tipo != Tipo::Inutilizacao) {
    QSqlQuery q = db.session().execBound(
        "select NFE_DADOS_ID, coalesce(EMITIDA, '') from nfe_dados where CHAVENFE = ? order by NFE_DADOS_ID limit 1",
        {QString::fromStdString(d.chave)});
    if (!q.next()) {
      r.desfecho = Desfecho::SemRegistro;
      r.motivo = "nenhuma nota do banco tem esta chave";
      // A note the authority itself confirmed is the shop's though the books lack it: its document
      // is kept, without a row, for the note to be recovered.
      if (d.tipo == Tipo::Autorizada && v.consultada) {
        db.gravarEmTransacao([&] { arquivo::guardar(db, d); });
        r.motivo += "; a SEFAZ confirma a nota: o XML fica guardado para recuperá-la";
      }
      return r;
    }
    // Ties the document to its note; set before guardar, which receives d.
    d.nfeDadosId = q.value(0).toLongLong();
    // The authorised document of a note still pending is stored only by that note's settling
    // (the server refuses it here): the note is settled by its query, in the NFC-e list.
    if (d.tipo == Tipo::Autorizada && !emitidaPelaSefaz(q.value(1).toString().toStdString())) {
      r.desfecho = Desfecho::AConferir;
      r.motivo = "a nota do banco ainda não está autorizada: confira-a em NFC-e → Transmitir para SEFAZ";
      return r;
    }
  }

  arquivo::ResultadoGuarda g;
  // The result leaves the transaction through g, which the switch reads only after
  // gravarEmTransacao has returned.
  db.gravarEmTransacao([&] { g = arquivo::guardar(db, d); });
  switch (g.guarda) {
    case arquivo::Guarda::Nova: r.desfecho = Desfecho::Importado; break;
    case arquivo::Guarda::Existente: r.desfecho = Desfecho::Existente; break;
    case arquivo::Guarda::Diferente:
      // An event or a voiding signed alike under the same protocol, written out in other bytes
      // (another program's copy): the archive holds it already. An authorised note was matched by
      // the one rule already. Anything else is another document.
      if (d.tipo != Tipo::Autorizada && platform::upper(g.registro.digestValue) == platform::upper(d.digestValue) &&
          g.registro.protocolo == d.protocolo) {
        r.desfecho = Desfecho::Existente;
        break;
      }
      return recusar(d.tipo == Tipo::Autorizada ? "outro XML autorizado já está guardado para esta chave"
                                                : "outro documento já está guardado no lugar deste");
  }
  return r;
}

// Stores a document that was found as a file, and only when it is processed and not marked
// corrupt. The outcome is dropped, so a refusal goes unreported, and no authority is asked on this
// path.
void guardarCopiaDaEstacao(DmDb& db, const documento_da_nota::Documento& d, const std::string& arquivoCA) {
  if (d.origem != documento_da_nota::Origem::Arquivo || !d.processada || !d.corrompido.empty()) return;
  try {
    importarArquivo(db, conferenciaDoBanco(db, arquivoCA), d.arquivo);
  } catch (const std::exception& e) {
    // Keeping the copy is secondary to what the caller is doing, so a failure is logged and does
    // not interrupt it.
    std::fprintf(stderr, "documento da estação não guardado no banco: %s\n", e.what());
  }
}

// Collects the paths from the folders and from opcoes.tambem, then imports them one by one in path
// order. Each file adds to exactly one counter, so after a full run the five counters sum to the
// number of files.
Contagem importarPastas(DmDb& db, const Conferencia& c, const std::vector<fs::path>& pastas,
                        const OpcoesImportacao& opcoes) {
  // Names only, one walk; the files are read one at a time afterwards.
  std::vector<fs::path> arquivos;
  // Holds resolved paths, shared by both loops below, so a file reached through nested folders, a
  // link or the pending list is imported once.
  std::set<fs::path> vistos;
  for (const fs::path& pasta : pastas) {
    std::error_code ec;
    if (!fs::is_directory(pasta, ec)) continue;
    // An error ends the walk of this folder only: the paths already collected stay and the next
    // folder starts with a fresh error code.
    fs::recursive_directory_iterator it(pasta, fs::directory_options::skip_permission_denied, ec), fim;
    for (; !ec && it != fim; it.increment(ec)) {
      std::error_code e2;
      if (!it->is_regular_file(e2) || !arquivoImportavel(it->path())) continue;
      if (opcoes.desde) {
        // A file stamped exactly at the limit is still taken; one whose time cannot be read is
        // passed over.
        const auto quando = it->last_write_time(e2);
        if (e2 || quando < *opcoes.desde) continue;
      }
      fs::path canonico = fs::weakly_canonical(it->path(), e2);
      if (e2) canonico = it->path();
      if (vistos.insert(canonico).second) arquivos.push_back(it->path());
    }
  }
  // These skip the date limit: they are older files left undecided by an earlier run, which desde
  // would otherwise filter out. One that no longer exists is dropped.
  for (const fs::path& a : opcoes.tambem) {
    std::error_code e2;
    if (!fs::is_regular_file(a, e2) || !arquivoImportavel(a)) continue;
    fs::path canonico = fs::weakly_canonical(a, e2);
    if (e2) canonico = a;
    if (vistos.insert(canonico).second) arquivos.push_back(a);
  }
  std::sort(arquivos.begin(), arquivos.end());

  Contagem n;
  const int total = static_cast<int>(arquivos.size());
  for (int i = 0; i < total; ++i) {
    const ResultadoArquivo r = importarArquivo(db, c, arquivos[static_cast<size_t>(i)]);
    switch (r.desfecho) {
      case Desfecho::Importado: ++n.importados; break;
      case Desfecho::Existente: ++n.existentes; break;
      case Desfecho::SemRegistro: ++n.semRegistro; break;
      case Desfecho::Recusado: ++n.recusados; break;
      case Desfecho::AConferir: ++n.aConferir; break;
    }
    if (opcoes.aCada) opcoes.aCada(r);
    // continuar is called after the last file too, so progress reaches the total, but a stop asked
    // for then is not a cancellation. With 3 files, a stop after the second sets cancelada; after
    // the third it does not.
    if (opcoes.continuar && !opcoes.continuar(i + 1, total) && i + 1 < total) {
      n.cancelada = true;
      break;
    }
  }
  return n;
}

// The documents folder comes first, then the folders named in the settings file, if there is one.
// Only existing folders are returned, and equal paths once; a folder inside another one stays, and
// importarPastas sorts out the overlap.
std::vector<fs::path> pastasDaEstacao(const fs::path& ini) {
  std::vector<fs::path> pastas{pastas::Docs()};
  std::error_code ec;
  if (fs::exists(ini, ec)) {
    const ConfiguracaoFiscal cfg = lerArquivoConfiguracao(ini, JanelaFiscal::VisNFCe);
    for (const std::string* p : {&cfg.PathSalvar, &cfg.PathNFe, &cfg.PathCan, &cfg.PathInu, &cfg.PathCCe,
                                 &cfg.PathEvento}) {
      // Blank settings are skipped, and the rest are converted from their Windows form before the
      // folder is looked up.
      const std::string t = platform::trim(*p);
      if (!t.empty()) pastas.push_back(platform::paths::fromWindows(t));
    }
  }
  std::vector<fs::path> existentes;
  for (const fs::path& p : pastas)
    if (fs::is_directory(p, ec) && std::find(existentes.begin(), existentes.end(), p) == existentes.end())
      existentes.push_back(p);
  return existentes;
}

// Both its modification time and its "banco=" line matter: the first is the start of the last
// completed run, the second the database that run filled.
fs::path marcador() { return platform::paths::root() / "arquivo-xml.marca"; }

// One path per line, rewritten by each completed run and removed when nothing is left undecided.
fs::path pendentes() { return platform::paths::root() / "arquivo-xml.conferir"; }

// The wording changes with aConferir: at zero the sentence closes on the refused count, otherwise
// it adds the files left for the next login.
std::string mensagemResultado(const Contagem& c, const std::string& lista) {
  const std::string inicio = "Documentos fiscais desta estação guardados no banco: " + std::to_string(c.importados) +
                             " novos, " + std::to_string(c.existentes) + " já guardados. " +
                             std::to_string(c.semRegistro) + " arquivos sem nota no banco";
  if (c.aConferir == 0) return inicio + " e " + std::to_string(c.recusados) + " recusados: veja " + lista + ".";
  return inicio + ", " + std::to_string(c.recusados) + " recusados e " + std::to_string(c.aConferir) +
         " a conferir com a SEFAZ no próximo acesso: veja " + lista + ".";
}

namespace {

// The path already set in the factory wins over the settings file; empty when neither gives one.
std::string arquivoCADaEstacao(FiscalContext& fctx) {
  if (!fctx.componentes.arquivoCA().empty()) return fctx.componentes.arquivoCA();
  std::error_code ec;
  if (!fs::exists(fctx.componentes.arquivoIni(), ec)) return {};
  return lerArquivoConfiguracao(fctx.componentes.arquivoIni(), JanelaFiscal::VisNFCe).ArquivoCAServidor;
}

// Local time, year first, so the lists named with it sort by age. The text takes 15 characters,
// well within the buffer.
std::string carimbo() {
  const std::time_t agora = std::time(nullptr);
  std::tm tm{};
  localtime_r(&agora, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y%m%d-%H%M%S", &tm);
  return b;
}

}  // namespace

// The checks for work at the station: the database's issuers plus an authority reached through the
// fiscal components, so conferir can query it.
Conferencia conferenciaDaEstacao(FiscalContext& fctx) {
  Conferencia c = conferenciaDoBanco(fctx.app.dmDb, arquivoCADaEstacao(fctx));
  c.autoridade = std::make_shared<documento_autorizado::AutoridadeDaEstacao>(fctx.componentes);
  return c;
}

// Empty when the table has no row with ID 1.
std::string identidadeDoBanco(DmDb& db) {
  QSqlQuery q = db.session().query("select IDENTIDADE from identidade_banco where ID = 1");
  return q.next() ? q.value(0).toString().toStdString() : std::string();
}

// Reads the marker and the pending list, imports, and only after an uncancelled run rewrites both.
// An exception or a cancellation leaves them untouched, so the next run covers the same files.
Contagem guardarDocumentosDaEstacao(FiscalContext& fctx, Ui& ui,
                                    const std::function<void(const ResultadoArquivo&)>& aCada, bool resumoNaTela) {
  DmDb& db = fctx.app.dmDb;
  // Taken before the walk and later stamped on the marker. Using the end time instead would lose
  // files written while the run was going on.
  const auto inicio = fs::file_time_type::clock::now();
  std::error_code ec;
  OpcoesImportacao opcoes;
  // The first run after the update takes every file; later ones only what was written since the
  // last run began (a file written during a run is taken again: it is then counted as stored).
  if (fs::exists(marcador(), ec)) opcoes.desde = fs::last_write_time(marcador(), ec);
  if (ec) opcoes.desde.reset();
  // A marker of another database (a restore gives the database a new identity) counts for nothing:
  // the files newer than the backup are taken into the restored database.
  const std::string identidade = identidadeDoBanco(db);
  {
    std::ifstream in(marcador());
    std::string linha, doMarcador;
    while (std::getline(in, linha))
      if (linha.rfind("banco=", 0) == 0) doMarcador = linha.substr(6);
    if (doMarcador != identidade) opcoes.desde.reset();
  }

  {
    std::ifstream in(pendentes());
    for (std::string p; std::getline(in, p);)
      if (!p.empty()) opcoes.tambem.emplace_back(p);
  }
  std::vector<std::string> linhas;
  std::vector<fs::path> aConferir;
  // The caller's callback runs first, then the outcome is noted. Undecided files go to both lists:
  // aConferir feeds the pending file, linhas the readable report.
  opcoes.aCada = [&linhas, &aConferir, &aCada](const ResultadoArquivo& r) {
    if (aCada) aCada(r);
    if (r.desfecho == Desfecho::AConferir) aConferir.push_back(r.arquivo);
    if (r.desfecho == Desfecho::SemRegistro)
      linhas.push_back(r.arquivo.string() + ": sem nota no banco" + (r.chave.empty() ? "" : " (chave " + r.chave + ")"));
    else if (r.desfecho == Desfecho::Recusado)
      linhas.push_back(r.arquivo.string() + ": recusado: " + r.motivo);
    else if (r.desfecho == Desfecho::AConferir)
      linhas.push_back(r.arquivo.string() + ": a conferir: " + r.motivo);
  };
  // Called after each file, so it moves the progress bar and passes on the operator's cancel in
  // one step.
  opcoes.continuar = [&](int feitos, int total) {
    ui.progress(kMsgGuardando, feitos, total);
    return !ui.progressCanceled();
  };
  const Conferencia c = conferenciaDaEstacao(fctx);
  Contagem n;
  try {
    ui.progress(kMsgGuardando, 0, 0);
    n = importarPastas(db, c, pastasDaEstacao(fctx.componentes.arquivoIni()), opcoes);
  } catch (...) {
    // The progress display is closed on this path too, before the exception goes on to aoEntrar.
    ui.progressEnd();
    throw;
  }
  ui.progressEnd();
  // Cancelled: the marker stays as it was, so the next login goes on with the same files (those
  // stored now are then counted as stored).
  if (n.cancelada) return n;
  {
    std::ofstream(marcador(), std::ios::binary | std::ios::trunc)
        << "Documentos fiscais desta estação guardados no banco.\nbanco=" << identidade << "\n";
    // Must follow the write, which stamps the file with the current time; the temporary stream is
    // already closed at the end of its statement.
    fs::last_write_time(marcador(), inicio, ec);
  }
  // What the authority could not be asked about is taken again at the next login.
  if (aConferir.empty()) {
    fs::remove(pendentes(), ec);
  } else {
    // Rewritten from this run alone, so files decided meanwhile leave the list.
    std::ofstream out(pendentes(), std::ios::binary | std::ios::trunc);
    for (const fs::path& a : aConferir) out << a.string() << "\n";
  }
  if (n.semRegistro + n.recusados + n.aConferir > 0) {
    const fs::path logs = platform::paths::installSubfolder("Logs");
    fs::create_directories(logs, ec);
    const fs::path lista = logs / ("arquivo-xml-" + carimbo() + ".txt");
    std::ofstream out(lista, std::ios::binary | std::ios::trunc);
    for (const std::string& linha : linhas) out << linha << "\n";
    // Closed before out is tested, so a failure that shows only when the buffer is flushed is also
    // noticed.
    out.close();
    // Who cannot act on the list (a cashier) is not shown it: the program's log keeps it.
    const auto contar = [&](const std::string& texto) {
      if (resumoNaTela)
        ui.message(texto, Ui::Icon::Warning);
      else
        std::fprintf(stderr, "arquivo xml: %s\n", texto.c_str());
    };
    if (!out) contar("Não foi possível gravar a lista " + lista.string() + ".");
    contar(mensagemResultado(n, lista.string()));
  }
  return n;
}

// Lists issued or cancelled notes that have a key but no authorised document in the archive,
// oldest first. Undated notes come last, since "is null" sorts as 0 before 1.
std::vector<NotaSemXml> notasSemXmlAutorizado(DmDb& db) {
  std::vector<NotaSemXml> r;
  QSqlQuery q = db.session().query(
      "select d.NFE_DADOS_ID, d.MODELO, d.NUMERO, d.SERIE, d.EMITIDA, d.CHAVENFE, d.DATA_EMI from nfe_dados d "
      "where d.EMITIDA in ('S', 'C') and d.CHAVENFE is not null and d.CHAVENFE <> '' and not exists "
      "(select 1 from nfe_xml x where x.CHAVE = d.CHAVENFE and x.TIPO = 'autorizada') "
      "order by d.DATA_EMI is null, d.DATA_EMI, d.NFE_DADOS_ID");
  while (q.next()) {
    NotaSemXml n;
    n.id = q.value(0).toLongLong();
    n.modelo = q.value(1).toInt();
    n.numero = q.value(2).toLongLong();
    n.serie = q.value(3).toInt();
    n.emitida = q.value(4).toString().toStdString();
    n.chave = q.value(5).toString().toStdString();
    // A row without a model takes it from the access key, where positions 20 and 21 hold it: "65"
    // gives 65, an NFC-e.
    if (n.modelo == 0 && n.chave.size() == 44) n.modelo = std::atoi(n.chave.substr(20, 2).c_str());
    if (!q.value(6).isNull()) n.dataEmi = q.value(6).toDate().toString("yyyy-MM-dd").toStdString();
    r.push_back(std::move(n));
  }
  return r;
}

// Maps access keys to files by name alone, reading none. A key may have several entries, one for
// each distinct copy, and repararNota tries them in turn.
IndiceArquivos indiceDeNotas(const std::vector<fs::path>& pastas) {
  IndiceArquivos indice;
  std::set<fs::path> vistos;
  for (const fs::path& pasta : pastas) {
    std::error_code ec;
    fs::recursive_directory_iterator it(pasta, fs::directory_options::skip_permission_denied, ec), fim;
    for (; !ec && it != fim; it.increment(ec)) {
      const std::string nome = it->path().filename().string();
      // 44 key digits plus the 8 characters of "-nfe.xml" make 52; the length test also keeps the
      // substr calls within the name.
      if (nome.size() != 52 || !terminaCom(nome, "-nfe.xml") || !fiscal::texto::somenteDigitos(nome.substr(0, 44)))
        continue;
      std::error_code e2;
      fs::path canonico = fs::weakly_canonical(it->path(), e2);
      if (e2) canonico = it->path();
      if (vistos.insert(canonico).second) indice.emplace(nome.substr(0, 44), it->path());
    }
  }
  return indice;
}

// Tries the station's files first and queries the authority only if they do not settle the note.
// The result tells which way worked, or why neither did.
Reparo repararNota(FiscalContext& fctx, const Conferencia& c, const IndiceArquivos& indice, const NotaSemXml& nota) {
  DmDb& db = fctx.app.dmDb;
  // A file of this station first: the authorised file, or a signed version the query can join.
  std::string motivoArquivo;
  const auto [de, ate] = indice.equal_range(nota.chave);
  for (auto it = de; it != ate; ++it) {
    const ResultadoArquivo r = importarArquivo(db, c, it->second);
    if (r.tipo == Tipo::Autorizada && (r.desfecho == Desfecho::Importado || r.desfecho == Desfecho::Existente))
      return {true, "arquivo", {}};
    // Only the last refusal is kept; it is appended to whatever reason the query part ends with.
    if (r.desfecho == Desfecho::Recusado) motivoArquivo = "arquivo " + it->second.string() + " recusado: " + r.motivo;
  }
  const auto comArquivo = [&motivoArquivo](std::string motivo) {
    return motivoArquivo.empty() ? motivo : motivo + "; " + motivoArquivo;
  };
  // The query: the authority's protocol joined to a signed version the archive holds. Without any,
  // nothing could be joined and the note is never rebuilt to make one.
  if (arquivo::registros(db, nota.chave, Tipo::Assinada).empty())
    return {false, {}, comArquivo("nenhuma versão assinada da nota guardada no banco")};
  // The model picks the window whose settings the component is built from: 65 for the NFC-e,
  // anything else for the NF-e.
  ComponenteDaJanela janela = fctx.componentes.criar(nota.modelo == 65 ? JanelaFiscal::VisNFCe : JanelaFiscal::VisNFe);
  if (!janela.componente) return {false, {}, comArquivo(janela.erro)};
  const LinhaEnvio linha = linhaDaNota(db, nota.id);
  const std::optional<ResultadoEnvio> res =
      apurarAntesDoReenvio(db, fctx.dmNFE, janela.componente->NFe(), linha, nota.chave);
  // Success is read from the archive, not from the query's answer: what counts is that the
  // authorised document is now stored.
  if (!arquivo::registros(db, nota.chave, Tipo::Autorizada).empty()) return {true, "consulta", {}};
  std::string motivo = "a SEFAZ não conhece a chave";
  // The answer's own message is preferred, then its status code and reason; the text above stands
  // only when no result came back.
  if (res) motivo = !res->mensagem.empty() ? res->mensagem
                                           : std::to_string(res->cStat) + " - " + res->xMotivo;
  return {false, {}, comArquivo(motivo)};
}

// The list must not be empty. Its first note is named as the oldest, which relies on the order of
// notasSemXmlAutorizado.
std::string perguntaNotasSemXml(const std::vector<NotaSemXml>& notas) {
  const NotaSemXml& a = notas.front();
  std::string data = a.dataEmi;
  // Turns yyyy-MM-dd into dd/MM/yyyy; an undated note's empty text is left as it is.
  if (data.size() == 10) data = data.substr(8, 2) + "/" + data.substr(5, 2) + "/" + data.substr(0, 4);
  return "Há " + std::to_string(notas.size()) +
         " notas autorizadas sem o XML autorizado guardado no banco de dados (a mais antiga: " +
         (a.modelo == 65 ? "NFC-e" : "NF-e") + " nº " + std::to_string(a.numero) + ", série " +
         std::to_string(a.serie) + ", de " + data + "). Completar agora, consultando a SEFAZ?";
}

// Runs only for access level 1 and only after the operator agrees, since it may query the
// authority note by note.
void completarNotasSemXml(FiscalContext& fctx, Ui& ui, const std::string& permissao) {
  if (niveis_acesso::nivel(permissao) != 1) return;
  DmDb& db = fctx.app.dmDb;
  const std::vector<NotaSemXml> notas = notasSemXmlAutorizado(db);
  if (notas.empty() || !ui.confirm(perguntaNotasSemXml(notas))) return;
  const Conferencia c = conferenciaDaEstacao(fctx);
  const IndiceArquivos indice = indiceDeNotas(pastasDaEstacao(fctx.componentes.arquivoIni()));
  int reparadas = 0, faltam = 0;
  const int total = static_cast<int>(notas.size());
  const char* texto = "Completando o XML autorizado das notas, consultando a SEFAZ…";
  try {
    for (int i = 0; i < total; ++i) {
      ui.progress(texto, i, total);
      if (ui.progressCanceled()) {
        // The notes not reached count as missing, so both totals still add up to the list:
        // cancelled at i = 4 of 10, 6 are added.
        faltam += total - i;
        break;
      }
      if (repararNota(fctx, c, indice, notas[static_cast<size_t>(i)]).reparado)
        ++reparadas;
      else
        ++faltam;
    }
  } catch (...) {
    ui.progressEnd();
    throw;
  }
  ui.progressEnd();
  ui.message("XML autorizado guardado no banco: " + std::to_string(reparadas) + " notas completadas, " +
             std::to_string(faltam) + " ainda sem o XML autorizado.");
}

// The import goes first, so documents it stores are no longer missing when the second step lists
// notes. All three steps share one try: a failure in one skips those after it.
void aoEntrar(FiscalContext& fctx, Ui& ui, const std::string& permissao) {
  // Neither run may keep the operator out of the program: a failure is told, and the next login
  // tries again.
  try {
    // The import's summary is for who can act on it (levels 1 and 2); a cashier's login is told
    // nothing of it.
    const int nivel = niveis_acesso::nivel(permissao);
    guardarDocumentosDaEstacao(fctx, ui, {}, nivel == 1 || nivel == 2);
    completarNotasSemXml(fctx, ui, permissao);
    // The notes the authority holds that the books lack, told to who may recover them.
    notas_a_recuperar::avisar(fctx.app.dmDb, ui, permissao);
  } catch (const std::exception& e) {
    ui.error(e.what());
  }
}

}  // namespace frontend::arquivo_estacao
