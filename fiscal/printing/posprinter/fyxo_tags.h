#pragma once
// The registered tags, in registration order.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fiscal/printing/posprinter/fyxo_tag.h"

namespace fiscal::printing {

class FyxoTags {
 public:
  // Creates a tag and adds it.
  const FyxoTag& New(std::string_view nome, std::string_view ajuda, bool ehBloco);
  // Appends the tag; its Sequencia becomes the list's count after appending.
  const FyxoTag& Add(FyxoTag tag);
  // The first tag of that name (compared in lower case), or nothing.
  const FyxoTag* AcharTag(std::string_view nome) const;

  size_t Count() const { return tags_.size(); }
  const FyxoTag& operator[](size_t i) const { return *tags_[i]; }

 private:
  std::vector<std::unique_ptr<FyxoTag>> tags_;
  std::unordered_map<std::string, const FyxoTag*> primeiro_;  // name -> first tag of that name
};

}  // namespace fiscal::printing
