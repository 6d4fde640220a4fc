#pragma once
// The fiscal component as its settings root sees it: the security facade the setters keep in
// step, and the document model's name for folder levels. A root without owner only stores values.

#include <string>

#include "fiscal/component/settings/dfe_ssl_facade.h"

namespace fiscal {

class ConfiguracoesOwner {
 public:
  virtual ~ConfiguracoesOwner() = default;
  virtual DFeSSLFacade& SSL() = 0;
  // "NFe", "NFCe", ...; empty for a component of no particular model.
  virtual std::string GetNomeModeloDFe() const = 0;
};

}  // namespace fiscal
