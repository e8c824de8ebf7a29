#include "core/hooks.h"

namespace flashet {
namespace {

void CallPlainProgress(void* context, int32_t percent) {
  const ProgressProcType proc = *static_cast<const ProgressProcType*>(context);
  if (proc != nullptr) proc(percent);
}

}  // namespace

ProgressSink PlainProgressSink(const ProgressProcType* proc) {
  if (proc == nullptr) return {};
  // The context travels as a pointer to the function pointer: a function pointer itself cannot
  // portably pass as void*.
  return {&CallPlainProgress, const_cast<ProgressProcType*>(proc)};
}

}  // namespace flashet
