// Every reader of a reply the authority or the integrator sends, against decoys: a field in a
// comment, in a CDATA section, a namesake in another group before the real element, and a namesake
// inside a protocol. A text-search reader takes each of them for the field; the parsed reply does
// not. Each row is one reply and what its reader must report.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fiscal/webservices/integrator/integrador_mensagens.h"
#include "fiscal/webservices/integrator/pagamento_validador.h"
#include "fiscal/webservices/services/nfe_recepcao.h"
#include "fiscal/webservices/services/ret_cons_reci_dfe.h"
#include "fiscal/webservices/services/ret_cons_sit_nfe.h"
#include "fiscal/webservices/services/ret_dist_dfe_int.h"
#include "fiscal/webservices/services/ret_env_nfe.h"

namespace fiscal::webservices {
namespace {

// The whole attribute, ready to paste into a root. The integrator's replies below are written
// without it.
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
// Must stay above the protocol constants: protocolo reads it while they are initialised, and
// within one source file globals are initialised in order of definition.
const std::string kChave = "35260111222333000181550010000001231123456786";

// The fixed part stands first and the row's text goes directly into infProt, so a decoy put there
// is a neighbour of the fields the reader wants.
std::string protocolo(const std::string& corpo) {
  return "<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>" + kChave +
         "</chNFe><dhRecbto>2026-01-02T03:04:05-03:00</dhRecbto>" + corpo + "</infProt></protNFe>";
}

// A protocol authorising the note, and a denial holding an authorisation in a comment.
const std::string kAutorizado =
    protocolo("<nProt>135260000000001</nProt><digVal>AbC=</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo>");
// The real fields are the 302 and its reason; number, digest and status 100 exist only in the
// comment. Each reader must therefore report 302 with both other fields empty, printed as 302//.
const std::string kDenegadoComentado = protocolo(
    "<!-- <nProt>135260000000009</nProt><digVal>Zm8=</digVal><cStat>100</cStat> --><cStat>302</cStat>"
    "<xMotivo>Uso Denegado</xMotivo>");

// These three place the row's text directly under the root, so an element in it is the reply's own
// child, and a decoy group becomes that child's sibling.
std::string reci(const std::string& corpo) { return "<retConsReciNFe " + kNs + " versao=\"4.00\">" + corpo + "</retConsReciNFe>"; }
std::string envi(const std::string& corpo) { return "<retEnviNFe " + kNs + " versao=\"4.00\">" + corpo + "</retEnviNFe>"; }
std::string sit(const std::string& corpo) { return "<retConsSitNFe " + kNs + " versao=\"4.00\">" + corpo + "</retConsSitNFe>"; }
// The row's status and NSU fields come before the batch of documents; the documents are passed
// apart because their content is compressed.
std::string dist(const std::string& corpo, const std::string& docs) {
  return "<retDistDFeInt " + kNs + " versao=\"1.01\"><tpAmb>2</tpAmb><verAplic>AN</verAplic>" + corpo +
         "<loteDistDFeInt>" + docs + "</loteDistDFeInt></retDistDFeInt>";
}
// The summary is compressed and encoded as in a real reply, so its decoys come into play only
// after the reader has unpacked the document.
std::string resNFe(const std::string& corpo) {
  return "<docZip NSU=\"000000000000041\" schema=\"resNFe_v1.01.xsd\">" +
         CompactarGZipBase64("<resNFe " + kNs + " versao=\"1.01\"><chNFe>" + kChave + "</chNFe>" + corpo + "</resNFe>") +
         "</docZip>";
}
std::string integrador(const std::string& corpo) { return "<Integrador>" + corpo + "</Integrador>"; }

// What each reader reports, in one line a row can state.
std::string leReci(const std::string& xml) {
  // The chain relies on C++17, where the operands of << are evaluated from left to right: LerXML
  // has run before the fields after it are read. Under older rules they could be read first and
  // show their defaults.
  RetConsReciDFe r("NFe");
  r.Leitor.setArquivo(xml);
  std::ostringstream s;
  s << "ok=" << r.LerXML() << " cStat=" << r.cStat << " nRec=" << r.nRec << " xMotivo=" << r.xMotivo
    << " cMsg=" << r.cMsg;
  // One group is printed for each entry, so a reply without protocols ends at cMsg, and an entry
  // with empty fields still shows.
  for (const auto& p : r.ProtDFe) s << " prot=" << p.cStat << "/" << p.nProt << "/" << p.digVal;
  return s.str();
}
std::string leEnvi(const std::string& xml) {
  RetEnvNFe r;
  r.Leitor.setArquivo(xml);
  std::ostringstream s;
  s << "ok=" << r.LerXml() << " cStat=" << r.cStat << " nRec=" << r.infRec.nRec << " tMed=" << r.infRec.tMed;
  return s.str();
}
// The root's name is a parameter because one reader serves both the protocol query and a
// synchronous batch reply. The protocol is a single member and is always printed, so prot=0//
// means that none was found.
std::string leSitSob(const std::string& xml, const char* raiz) {
  RetConsSitNFe r("4.00");
  r.XmlRetorno = xml;
  std::ostringstream s;
  s << "ok=" << r.LerXml(raiz) << " cStat=" << r.cStat << " prot=" << r.protNFe.cStat << "/" << r.protNFe.nProt
    << "/" << r.protNFe.digVal;
  return s.str();
}
std::string leSit(const std::string& xml) { return leSitSob(xml, "retConsSitNFe"); }
std::string leEnviSincrono(const std::string& xml) { return leSitSob(xml, "retEnviNFe"); }
std::string leDist(const std::string& xml) {
  RetDistDFeInt r;
  r.Leitor.setArquivo(xml);
  std::ostringstream s;
  s << "ok=" << r.LerXml() << " cStat=" << r.cStat << " ultNSU=" << r.ultNSU << " maxNSU=" << r.maxNSU;
  // The amount is divided by the currency's scale, so 150.00 shows as 150. A document that failed
  // to unpack or parse adds /erro, so a row without that suffix also states that its document was
  // read cleanly.
  for (const auto& d : r.docZip())
    s << " doc=" << d->NSU << "/" << d->resDFe.nProt << "/" << d->resDFe.vNF.raw() / platform::Currency::kScale << (d->Erro.empty() ? "" : "/erro");
  return s.str();
}
std::string leEnvelope(const std::string& xml) {
  // A missing session number prints as id=0, which is how a row shows that the envelope had no
  // Identificador.
  IntegradorResposta r;
  r.LerResposta(xml);
  std::ostringstream s;
  s << "id=" << r.Identificador << " Codigo=" << r.Codigo << " Valor=" << r.Valor;
  return s.str();
}
std::string lePagamento(const std::string& xml) {
  // One call fills both the payment's fields and the envelope's code, so the rows can check that
  // namesakes in one do not reach the other.
  RespostaPagamento r;
  r.SetAsXMLString(xml);
  std::ostringstream s;
  s << "IDPagamento=" << r.IDPagamento << " Mensagem=" << r.Mensagem << " retorno=" << r.Retorno
    << " Codigo=" << r.IntegradorResposta.Codigo;
  return s.str();
}

// ler turns a reply into the one-line report and esperado is that whole line, so a decoy showing
// up in any printed field fails the row. The remaining texts serve only the failure message.
struct Isca {
  const char* leitor;
  const char* isca;
  std::function<std::string(const std::string&)> ler;
  std::string resposta;
  std::string esperado;
  const char* porque;
};

TEST(RepliesWithDecoys, EveryReaderReportsTheParsedElementAndNeverTheDecoy) {
  // Six readers with four decoys each make 24 rows. The decoy's value always differs from the real
  // one, such as a commented 105 against 104, so the report tells which was read. Where the real
  // element is missing, the expected field is empty or zero: in the third distribution row, maxNSU
  // has a letter and prints empty, and the summary has no vNF and prints 0.
  const std::vector<Isca> casos = {
      {"receipt query", "comment", leReci,
       reci("<tpAmb>2</tpAmb><nRec>351000000000001</nRec><!-- <cStat>105</cStat> --><cStat>104</cStat>"
            "<xMotivo>Lote processado</xMotivo>" + kAutorizado),
       "ok=1 cStat=104 nRec=351000000000001 xMotivo=Lote processado cMsg=0 prot=100/135260000000001/AbC=",
       "a commented 105 would leave the batch 'in process' and its protocols unread"},
      {"receipt query", "CDATA", leReci,
       reci("<nRec>351000000000001</nRec><xMotivo><![CDATA[<cStat>105</cStat>]]></xMotivo><cStat>104</cStat>" +
            kAutorizado),
       "ok=1 cStat=104 nRec=351000000000001 xMotivo=<cStat>105</cStat> cMsg=0 prot=100/135260000000001/AbC=",
       "text in a CDATA section is the motive's text, not an element"},
      {"receipt query", "namesake before the real element", leReci,
       reci("<nRec>351000000000001</nRec><extensao><cStat>105</cStat><cMsg>9</cMsg></extensao><cStat>104</cStat>" +
            kAutorizado),
       "ok=1 cStat=104 nRec=351000000000001 xMotivo= cMsg=0 prot=100/135260000000001/AbC=",
       "the reply's status is its own child, not one in another group written first"},
      {"receipt query", "inside a protocol", leReci,
       reci("<nRec>351000000000001</nRec><cStat>104</cStat>" + kDenegadoComentado +
            "<!-- " + kAutorizado + " -->"),
       "ok=1 cStat=104 nRec=351000000000001 xMotivo= cMsg=0 prot=302//",
       "a denial whose protocol comments out an authorisation is a denial without a protocol number; a "
       "commented protocol is none"},

      {"batch reply", "comment", leEnvi,
       envi("<tpAmb>2</tpAmb><cStat>103</cStat><xMotivo>Lote recebido</xMotivo><!-- <infRec><nRec>351000000000666"
            "</nRec></infRec> --><infRec><nRec>351000000000001</nRec><tMed>1</tMed></infRec>"),
       "ok=1 cStat=103 nRec=351000000000001 tMed=1",
       "a commented receipt would poll for a batch nobody sent"},
      {"batch reply", "CDATA", leEnvi,
       envi("<cStat>103</cStat><xMotivo><![CDATA[<nRec>351000000000666</nRec><cStat>225</cStat>]]></xMotivo>"
            "<infRec><nRec>351000000000001</nRec><tMed>1</tMed></infRec>"),
       "ok=1 cStat=103 nRec=351000000000001 tMed=1", "markup inside CDATA is text"},
      {"batch reply", "namesake before the real element", leEnvi,
       envi("<extensao><cStat>225</cStat><nRec>351000000000666</nRec></extensao><cStat>103</cStat>"
            "<infRec><nRec>351000000000001</nRec><tMed>2</tMed></infRec>"),
       "ok=1 cStat=103 nRec=351000000000001 tMed=2",
       "the status is the reply's child and the receipt infRec's, whatever comes first"},
      {"batch reply", "inside a protocol", leEnviSincrono,
       envi("<tpAmb>2</tpAmb><cStat>104</cStat><xMotivo>Lote processado</xMotivo>" + kDenegadoComentado),
       "ok=1 cStat=104 prot=302//",
       "a synchronous batch reply is read under its own root: the denial keeps no commented protocol number"},

      {"distribution", "comment", leDist,
       dist("<!-- <cStat>137</cStat><ultNSU>000000000000999</ultNSU><maxNSU>000000000000999</maxNSU> -->"
            "<cStat>138</cStat><xMotivo>Documento localizado</xMotivo><ultNSU>000000000000041</ultNSU>"
            "<maxNSU>000000000000050</maxNSU>",
            resNFe("<vNF>150.00</vNF><nProt>135250000000001</nProt>")),
       "ok=1 cStat=138 ultNSU=000000000000041 maxNSU=000000000000050 doc=000000000000041/135250000000001/150",
       "a commented ultNSU would move the shop past documents it never received"},
      {"distribution", "CDATA", leDist,
       dist("<cStat>138</cStat><xMotivo><![CDATA[<ultNSU>000000000000999</ultNSU>]]></xMotivo>"
            "<ultNSU>000000000000041</ultNSU><maxNSU>000000000000041</maxNSU>",
            resNFe("<vNF><![CDATA[999.00]]></vNF><nProt>135250000000001</nProt>")),
       "ok=1 cStat=138 ultNSU=000000000000041 maxNSU=000000000000041 doc=000000000000041/135250000000001/999",
       "CDATA is text: in the motive it is no ultNSU, and as a field's content it is that field's value"},
      {"distribution", "namesake before the real element", leDist,
       dist("<extensao><cStat>137</cStat><ultNSU>000000000000999</ultNSU></extensao><cStat>138</cStat>"
            "<ultNSU>000000000000041</ultNSU><maxNSU>00000000000004X</maxNSU>",
            resNFe("<outro><nProt>999</nProt></outro><nProt>135250000000001</nProt>")),
       "ok=1 cStat=138 ultNSU=000000000000041 maxNSU= doc=000000000000041/135250000000001/0",
       "fields are the reply's and the summary's own children; an NSU that is not digits is none"},
      {"distribution", "inside a protocol", leDist,
       dist("<cStat>138</cStat><maxNSU>000000000000041</maxNSU>",
            "<docZip NSU=\"000000000000041\" schema=\"procNFe_v4.00.xsd\">" +
                CompactarGZipBase64("<nfeProc " + kNs + " versao=\"4.00\"><NFe><infNFe Id=\"NFe" + kChave +
                                    "\" versao=\"4.00\"><ide><tpNF>1</tpNF></ide><total><ICMSTot><vNF>10.00</vNF>"
                                    "</ICMSTot></total></infNFe></NFe>" + kDenegadoComentado + "</nfeProc>") +
                "</docZip>"),
       "ok=1 cStat=138 ultNSU= maxNSU=000000000000041 doc=000000000000041//10",
       "a reply without ultNSU moves nothing, and the note's protocol number is none when only a comment "
       "holds one"},

      {"protocol query", "comment", leSit,
       sit("<tpAmb>2</tpAmb><!-- <cStat>100</cStat> --><cStat>217</cStat><xMotivo>NF-e nao consta</xMotivo>"
           "<!-- " + kAutorizado + " -->"),
       "ok=1 cStat=217 prot=0//", "a note the authority does not know stays unknown"},
      {"protocol query", "CDATA", leSit,
       sit("<cStat>100</cStat><xMotivo><![CDATA[" + kAutorizado + "]]></xMotivo>"),
       "ok=1 cStat=100 prot=0//", "a protocol written inside CDATA is text, so there is no protocol"},
      {"protocol query", "namesake before the real element", leSit,
       sit("<extensao>" + kAutorizado + "</extensao><cStat>100</cStat>" + kDenegadoComentado),
       "ok=1 cStat=100 prot=302//", "the protocol is the reply's own protNFe, not one nested in another group"},
      {"protocol query", "inside a protocol", leSit, sit("<cStat>100</cStat>" + kDenegadoComentado),
       "ok=1 cStat=100 prot=302//", "the protocol's status is its infProt's child, never a commented one"},

      {"integrator envelope", "comment", leEnvelope,
       integrador("<!-- <Identificador><Valor>1</Valor></Identificador> --><Identificador><Valor>77</Valor>"
                  "</Identificador><IntegradorResposta><!-- <Codigo>EE</Codigo> --><Codigo>AP</Codigo><Valor>"
                  "Processado</Valor></IntegradorResposta>"),
       "id=77 Codigo=AP Valor=Processado", "a commented session number would match another session"},
      {"integrator envelope", "CDATA", leEnvelope,
       integrador("<Identificador><Valor>77</Valor></Identificador><IntegradorResposta><Valor><![CDATA[<Codigo>EE"
                  "</Codigo>]]></Valor><Codigo>AP</Codigo></IntegradorResposta>"),
       "id=77 Codigo=AP Valor=<Codigo>EE</Codigo>", "an error code inside CDATA is the answer's text"},
      {"integrator envelope", "namesake before the real element", leEnvelope,
       integrador("<Resposta><Codigo>EE</Codigo><Valor>1</Valor></Resposta><Identificador><Valor>77</Valor>"
                  "</Identificador><IntegradorResposta><Codigo>AP</Codigo><Valor>ok</Valor></IntegradorResposta>"),
       "id=77 Codigo=AP Valor=ok", "Codigo and Valor are IntegradorResposta's, not the body's namesakes"},
      {"integrator envelope", "inside a protocol", leEnvelope,
       integrador("<IntegradorResposta><Detalhe><Codigo>EE</Codigo></Detalhe><Codigo>AP</Codigo>"
                  "</IntegradorResposta>"),
       "id=0 Codigo=AP Valor=", "a namesake nested in the answer is not its code; no Identificador, no session"},

      {"payment validator", "comment", lePagamento,
       integrador("<IntegradorResposta><Codigo>AP</Codigo></IntegradorResposta><Resposta><!-- <IDPagamento>9"
                  "</IDPagamento> --><IDPagamento>123</IDPagamento><retorno>r</retorno></Resposta>"),
       "IDPagamento=123 Mensagem= retorno=r Codigo=AP", "a commented payment id is no payment"},
      {"payment validator", "CDATA", lePagamento,
       integrador("<Resposta><Mensagem><![CDATA[<retorno>falso</retorno>]]></Mensagem><retorno>r</retorno>"
                  "</Resposta>"),
       "IDPagamento=0 Mensagem=<retorno>falso</retorno> retorno=r Codigo=", "markup in CDATA is the message's text"},
      {"payment validator", "namesake before the real element", lePagamento,
       integrador("<IntegradorResposta><Codigo>AP</Codigo><Valor><retorno>falso</retorno></Valor>"
                  "</IntegradorResposta><Resposta><IDPagamento>5</IDPagamento><retorno>r</retorno></Resposta>"),
       "IDPagamento=5 Mensagem= retorno=r Codigo=AP", "the fields are Resposta's, not the envelope's namesakes"},
      {"payment validator", "inside a protocol", lePagamento,
       integrador("<Resposta><Pagamento><IDPagamento>9</IDPagamento><Mensagem>falsa</Mensagem></Pagamento>"
                  "<IDPagamento>5</IDPagamento></Resposta>"),
       "IDPagamento=5 Mensagem= retorno= Codigo=", "a nested group's namesakes are not the reply's fields"},
  };
  // The checks do not stop at a failure, so one run shows every row that is wrong, named by reader
  // and decoy.
  for (const Isca& c : casos)
    EXPECT_EQ(c.ler(c.resposta), c.esperado) << c.leitor << ", decoy " << c.isca << ": " << c.porque;
}

// What the text-search reader would have read is no answer either: a reply that does not parse, or
// that carries another root, is absent for every reader.
TEST(RepliesWithDecoys, AReplyThatDoesNotParseOrHasAnotherRootIsAbsent) {
  // If the entity were expanded, &e; in a reply would become a cStat element with 104. The replies
  // below hold nothing else, so any status reported would have come from the DTD.
  const std::string dtd = "<!DOCTYPE r [<!ENTITY e \"<cStat>104</cStat>\">]>";
  // An unclosed root, a reply with a DTD, and a complete, authorised reply under a foreign root.
  // Only the first 13 characters are compared; the closing space is part of them, so cStat must be
  // exactly 0.
  for (const std::string& ruim : {std::string("<retConsReciNFe><cStat>104</cStat>"), dtd + reci("&e;"),
                                  "<outra>" + reci("<cStat>104</cStat>" + kAutorizado) + "</outra>"})
    EXPECT_EQ(leReci(ruim).substr(0, 13), "ok=0 cStat=0 ") << ruim;
  // Dropping five characters removes "<retE" and leaves a text with no opening tag. The last reply
  // is well formed and has a 103 and a receipt, the very fields this reader looks for, but under
  // the protocol query's root.
  for (const std::string& ruim : {envi("<cStat>103</cStat>").substr(5), dtd + envi("&e;"),
                                  sit("<cStat>103</cStat><infRec><nRec>1</nRec></infRec>")})
    EXPECT_EQ(leEnvi(ruim), "ok=0 cStat=0 nRec= tMed=0") << ruim;
  // The protocol query's reader takes only the root it is given.
  EXPECT_EQ(leSit(envi("<cStat>104</cStat>" + kAutorizado)), "ok=0 cStat=0 prot=0//");
  // The same text as in the check above, read this time under the batch reply's root: the name
  // passed in is the only difference between absent and authorised.
  EXPECT_EQ(leEnviSincrono(envi("<cStat>104</cStat>" + kAutorizado)), "ok=1 cStat=104 prot=100/135260000000001/AbC=");
  // The session number 7 is where it should be inside a root that is not Integrador, so it must
  // not be taken for a session.
  EXPECT_EQ(leEnvelope("<Outro><Identificador><Valor>7</Valor></Identificador></Outro>"), "id=0 Codigo= Valor=");
  EXPECT_EQ(leEnvelope(dtd + integrador("<IntegradorResposta><Codigo>&e;</Codigo></IntegradorResposta>")),
            "id=0 Codigo= Valor=");
  // The payment id is complete, but Resposta is never closed: the document does not parse, and not
  // even the finished field may be reported.
  EXPECT_EQ(lePagamento(integrador("<Resposta><IDPagamento>5</IDPagamento>")),
            "IDPagamento=0 Mensagem= retorno= Codigo=");
}

}  // namespace
}  // namespace fiscal::webservices
