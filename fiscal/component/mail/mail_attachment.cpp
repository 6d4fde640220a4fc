/*
 * Copies attachments by sharing their immutable content, and keeps each list item at a fixed
 * address while the list grows.
 */
#include "fiscal/component/mail/mail_attachment.h"

namespace fiscal::mail {

void MailAttachment::Clear() {
  FileName.clear();
  Description.clear();
  content_ = std::make_shared<const std::string>();
}

void MailAttachment::Assign(const MailAttachment& source) {
  // Clear would otherwise empty the source before it is copied.
  if (&source == this) return;
  Clear();
  FileName = source.FileName;
  Description = source.Description;
  content_ = source.content_;
  Disposition = source.Disposition;
}

MailAttachment& MailAttachments::New() {
  items_.push_back(std::make_unique<MailAttachment>());
  return *items_.back();
}

void MailAttachments::Add(const MailAttachment& attachment) { New().Assign(attachment); }

}  // namespace fiscal::mail
