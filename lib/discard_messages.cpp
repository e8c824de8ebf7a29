/*
 * Swaps the core's message routine for an empty one, dropping later messages.
 */
#include "lib/discard_messages.h"

#include "core/message.h"

namespace flashet::lib {

void DiscardMessages(const char*, int, int) {}

void InstallDiscardMessages() noexcept { SetMessageProc(&DiscardMessages); }

}  // namespace flashet::lib
