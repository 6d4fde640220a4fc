/*
 * Keeps tags in registration order and indexes the first of each name; tags sit on the heap, so
 * returned references survive growth of the list.
 */
#include "fiscal/printing/posprinter/fyxo_tags.h"

namespace fiscal::printing {

const FyxoTag& FyxoTags::New(std::string_view nome, std::string_view ajuda, bool ehBloco) {
  return Add(FyxoTag(nome, ajuda, ehBloco));
}

const FyxoTag& FyxoTags::Add(FyxoTag tag) {
  tags_.push_back(std::make_unique<FyxoTag>(std::move(tag)));
  FyxoTag& t = *tags_.back();
  t.Sequencia = static_cast<int>(tags_.size());
  // try_emplace leaves an earlier tag of the same name in place.
  primeiro_.try_emplace(t.Nome(), &t);
  return t;
}

const FyxoTag* FyxoTags::AcharTag(std::string_view nome) const {
  const auto it = primeiro_.find(minusculasAscii(nome));
  return it == primeiro_.end() ? nullptr : it->second;
}

}  // namespace fiscal::printing
