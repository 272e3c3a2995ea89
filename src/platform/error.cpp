// The last error of each thread.
#include "platform/error.h"

namespace pm {

namespace {
thread_local uint32_t lastError = 0;
}

void setLastError(uint32_t error) { lastError = error; }

uint32_t queryLastError() {
  uint32_t error = lastError;
  lastError = 0;
  return error;
}

}  // namespace pm
