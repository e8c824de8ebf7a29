#include "lib/boundary.h"

#include <exception>
#include <new>

#include "core/message.h"
#include "core/transfer.h"
#include "platform/error.h"

namespace flashet::lib {

bool OutputsGiven(const char* export_name, std::initializer_list<const void*> outputs) {
  for (const void* output : outputs) {
    if (output == nullptr) {
      Message(std::string(export_name) + " was given a NULL pointer for a result!", kMessageError);
      return false;
    }
  }
  return true;
}

void ReportEscapedError() noexcept {
  try {
    try {
      throw;
    } catch (const BlockReadError&) {
      // The transfer logged "Reading Flash failed!" itself before raising it.
    } catch (const Error& error) {
      Message(error.what(), kMessageError);
    } catch (const std::bad_alloc&) {
      Message("Out of memory!", kMessageError);
    } catch (const std::exception& error) {
      Message(std::string("Internal error: ") + error.what(), kMessageError);
    } catch (...) {
      Message("Internal error!", kMessageError);
    }
  } catch (...) {
    // The caller's own message routine failed while hearing of the error: the failure result
    // still tells the caller, and nothing may cross the boundary.
  }
}

}  // namespace flashet::lib
