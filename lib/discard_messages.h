#pragma once
// DiscardMessages: the library's own message routine that ignores what it is given. The hosted
// window and QuickWriteFlash leave it installed, so the core never calls into a window that is
// gone, nor a routine that a caller installed before them.
namespace flashet::lib {

void DiscardMessages(const char* text, int kind, int line_end);
// Installs DiscardMessages as the core's message routine.
void InstallDiscardMessages() noexcept;

}  // namespace flashet::lib
