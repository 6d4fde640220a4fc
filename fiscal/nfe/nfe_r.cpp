// The NF-e reader's frame (Id, versao and the reading order) and the header groups: ide with its
// referenced documents, emit, avulsa, dest, retirada, entrega and autXML.

#include "fiscal/nfe/nfe_r.h"

#include "fiscal/nfe/arquivo_texto.h"
#include "fiscal/nfe/nfe_r_grupos.h"
#include "fiscal/vocabulary/fyxo_exception.h"
#include "platform/text.h"

namespace fiscal::nfe {

namespace nfer {

namespace {

void lerNFref(const Grupo& g, NFrefCollectionItem& ref) {
  ref.refNFe = g.bruto("refNFe");
  ref.refNFeSig = g.bruto("refNFeSig");
  if (g.preenchido("refNF")) {
    ref.RefNF.cUF = g.inteiro("cUF");
    ref.RefNF.AAMM = g.bruto("AAMM");
    ref.RefNF.CNPJ = g.bruto("CNPJ");
    ref.RefNF.modelo = g.inteiro("mod");
    ref.RefNF.serie = g.inteiro("serie");
    ref.RefNF.nNF = g.inteiro("nNF");
  }
  if (g.preenchido("refNFP")) {
    ref.RefNFP.cUF = g.inteiro("cUF");
    ref.RefNFP.AAMM = g.bruto("AAMM");
    ref.RefNFP.CNPJCPF = g.CNPJCPF();
    ref.RefNFP.IE = g.bruto("IE");
    ref.RefNFP.modelo = std::to_string(g.inteiro("mod"));  // a model written 04 is stored as 4
    ref.RefNFP.serie = g.inteiro("serie");
    ref.RefNFP.nNF = g.inteiro("nNF");
  }
  ref.refCTe = g.bruto("refCTe");
  // Read for every referenced document: the mod of a refNF or refNFP lands here too.
  ref.RefECF.modelo = g.codigo(StrToECFModRef, "mod");
  ref.RefECF.nECF = g.texto("nECF");
  ref.RefECF.nCOO = g.texto("nCOO");
}

void lerIde(ContextoNFeR& c) {
  const Grupo g = c.grupo("ide");
  if (!g.achado()) return;
  Ide& ide = c.nfe.Ide;
  ide.cUF = g.inteiro("cUF");
  // A zero numeric code is kept as -2: a key generated again keeps 00000000 instead of a drawn code.
  ide.cNF = g.inteiro("cNF");
  if (ide.cNF == 0) ide.cNF = -2;
  ide.natOp = g.texto("natOp");
  ide.indPag = g.codigo(StrToIndpag, "indPag");
  ide.modelo = g.inteiro("mod");
  ide.serie = g.inteiro("serie");
  ide.nNF = g.inteiro("nNF");
  if (c.v(3.0)) {
    ide.dEmi = g.dataHora("dhEmi");
    ide.dSaiEnt = g.dataHora("dhSaiEnt");
  } else {
    ide.dEmi = g.data("dEmi");
    ide.dSaiEnt = g.data("dSaiEnt");
    ide.hSaiEnt = g.hora("hSaiEnt");
  }
  ide.tpNF = g.codigo(StrToTpNF, "tpNF");
  if (c.v(3.0)) ide.idDest = g.codigo(StrToDestinoOperacao, "idDest");
  ide.cMunFG = g.inteiro("cMunFG");
  ide.tpImp = g.codigo(StrToTpImp, "tpImp");
  ide.tpEmis = g.codigo(StrToTpEmis, "tpEmis");
  ide.cDV = g.inteiro("cDV");
  ide.tpAmb = g.codigo(StrToTpAmb, "tpAmb");
  ide.finNFe = g.codigo(StrToFinNFe, "finNFe");
  if (c.v(3.0)) {
    ide.indFinal = g.codigo(StrToConsumidorFinal, "indFinal");
    ide.indPres = g.codigo(StrToPresencaComprador, "indPres");
  }
  if (c.v(4.0)) ide.indIntermed = g.codigo(StrToIndIntermed, "indIntermed");
  ide.procEmi = g.codigo(StrToprocEmi, "procEmi");
  ide.verProc = g.texto("verProc");
  ide.dhCont = g.dataHora("dhCont");
  ide.xJust = g.texto("xJust");

  // Below 3.00 and from 3.00 the writer places NFref differently: any NFref inside ide counts.
  ide.NFref.Clear();
  g.cada("NFref", [&](const Grupo& ref) { lerNFref(ref, ide.NFref.New()); });
}

// enderEmit and enderDest; a missing country is Brazil, as in a new tree.
void lerEndereco(const Grupo& g, Endereco& e) {
  e.xLgr = g.texto("xLgr");
  e.nro = g.texto("nro");
  e.xCpl = g.texto("xCpl");
  e.xBairro = g.texto("xBairro");
  e.cMun = g.inteiro("cMun");
  e.xMun = g.texto("xMun");
  e.UF = g.texto("UF");
  e.CEP = g.inteiro("CEP");
  e.cPais = g.inteiro("cPais");
  e.xPais = g.texto("xPais");
  e.fone = g.texto("fone");
  if (e.cPais == 0) e.cPais = 1058;
  if (e.xPais.empty()) e.xPais = "BRASIL";
}

void lerEmit(ContextoNFeR& c) {
  const Grupo g = c.grupo("emit");
  if (!g.achado()) return;
  Emit& emit = c.nfe.Emit;
  emit.CNPJCPF = g.CNPJCPF();
  emit.xNome = g.texto("xNome");
  emit.xFant = g.texto("xFant");
  emit.IE = g.texto("IE");
  emit.IEST = g.texto("IEST");
  emit.IM = g.texto("IM");
  emit.CNAE = g.texto("CNAE");
  emit.CRT = g.codigo(StrToCRT, "CRT");
  const Grupo ender = g.filho("enderEmit");
  if (ender.achado()) lerEndereco(ender, emit.EnderEmit);
}

void lerAvulsa(ContextoNFeR& c) {
  const Grupo g = c.grupo("avulsa");
  if (!g.achado()) return;
  Avulsa& a = c.nfe.Avulsa;
  a.CNPJ = g.texto("CNPJ");
  a.xOrgao = g.texto("xOrgao");
  a.matr = g.texto("matr");
  a.xAgente = g.texto("xAgente");
  a.fone = g.texto("fone");
  a.UF = g.texto("UF");
  a.nDAR = g.texto("nDAR");
  a.dEmi = g.data("dEmi");
  a.vDAR = g.decimal("vDAR");
  a.repEmi = g.texto("repEmi");
  a.dPag = g.data("dPag");
}

void lerDest(ContextoNFeR& c) {
  Dest& dest = c.nfe.Dest;
  const Grupo g = c.grupo("dest");
  if (!g.achado()) {
    dest.indIEDest = inNaoContribuinte;  // a note without recipient (an NFC-e to a consumer)
    return;
  }
  dest.CNPJCPF = g.CNPJCPF();
  if (c.v(3.0)) dest.idEstrangeiro = g.texto("idEstrangeiro");
  dest.xNome = g.texto("xNome");
  if (c.v(3.0)) dest.indIEDest = g.codigo(StrToindIEDest, "indIEDest");
  dest.IE = g.texto("IE");
  dest.ISUF = g.texto("ISUF");
  if (c.v(3.0)) dest.IM = g.texto("IM");
  dest.Email = g.texto("email");
  const Grupo ender = g.filho("enderDest");
  if (ender.achado()) lerEndereco(ender, dest.EnderDest);
}

void lerLocal(ContextoNFeR& c, std::string_view nome, Local& l) {
  const Grupo g = c.grupo(nome);
  if (!g.achado()) return;
  l.CNPJCPF = g.CNPJCPF();
  l.xNome = g.texto("xNome");
  l.xLgr = g.texto("xLgr");
  l.nro = g.texto("nro");
  l.xCpl = g.texto("xCpl");
  l.xBairro = g.texto("xBairro");
  l.cMun = g.inteiro("cMun");
  l.xMun = g.texto("xMun");
  l.UF = g.texto("UF");
  l.CEP = g.inteiro("CEP");
  l.cPais = g.inteiro("cPais");
  l.xPais = g.texto("xPais");
  l.fone = g.texto("fone");
  l.Email = g.texto("email");
  l.IE = g.texto("IE");
}

}  // namespace

void LerCabecalho(ContextoNFeR& c) {
  lerIde(c);
  lerEmit(c);
  lerAvulsa(c);
  lerDest(c);
  lerLocal(c, "retirada", c.nfe.Retirada);
  lerLocal(c, "entrega", c.nfe.Entrega);
  c.nfe.autXML.Clear();
  c.doc.cada("autXML", [&](const Grupo& g) { c.nfe.autXML.New().CNPJCPF = g.CNPJCPF(); });
}

}  // namespace nfer

namespace {

// A document cut short reads as an error, never as a note with its last groups missing: the
// parsed index closes what is left open at the end of the text, so the end tags are checked here.
void exigirFechado(const IndiceXml& indice, uint32_t elemento) {
  if (elemento != IndiceXml::npos && !indice.Fechado(elemento))
    throw EFyxoException("Documento XML incompleto: não encontrei o fim do elemento " +
                         std::string(indice[elemento].nome));
}

}  // namespace

bool NFeR::LerXml() {
  const std::string& texto = Leitor.Arquivo();
  if (texto.size() > kTamanhoMaximo)
    throw EFyxoException("Documento XML grande demais para uma NF-e: " + std::to_string(texto.size()) +
                         " bytes (o limite é de " + std::to_string(kTamanhoMaximo) + " bytes)");
  const IndiceXml indice(texto);
  Leitor.setGrupo(texto);
  nfer::LimiteDeEntradas limite{kMaximoEntradas};
  nfer::ContextoNFeR c{indice, NFe, nfer::Grupo::Documento(indice, &limite)};

  const nfer::Grupo infNFe = c.grupo("infNFe");
  NFe.infNFe.ID = infNFe.atributo("Id");
  if (platform::onlyDigits(NFe.infNFe.ID).empty()) throw EFyxoException("Não encontrei o atributo: Id");
  const double versao = StringToFloatDef(infNFe.atributo("versao"), -1);
  if (versao == -1) throw EFyxoException("Não encontrei o atributo: versao");
  NFe.infNFe.Versao = versao;

  const uint32_t todos = indice.Quantidade();
  const uint32_t nota = indice.Procurar("NFe", 0, todos, false);
  exigirFechado(indice, nota != IndiceXml::npos ? nota : infNFe.elemento());
  exigirFechado(indice, indice.Procurar("nfeProc", 0, todos, false));

  nfer::LerCabecalho(c);
  nfer::LerItens(c);
  nfer::LerTotaisACompra(c);
  nfer::LerAssinaturaAoProtocolo(c);
  return true;
}

void NFe::SetXMLString(const std::string& AValue) {
  NFeR leitor(*this);
  leitor.Leitor.setArquivo(TextoParaUtf8(AValue));
  leitor.LerXml();
}

}  // namespace fiscal::nfe
