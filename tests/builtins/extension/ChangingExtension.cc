// A test extension that changes what its value holds: an INTEGER doubled, a STRING's
// first character upper-cased within its capacity; with a = 99 it replaces a STRING's
// block pointer, which the built-in must undo.
#include <cctype>
#include <cstdint>

#include "runtime/extension/VMExtensionInterface.h"

namespace {
char g_foreign[16] = "foreign";
}

extern "C" {

__attribute__((visibility("default"))) int32_t Init(void) { return 0; }

__attribute__((visibility("default"))) int32_t RunCmd(int32_t a, int32_t b, int32_t c, VMValueCell* cell) {
  if (cell == nullptr) return -7;
  if (cell->v_type == DT_INTEGER) {
    cell->v.iValue *= 2;
  } else if (cell->v_type == DT_STRING && cell->v.pString) {
    if (a == 99) {
      cell->v.pString->m_pszText = g_foreign;
    } else if (cell->v.pString->m_pszText[0]) {
      cell->v.pString->m_pszText[0] = static_cast<char>(toupper(cell->v.pString->m_pszText[0]));
    }
  }
  return a + b + c;
}

__attribute__((visibility("default"))) int32_t Cleanup(void) { return 0; }
}
