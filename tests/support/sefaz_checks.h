#pragma once
// The checks the fake tax authority makes of each request: the SOAP 1.2 envelope, the message in
// nfeDadosMsg (or the gzipped one in nfeDadosMsgZip) validated against the official schema its root
// and version call for, and every signed NFe, evento and inutNFe verified with libxmlsec1 as a
// document of its own, its certificate required to chain to the test CA. The signature check
// shares no code with the program's signer.

#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct SignatureCheck {
  std::string element;  // NFe, evento, inutNFe
  std::string id;       // Id of the signed element
  bool valid = false;
};

struct RequestChecks {
  bool wellFormed = false;
  bool soap12 = false;
  bool hasHeader = false;
  std::string bodyElement;    // first element of the SOAP body
  std::string bodyNamespace;
  bool zipped = false;        // the message came in nfeDadosMsgZip
  std::string message;        // the message document as received (unzipped)
  std::string root;           // the message's root element
  std::string schema;         // schema file name; empty when none applies
  bool schemaValid = false;
  std::vector<std::string> schemaErrors;
  std::vector<SignatureCheck> signatures;
  // One entry per note or event of the message, for replies with one result each: chNFe and
  // digVal (the signature's DigestValue); events also tpEvento and nSeqEvento.
  std::vector<std::map<std::string, std::string>> items;
};

// `schemasDir` holds the official schemas; `caFile` the CA signatures must chain to.
RequestChecks checkRequest(const std::string& body, const std::string& schemasDir, const std::string& caFile);

// Validates a whole document against one schema file; the errors, empty when valid.
std::vector<std::string> validateAgainst(const std::string& xml, const std::string& schemaFile);

}  // namespace testsupport
